#pragma once

#include "engine/base/IPhysics.h"

// A physics component of the kind that ignores its set-up; tests override what they watch.
template <class tKind> class cNullPhysicsComponent : public tKind {
public:
    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    void setBoxHalfExtents(const glm::vec4&) override {}
    void setBoxOffset(const glm::vec4&) override {}
    void setCollisionGeometry(IGeometry*) override {}
    void setDynamic(uint8_t) override {}
    void setGround(uint8_t) override {}
    void setWorld(IPhysics*, int32_t) override {}
    void setExtraSetting(int32_t) override {}
    void setPosition(const float*) override {}
    void setRotation(const float*) override {}
    void setMass(float) override {}
    void setMaterial(IPhysicsMaterial*) override {}
};
