#pragma once

#include "engine/base/IPhysics.h"
#include "physics/cPhysics.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <memory>

// A walking character on Bullet's kinematic character controller: an upright capsule that slides
// along walls, stands on the ground, falls when there is none and walks up steps no higher than
// its step height. Once per frame it is given a movement (units per second); every step walks
// that far, and its object stands at the capsule's foot, turned to face where it was told.
//
// It joins the registry's physics world when it is given its object (or when registered).
class cCharacterPhysicsComponent : public ICharacterPhysicsComponent {
public:
    static constexpr float RADIUS = 0.4f;
    // The capsule's straight part; the whole capsule is this plus two radii high.
    static constexpr float HEIGHT = 1.0f;
    static constexpr float STEP_HEIGHT = 0.35f;

    cCharacterPhysicsComponent();
    ~cCharacterPhysicsComponent() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject* object) override;

    void setMovement(const glm::vec4& movement) override;
    void setFacing(const glm::vec4& direction) override;
    void setStepHeight(float height) override;
    bool isOnGround() override;

    // Body settings that a capsule has no use for are kept and ignored.
    void setBoxHalfExtents(const glm::vec4&) override {}
    void setBoxOffset(const glm::vec4&) override {}
    void setCollisionGeometry(IGeometry*) override {}
    void setDynamic(uint8_t) override {}
    void setGround(uint8_t) override {}
    void setWorld(IPhysics* world, int32_t group) override;
    void setExtraSetting(int32_t) override {}
    // The foot's position.
    void setPosition(const float* position) override;
    void setRotation(const float* rotationRows) override;
    void setMass(float value) override { mass = value; }
    void setMaterial(IPhysicsMaterial*) override {}
    void setMode(int32_t group) override;
    int32_t getMode() override { return info.group; }
    bool isDynamic() override { return true; }
    float getMass() override { return mass; }
    void setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3) override;
    void getCollisionGroups(uint32_t* words) override;

    // The world's side.
    void attach(cPhysics* physics);
    void detach();
    void beforeStep(float seconds);
    void writeBack();
    void restart();
    void refilter();
    btPairCachingGhostObject* getGhost() { return ghost.get(); }

private:
    btVector3 footToCentre() const { return btVector3(0.0f, HEIGHT * 0.5f + RADIUS, 0.0f); }

    IObject* object = nullptr;
    cPhysics* physics = nullptr;
    tBodyInfo info;
    float mass = 1.0f;
    float stepHeight = STEP_HEIGHT;
    uint32_t collisionWords[4] = {0xFFFFFFFFu, 0, 0, 0};
    btVector3 movement{0.0f, 0.0f, 0.0f};
    // Where it was placed (the foot) and its rotation rows.
    btVector3 startFoot{0.0f, 0.0f, 0.0f};
    btMatrix3x3 basis = btMatrix3x3::getIdentity();

    std::unique_ptr<btCapsuleShape> shape;
    std::unique_ptr<btPairCachingGhostObject> ghost;
    std::unique_ptr<btKinematicCharacterController> controller;
    bool inWorld = false;
};
