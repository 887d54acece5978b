#pragma once

#include "engine/kernel/IBase.h"

class IMaterial;
class IObject;
class cLodData;

// A flat quad in the object's x-y plane, centred on its origin, drawn with one material.
class IPlane : public IBase {
public:
    IPlane() { classId = ClassID::PLANE; }
    virtual IObject* getObject() = 0;
    // Takes effect at the next build that makes the geometry.
    virtual void setSize(float width, float depth) = 0;
    // Gives the object new render and space partition components drawing the material.
    virtual void build(IMaterial* material) = 0;
};

// The plane builds its geometry once, at its first build; later builds reuse it whatever size
// was set since.
class cPlaneObject : public IPlane {
public:
    cPlaneObject();
    // The geometry is unbound and deleted, the material given back.
    ~cPlaneObject() override;

    IObject* getObject() override { return object; }
    void setSize(float width, float depth) override;
    void build(IMaterial* material) override;

    cLodData* getLodData() const { return lodData; }

private:
    IObject* object = nullptr;
    cLodData* lodData = nullptr;
    float width = 10.0f;
    float depth = 10.0f;
};
