#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class IGeometry;
class IObject;

// A loaded level: its object templates (keyed by the instance pool's template key) and the
// instances made from them. What the loaders' callers use of it; the level implements it and
// adds the rest of its operations.
class ILevel : public IDependencyNode {
public:
    // Loads the object file as a template (once) and answers its key.
    virtual int32_t getObject(const char* fileName) = 0;
    // A new instance of the template; without a name, the next free "<file>.%03d".
    virtual IObject* createInstanceAutoId(int32_t templateKey, const char* name, uint8_t dynamic, IObject* parent) = 0;
    // The geometry of one surface of the template, or NULL.
    virtual IGeometry* getGeometry(int32_t templateKey, uint32_t surface) = 0;
    // Removes the template from the level and deletes its geometries.
    virtual void unloadObject(int32_t templateKey) = 0;
    // Loads "<set>/<name>" as a further level of the template's surfaces at the distance (the
    // LOD configuration's meshes).
    virtual void loadLodLevel(const char* set, const char* name, int32_t templateKey, float distance) = 0;
    // Bit n is set when the level draws into a render target of type n (modulo 32).
    virtual uint32_t getRenderTargetMask() = 0;
};
