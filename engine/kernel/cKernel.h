#pragma once

#include "engine/kernel/IBase.h"

#include <new>

// A factory makes a new object of the class installed for an id, or NULL.
using tFactory = IBase* (*)();

// The class registry: one factory word per id 0..158 and one instance word per singleton id
// 101..158. Modules fill it on install and clear it on uninstall.
class cKernel {
public:
    static constexpr int NUM_FACTORIES = static_cast<int>(ClassID::SINGLETON_MAX);   // ids 0..158
    static constexpr int FIRST_INSTANCE = static_cast<int>(ClassID::DYNAMIC_MAX);    // 101

    cKernel();

    // Singleton ids (above 101): the instance. Other ids: a new object from the factory.
    IBase* get(ClassID id);
    void destroySingleton(ClassID id);
    void clear();

    tFactory& factory(ClassID id) { return factories[static_cast<int>(id)]; }
    IBase*& instance(ClassID id) { return instances[static_cast<int>(id) - FIRST_INSTANCE]; }

    // Stores the factory; for a singleton id, also calls it once and keeps the instance.
    void install(ClassID id, tFactory make, bool makeInstance);
    // Clears the factory word, and deletes and clears the instance of a singleton id.
    void uninstall(ClassID id) { destroySingleton(id); }

    // Typed access to a singleton: gKernel->getInstance<cScheduler>(ClassID::SCHEDULER).
    template <class T> T* getInstance(ClassID id) { return static_cast<T*>(instance(id)); }
    // Typed construction through the registry: gKernel->create<cObject>(ClassID::OBJECT).
    template <class T> T* create(ClassID id) { return static_cast<T*>(get(id)); }

    IBase* instances[NUM_FACTORIES - FIRST_INSTANCE];
    tFactory factories[NUM_FACTORIES];
};

extern cKernel* gKernel;

// Factory helper: `kernelFactory<cFoo>` is a tFactory that makes a cFoo.
template <class T> IBase* kernelFactory() { return new (std::nothrow) T(); }

// The registry's singleton of the id as a T; NULL without a registry or singleton, or when the
// singleton installed there is of another class.
template <class T> T* kernelSingleton(ClassID id)
{
    return gKernel ? dynamic_cast<T*>(gKernel->instance(id)) : nullptr;
}

// A new object from the registry's factory of the id as a T; NULL without a factory, or when the
// factory makes something else (which is then deleted).
template <class T> T* kernelNew(ClassID id)
{
    if (!gKernel || !gKernel->factory(id))
        return nullptr;
    IBase* made = gKernel->get(id);
    auto* typed = dynamic_cast<T*>(made);
    if (!typed)
        delete made;
    return typed;
}
