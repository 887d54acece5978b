/*
 * Keeps two growing pointer arrays, one of config resources and one of shader files, which share
 * one resize helper. Neither owns the objects it lists: the destructors free only the arrays, so
 * an object must be taken out before it dies.
 */
#include "engine/kernel/cConfigResourceRegistry.h"

#include "engine/kernel/IConfigResource.h"

#include <cstdlib>
#include <cstring>

cConfigResourceRegistry* gConfigResourceRegistry = nullptr;
tShaderFileList* gShaderFileList = nullptr;

namespace {

// The lists hold exactly count items: resize on every change.
template <class T> bool resizeItems(T**& items, int count)
{
    // Freed by hand, since realloc to size 0 is not portable; the null pointer lets the next add
    // start afresh.
    if (count == 0) {
        std::free(items);
        items = nullptr;
        return true;
    }
    auto** grown = static_cast<T**>(std::realloc(items, sizeof(T*) * count));
    // A failed realloc leaves the old block valid, so items and the caller's count still match.
    if (!grown)
        return false;
    items = grown;
    return true;
}

} // namespace

void cConfigResourceRegistry::add(IConfigResource* resource)
{
    if (!resizeItems(items, count + 1))
        return;
    items[count++] = resource;
}

void cConfigResourceRegistry::remove(IConfigResource* resource)
{
    for (int i = 0; i < count; ++i) {
        if (items[i] == resource) {
            items[i] = items[count - 1];
            resizeItems(items, --count);
            return;
        }
    }
}

cConfigResourceRegistry::~cConfigResourceRegistry()
{
    std::free(items);
}

void cConfigResourceRegistry::reloadAll()
{
    for (int i = 0; i < count; ++i)
        items[i]->load();
}

tShaderFileList::~tShaderFileList()
{
    std::free(items);
}

void registerShaderFile(IShader* file)
{
    if (!gShaderFileList || !resizeItems(gShaderFileList->items, gShaderFileList->count + 1))
        return;
    gShaderFileList->items[gShaderFileList->count++] = file;
}

void unregisterShaderFile(IShader* file)
{
    tShaderFileList* list = gShaderFileList;
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i) {
        if (list->items[i] == file) {
            // Closes the gap before the array shrinks: with 4 entries, removing index 1 moves 2
            // pointers down.
            std::memmove(list->items + i, list->items + i + 1, sizeof(IShader*) * (list->count - i - 1));
            resizeItems(list->items, --list->count);
            return;
        }
    }
}
