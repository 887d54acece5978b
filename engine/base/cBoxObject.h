#pragma once

#include "engine/kernel/IBase.h"

#include <glm/vec4.hpp>

class IObject;
class cLodData;

// A box drawn with the material "box". All boxes share one mesh, made by the first build with
// that build's size (the corners at plus and minus the size) and kept until the engine is torn
// down: later builds, whatever size they ask for, show the same mesh.
class cBoxObject : public IBase {
public:
    cBoxObject();
    // The shared mesh stays.
    ~cBoxObject() override;

    virtual IObject* getObject() { return object; }
    // Gives the object new render, tree and space partition components (x, y and z of the size
    // are used, by the first build only).
    virtual void build(const glm::vec4& size);

    // The LOD data every box draws with, NULL before the first build.
    static cLodData* getSharedLodData();
    // Gives the shared mesh and its material back: the engine's teardown calls it while the
    // renderer and the material manager still exist, so that an engine set up again in the
    // same process builds its own.
    static void releaseSharedLodData();
    // Forgets the shared mesh without deleting it, for a process that replaces its resource
    // layer (tests do, between cases).
    static void forgetSharedLodData();

private:
    void releaseComponents();

    IObject* object = nullptr;
};
