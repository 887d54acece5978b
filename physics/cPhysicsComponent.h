#pragma once

#include "engine/base/IPhysics.h"
#include "physics/cPhysics.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

// The rigid body of a level object (PHYSICS_GEOMETRY_COMPONENT) or of any object
// (PHYSICS_COMPONENT). Its shape comes from what it was given before it joins the world: the box
// (half extents and offset) when there is one, else the collision geometry, as a triangle mesh
// for static bodies and as its convex hull for dynamic ones. The body is made when the component
// is registered and made again when a later call changes its shape, dynamic flag or group.
//
// Placement: the object's position and rotation rows (which may carry a scale: the shape is
// scaled by the rows' lengths). A dynamic body's object follows the body after every step.
class cPhysicsComponent : public IPhysicsComponent {
public:
    // What the extra setting 3 asks: the body sleeps when it has rested for a while. Other values
    // keep it awake.
    static constexpr int32_t EXTRA_MAY_SLEEP = 3;
    static constexpr float HULL_MARGIN = 0.01f;
    // Bullet's own sleeping speeds, what setSleepMode's 0 asks for.
    static constexpr float SLEEP_LINEAR_SPEED = 0.8f;
    static constexpr float SLEEP_ANGULAR_SPEED = 1.0f;

    explicit cPhysicsComponent(ClassID id = ClassID::PHYSICS_GEOMETRY_COMPONENT);
    ~cPhysicsComponent() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject* object) override { this->object = object; }

    void setBoxHalfExtents(const glm::vec4& halfExtents) override;
    void setBoxOffset(const glm::vec4& offset) override;
    void setCollisionGeometry(IGeometry* geometry) override;
    void setDynamic(uint8_t dynamic) override;
    void setGround(uint8_t ground) override { this->ground = ground != 0; }
    void setWorld(IPhysics* world, int32_t group) override;
    void setExtraSetting(int32_t value) override;
    void setPosition(const float* position) override;
    void setRotation(const float* rotationRows) override;
    void setMass(float mass) override;
    void setMaterial(IPhysicsMaterial* material) override;
    void setMode(int32_t group) override;
    int32_t getMode() override { return info.group; }
    bool isDynamic() override { return dynamic; }
    float getMass() override { return mass; }
    void addForceAtLocalPos(const glm::vec4& force, const glm::vec4& localPoint) override;
    void setSleepMode(int32_t mode, float linearSpeed, float angularSpeed) override;
    void setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3) override;
    void getCollisionGroups(uint32_t* words) override;

    // The world's side.
    void attach(cPhysics* physics);
    void detach();
    // The object takes the body's pose (dynamic bodies that moved).
    void writeBack();
    // What writeBack reads, asked for a few components ahead of a walk over many: each stage
    // reads only what the one before asked for.
    void prefetchMembers() const;
    void prefetchBodyAndObject() const;
    void prefetchTransform() const;
    // Back to the placed pose, at rest.
    void restart();
    void refilter();
    void applyDamping();
    btRigidBody* getBody() { return body.get(); }
    IObject* getObject() { return object; }
    bool isGround() const { return ground; }
    // Where the world that listed the body keeps it in its list (NULL: in none).
    cPhysics* getListingWorld() const { return listedIn; }
    size_t getListPosition() const { return listPosition; }
    void setListing(cPhysics* world, size_t position)
    {
        listedIn = world;
        listPosition = position;
    }

private:
    void rebuild();
    bool makeShape();
    btTransform bodyPlacement() const;

    IObject* object = nullptr;
    cPhysics* physics = nullptr;
    IGeometry* geometry = nullptr;
    glm::vec4 halfExtents{0.0f};
    glm::vec4 boxOffset{0.0f};
    bool hasBox = false;
    bool dynamic = false;
    bool ground = false;
    int32_t extraSetting = EXTRA_MAY_SLEEP;
    float mass = 1.0f;
    uint32_t collisionWords[4] = {0xFFFFFFFFu, 0, 0, 0};
    tBodyInfo info;

    // The placement as given: unit axes, their lengths, the position.
    btMatrix3x3 basis = btMatrix3x3::getIdentity();
    btVector3 scale{1.0f, 1.0f, 1.0f};
    btVector3 origin{0.0f, 0.0f, 0.0f};

    // The shape and what it is made of; centre is where the shape's origin sits in the object.
    std::vector<float> positions;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    // Boxes share theirs with the world's other boxes of the same size and scale.
    std::shared_ptr<btCollisionShape> shape;
    btVector3 centre{0.0f, 0.0f, 0.0f};
    tBodyPtr body;
    bool inWorld = false;
    cPhysics* listedIn = nullptr;
    size_t listPosition = 0;
};
