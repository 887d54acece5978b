/*
 * Maps class ids to factories and shared instances: install fills the words, get reads them,
 * destroySingleton empties them and deletes the instance.
 */
#include "engine/kernel/cKernel.h"

cKernel* gKernel = nullptr;

cKernel::cKernel()
{
    // The arrays start out indeterminate, so clear overwrites the pointers without deleting
    // anything.
    clear();
}

IBase* cKernel::get(ClassID id)
{
    const int i = static_cast<int>(id);
    if (i < 0 || i >= NUM_FACTORIES)
        return nullptr;
    // Id 102 reads instances[1]; the registry still owns the object.
    if (i > FIRST_INSTANCE)
        return instances[i - FIRST_INSTANCE];
    // 101 has a factory word that nobody sets, so asking for it gives NULL.
    return factories[i] ? factories[i]() : nullptr;
}

void cKernel::destroySingleton(ClassID id)
{
    const int i = static_cast<int>(id);
    if (i < 0 || i >= NUM_FACTORIES)
        return;
    // Cleared first: the instance's destructor finds no factory, though its instance word is still
    // set.
    factories[i] = nullptr;
    if (i > FIRST_INSTANCE) {
        delete instances[i - FIRST_INSTANCE];
        instances[i - FIRST_INSTANCE] = nullptr;
    }
}

void cKernel::clear()
{
    for (IBase*& instance : instances)
        instance = nullptr;
    for (tFactory& factory : factories)
        factory = nullptr;
}

void cKernel::install(ClassID id, tFactory make, bool makeInstance)
{
    const int i = static_cast<int>(id);
    if (i < 0 || i >= NUM_FACTORIES)
        return;
    factories[i] = make;
    // A null make stores a null instance.
    if (makeInstance && i > FIRST_INSTANCE)
        instances[i - FIRST_INSTANCE] = make ? make() : nullptr;
}
