#pragma once

#include "engine/base/IPhysics.h"
#include "physics/slotStore.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class cCarPhysicsComponent;
class cCharacterPhysicsComponent;
class cPhysics;
class cPhysicsComponent;
class cPhysicsMaterial;

// What every Bullet collision object of ours points at (its user pointer): the component that
// owns it, its material and its collision group.
struct tBodyInfo {
    IPhysicsComponent* component = nullptr;
    cPhysicsMaterial* material = nullptr;
    int32_t group = 0;
    // The world it is in, NULL while it is in none.
    cPhysics* physics = nullptr;
    // Set when the body is a car's chassis: the step hands the car its contact manifolds.
    cCarPhysicsComponent* car = nullptr;
};

// Gives a body made by cPhysics::makeBody back to its world's store.
struct tBodyDeleter {
    cPhysics* physics = nullptr;
    void operator()(btRigidBody* body) const;
};
using tBodyPtr = std::unique_ptr<btRigidBody, tBodyDeleter>;

// The cars a game handed over, with their flags; registering a car also adds it to the world.
class cCarRegistry : public ICarRegistry {
public:
    static constexpr uint32_t RUNS_SCRIPT = 1;
    static constexpr uint32_t KEEPS_CONTACTS = 2;
    static constexpr uint32_t PLAYER = 4;
    // What a car that was only added has.
    static constexpr uint32_t ADDED = RUNS_SCRIPT | KEEPS_CONTACTS;

    explicit cCarRegistry(cPhysics* physics) : physics(physics) {}
    void registerCar(uint32_t flags, ICarPhysicsComponent* car) override;
    uint32_t getFlags(ICarPhysicsComponent* car) const;
    void forget(ICarPhysicsComponent* car);
    void clear() { cars.clear(); }

private:
    cPhysics* physics;
    std::vector<std::pair<ICarPhysicsComponent*, uint32_t>> cars;
};

// The physics singleton: one Bullet world stepped at a fixed 0.02 s from the kernel timer's
// frame delta. A frame adds its delta to what is left over and runs whole steps, at most
// MAX_STEPS_PER_FRAME of them (a long frame drops the rest, so a stall does not snowball): the
// world keeps time with the clock on frames of up to 0.1 s. A higher cap let the computer's
// drivers, which decide once a frame, hold their pedals over many steps of a slow machine's frame
// and run into the players' cars on the grid. Each step, in this order: cars run their control
// scripts and apply them, characters take their walk, the world steps, then dynamic bodies, cars
// and characters write their poses back to their objects and the contact listeners are told.
//
// Everything happens in the order components were registered, and the world is stepped only by
// whole fixed steps, so the same inputs give the same poses bit for bit.
class cPhysics : public IPhysics {
public:
    static constexpr float TIME_STEP = 0.02f;
    static constexpr int MAX_STEPS_PER_FRAME = 5;
    // Contact manifolds (and collision algorithms) Bullet keeps pooled; more come from the heap.
    static constexpr int CONTACT_POOL_SIZE = 512;
    // The groups this library itself treats apart (the interface lists them all).
    static constexpr int32_t GROUP_PLAYER_CAR = 2;
    static constexpr int32_t GROUP_CAR = 3;
    static constexpr int32_t GROUP_NO_CARS = 9;
    static constexpr int32_t GROUP_CHARACTER = 10;
    static constexpr int NUM_GROUPS = 32;
    // What resetGroups resets.
    static constexpr uint32_t RESET_PAIR_SWITCHES = 1;
    static constexpr uint32_t RESET_DAMPING = 2;
    static constexpr uint32_t RESET_PAIR_RESPONSES = 4;
    // The registerEnvironment flags of an environment that hears of dynamic objects touched.
    static constexpr uint32_t HEARS_DYNAMIC_TOUCHES = 128;

    cPhysics();
    ~cPhysics() override;

    // Dependency node: the frame timer root comes first.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    void registerComponent(IComponent* component) override;
    void unregisterComponent(IComponent* component) override;
    void setReplay(bool replay) override { replaying = replay; }
    IPhysicsMaterial* getMaterial(const char* name) override;
    void setTimer(IKernelTimer* timer) override { this->timer = timer; }
    void setPaused(bool paused) override;
    void reset() override;
    void refresh() override;
    float getTimeStep() override { return TIME_STEP; }
    bool raycast(const glm::vec4& origin, const glm::vec4& direction, glm::vec4* hitPoint, IComponent** hitComponent,
                 uint32_t groupMask) override;
    void addCar(ICarPhysicsComponent* car) override;
    void removeCar(ICarPhysicsComponent* car) override;
    ICarRegistry* getCarRegistry() override { return &carRegistry; }
    void setGroupFlag(int32_t groupA, int32_t groupB, uint32_t flag) override;
    void setGroupParameters(int32_t group, float linearDamping, float angularDamping) override;
    void setGroupPairResponse(int32_t groupA, int32_t groupB, float friction, float restitution) override;
    void resetGroups(int32_t first, int32_t last, uint32_t what) override;
    void registerEnvironment(IScriptEnvironment* environment, uint32_t flags) override;
    void unregisterEnvironment(IScriptEnvironment* environment) override;
    void setDynamicObjectComponent(IScriptComponent* component) override { dynamicObjectComponent = component; }
    void setDynamicObjectEnvironment(IScriptEnvironment* environment) override { dynamicObjectEnvironment = environment; }

    // One fixed step, whatever the clock says (the frame loop, tests and benchmarks).
    void step();
    // Steps taken since the world was made.
    uint64_t getStepCount() const { return stepCount; }
    bool isPaused() const { return paused; }
    bool isReplaying() const { return replaying; }
    // The registered bodies in the order of the walks.
    std::vector<cPhysicsComponent*> registeredBodies() const;

    // For the components.
    btDiscreteDynamicsWorld* getWorld() { return world.get(); }
    // A rigid body from the world's store, which keeps the bodies made one after another (a
    // level's) side by side: the collision and the solver walk all of them every step, and
    // bodies spread among the objects' other data cost a step a tenth more at a few thousand.
    tBodyPtr makeBody(const btRigidBody::btRigidBodyConstructionInfo& construction);
    // The box shape of these half extents at this scale, shared by every body that asks for the
    // same: the collision reads a body's shape at each of its contacts, and one shape for all of
    // a level's crates stays in the cache where thousands of copies would not.
    std::shared_ptr<btCollisionShape> sharedBox(const btVector3& half, const btVector3& scale);
    cPhysicsMaterial* getDefaultMaterial() { return defaultMaterial.get(); }
    // The broadphase words of a body of the group: its group's bit, and the bits of the groups
    // it collides with.
    void filterOf(int32_t group, int& filterGroup, int& filterMask) const;
    // Damping rates per second of the group, and what Bullet takes for them (the share of the
    // speed lost in one second).
    void dampingOf(int32_t group, float& linear, float& angular) const;
    static float bulletDamping(float ratePerSecond);
    // A car touched a dynamic body in this step: the dynamic-object script runs for it, and when
    // the car is this machine's player the environments that hear of touches are told.
    void noteDynamicContact(IObject* object, bool byPlayer);
    cCarRegistry& getRegistry() { return carRegistry; }
    // A body of the world was made again (it may have changed kind).
    void bodyRebuilt() { moversStale = true; }
    // Friction and restitution of a contact between the two bodies.
    void combineContact(const tBodyInfo* a, const tBodyInfo* b, float& friction, float& restitution) const;
    // The same from the two bodies' contact keys (see keyContacts).
    void combineKeys(int keyA, int keyB, float& friction, float& restitution) const;
    // Puts what a contact needs of the body (its material's place among the world's materials,
    // its group) into the collision object's user index: the contact callback then reads only
    // the objects Bullet hands it, not the bodies' records spread among the components. A
    // material that is not the world's own, or a group out of range, leaves NO_CONTACT_KEY:
    // such contacts go by the record. Called whenever the body's material or group changes.
    void keyContacts(btCollisionObject& object, const tBodyInfo& info) const;
    static constexpr int NO_CONTACT_KEY = -1;

private:
    struct tPairResponse {
        bool set = false;
        float friction = 0.0f;
        float restitution = 0.0f;
    };

    void resetAllGroups();
    void combineMaterials(const cPhysicsMaterial* a, int32_t groupA, const cPhysicsMaterial* b, int32_t groupB,
                          float& friction, float& restitution) const;
    void setPairBit(int32_t groupA, int32_t groupB, bool collide);
    void refilterAll();
    void tellEnvironments();
    void handCarsTheirManifolds();
    void writeBackAll();
    void reorderPairsAfterManyNewBodies();
    void tellDynamicTouches();
    void runDynamicObjectScript();
    void unlistBody(cPhysicsComponent* body);
    void closeBodyHoles();

    friend struct tBodyDeleter;
    cSlotStore<btRigidBody, 256> bodyStore;
    // The shared box shapes by half extents and scale; entries whose last body went are swept
    // when the map has doubled.
    std::map<std::array<float, 6>, std::weak_ptr<btCollisionShape>> boxShapes;
    size_t sweepBoxShapesAt = 16;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btGhostPairCallback> ghostPairCallback;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    // The broadphase's count of bodies it ever took in, when its pairs were last put in order.
    int orderedAtBodyCount = 0;

    IKernelTimer* timer = nullptr;
    float leftOver = 0.0f;
    bool paused = false;
    bool replaying = false;
    uint64_t stepCount = 0;

    // In registration order: the order of every per-step walk. A body that leaves leaves a NULL
    // in its place (each body knows its place, so that coming and going cost the same at any
    // count); the holes are closed up once they are half the list.
    std::vector<cPhysicsComponent*> bodies;
    size_t bodyHoles = 0;
    // The dynamic ones among them, in the same order: a level's static bodies are most of its
    // bodies, and the write-back walks only these. Made again after bodies came, went or
    // changed kind.
    std::vector<cPhysicsComponent*> movers;
    bool moversStale = false;
    std::vector<cCarPhysicsComponent*> cars;
    std::vector<cCharacterPhysicsComponent*> characters;

    std::map<std::string, std::unique_ptr<cPhysicsMaterial>> materials;
    std::unique_ptr<cPhysicsMaterial> defaultMaterial;
    // The default material and then the named ones as they were made: the contact keys' table.
    std::vector<const cPhysicsMaterial*> keyedMaterials;

    // Bit b of pairCollides[a]: groups a and b collide; kept symmetric.
    uint32_t pairCollides[NUM_GROUPS];
    float groupLinearDamping[NUM_GROUPS];
    float groupAngularDamping[NUM_GROUPS];
    // By both groups, kept symmetric: every new contact point looks here.
    tPairResponse pairResponses[NUM_GROUPS][NUM_GROUPS];

    std::vector<std::pair<IScriptEnvironment*, uint32_t>> environments;
    IScriptComponent* dynamicObjectComponent = nullptr;
    IScriptEnvironment* dynamicObjectEnvironment = nullptr;
    std::vector<IObject*> touchedDynamicObjects;
    std::vector<IObject*> playerTouchedDynamicObjects;

    cCarRegistry carRegistry{this};
};

// The world of the registry's PHYSICS singleton when it is ours, else NULL.
cPhysics* physicsWorld();
