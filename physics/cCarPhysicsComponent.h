#pragma once

#include "engine/base/IPhysics.h"
#include "physics/cPhysics.h"
#include "physics/cPhysicsMaterial.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <utility>
#include <vector>

// A car on Bullet's raycast vehicle: a chassis body on four suspension rays. The handling calls
// set what the next reset() builds: the chassis box (or the collision hull when no box was
// given), the centre of mass, the wheel positions from wheelbase and tracks, suspension and tyre
// grip. The car's origin is its object's origin, at the height of the wheel hubs when the
// suspension is fully extended; the front axle lies wheelbase / 2 ahead of it (+x), the rear one
// as far behind, the left wheels track / 2 to the left (+z).
//
// Every step, when it has a script component: the script runs once through the script system;
// the car reads from the component's environment (the car struct) the wheel torques, brake
// forces, front steering, the extra chassis force and the tyre stiffness dividers; after the
// world has stepped it writes back the speed, wheel speeds, slips, loads and contacts, the
// contact points and the objects it touched, and moves the chassis and wheel objects.
//
// Units: torques and brake forces act at the wheel radius (force = torque / radius); grip is a
// friction coefficient; a stiffness divider divides its wheel's grip.
//
// Tyres: the lateral extremum value is the sideways grip. The longitudinal extremum value caps
// what a wheel passes to the road, drive or brake, at grip x its load; once the wheel slides the
// cap is the asymptote value instead. Each wheel's longitudinal divider divides its cap, its
// lateral divider its sideways grip. The slip values and stiffnesses shape no curve here (the
// raycast wheel has none): they are kept as given.
class cCarPhysicsComponent : public ICarPhysicsComponent {
public:
    static constexpr int NUM_WHEELS = 4;
    static constexpr int MAX_CONTACTS = 32;
    static constexpr int MAX_STRUCT_CONTACTS = 4;

    cCarPhysicsComponent();
    ~cCarPhysicsComponent() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject* object) override { chassis = object; }

    // Body settings.
    void setBoxHalfExtents(const glm::vec4&) override {}
    void setBoxOffset(const glm::vec4&) override {}
    // The welded hull the car loader made: the car owns it.
    void setCollisionGeometry(IGeometry* geometry) override;
    void setDynamic(uint8_t) override {}
    void setGround(uint8_t) override {}
    // The world and the car kind (its collision group); our own world takes the car in.
    void setWorld(IPhysics* world, int32_t kind) override;
    void setExtraSetting(int32_t) override {}
    void setPosition(const float* position) override;
    void setRotation(const float* rotationRows) override;
    void setMass(float mass) override { handling.mass = mass > 0.0f ? mass : handling.mass; }
    void setMaterial(IPhysicsMaterial* material) override;
    void setMode(int32_t group) override;
    int32_t getMode() override { return info.group; }
    bool isDynamic() override { return true; }
    float getMass() override { return handling.mass; }
    void addForceAtLocalPos(const glm::vec4& force, const glm::vec4& localPoint) override;
    void setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3) override;
    void getCollisionGroups(uint32_t* words) override;

    void setWheel(uint8_t wheelNumber, IObject* wheel) override;
    void setScriptComponent(IScriptSystem* scriptSystem, IScriptComponent* component) override;
    IPhysicsMaterial* getChassisPhysicsMaterial() override { return chassisMaterial; }
    void setScalarSetting(float value) override { gripScale = value; }
    void attachObjectToWheel(IObject* object, uint8_t wheel) override;
    IObject* getChassisObject() override { return chassis; }
    IObject* getWheelObject(uint8_t wheel) override { return wheel < NUM_WHEELS ? wheels[wheel] : nullptr; }
    IGeometry* getCollisionGeometry() override { return collisionGeometry; }
    void setCarKind(int32_t value) override { kind = value; }
    int32_t getCarKind() override { return kind; }
    void startLanCar(uint8_t local) override;

    void setPose(const float* position, const float* rotationRows) override;
    void getLinearVelocity(float* velocity) override;
    void getAngularVelocity(float* velocity) override;
    void setLinearVelocity(const float* velocity) override;
    void setAngularVelocity(const float* velocity) override;
    void getPosition(float* position) override;
    void getRotation(float* rotationRows) override;
    float getWheelValueA(uint8_t wheel) override;
    float getWheelValueB(uint8_t wheel) override;
    void setWheelValueA(float value, uint8_t wheel) override;
    void setWheelValueB(float value, uint8_t wheel) override;
    uint8_t getNumContacts() override { return static_cast<uint8_t>(contacts.size()); }
    const tCarContact* getContact(uint8_t index) override;
    void releaseContacts() override { contacts.clear(); }

    void reset() override;
    void setCentreOfMass(float x, float y, float z) override { handling.centreOfMass = btVector3(x, y, z); }
    void setBodyDimension(float x, float y, float z) override;
    void setBodyLocalPose(float x, float y, float z) override { handling.bodyLocalPose = btVector3(x, y, z); }
    void setWheelMass(float mass) override { handling.wheelMass = mass; }
    void setWheelRadius(float radius) override;
    void setWheelbase(float wheelbase) override { handling.wheelbase = wheelbase; }
    void setTrackFront(float track) override { handling.track[0] = track; }
    void setTrackRear(float track) override { handling.track[1] = track; }
    void setSuspensionFront(float damper, float spring, float targetValue, float travel) override;
    void setSuspensionRear(float damper, float spring, float targetValue, float travel) override;
    void setLateralTireFront(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue,
                             float stiffness) override;
    void setLateralTireRear(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue,
                            float stiffness) override;
    void setLongitudalTireFront(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue,
                                float stiffness) override;
    void setLongitudalTireRear(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue,
                               float stiffness) override;
    void setLateralTireFunctionFront(uint8_t function, float multiplier, float maxSpeed) override;
    void setLateralTireFunctionRear(uint8_t function, float multiplier, float maxSpeed) override;

    // The world's side.
    void attach(cPhysics* physics);
    void detach();
    void beforeStep(float seconds);
    void afterStep(float seconds);
    // The manifolds of this step that hold the chassis, in the dispatcher's order.
    void clearManifolds() { manifolds.clear(); }
    void noteManifold(btPersistentManifold* manifold) { manifolds.push_back(manifold); }
    void refilter();
    // The registry flags, or what a car that was only added has.
    uint32_t flags() const;
    bool isPlayer() const;
    btRigidBody* getChassisBody() { return body.get(); }
    btRaycastVehicle* getVehicle() { return vehicle.get(); }

private:
    struct tSuspension {
        float damper = 2000.0f;
        float spring = 35000.0f;
        float targetValue = 0.0f;
        float travel = 0.25f;
    };
    struct tTyre {
        float extremumSlip = 1.0f;
        float extremumValue = 1.2f;
        float asymptoteSlip = 2.0f;
        float asymptoteValue = 1.0f;
        float stiffness = 1.0f;
    };
    struct tTyreFunction {
        uint8_t function = 0;
        float multiplier = 1.0f;
        float maxSpeed = 200.0f;
    };
    // Index 0 the front axle, 1 the rear one.
    struct tHandling {
        float mass = 1200.0f;
        btVector3 centreOfMass{0.0f, 0.2f, 0.0f};
        btVector3 bodyDimension{4.2f, 0.8f, 1.8f};
        bool bodyDimensionSet = false;
        btVector3 bodyLocalPose{0.0f, 0.5f, 0.0f};
        float wheelMass = 20.0f;
        float wheelRadius = 0.35f;
        float wheelbase = 2.6f;
        float track[2] = {1.5f, 1.5f};
        tSuspension suspension[2];
        tTyre lateral[2];
        tTyre longitudal[2];
        tTyreFunction lateralFunction[2];
    };
    // The car struct members the car reads and writes, looked up by name once per environment;
    // a member the struct lacks stays NULL and is skipped.
    struct tCarStruct {
        IScriptEnvironment* environment = nullptr;
        float* torque[NUM_WHEELS] = {};
        float* brakeForce[NUM_WHEELS] = {};
        float* steer[2] = {};
        float* additionalForce = nullptr;
        float* lateralDivider[NUM_WHEELS] = {};
        float* longitudalDivider[NUM_WHEELS] = {};
        float* velocity = nullptr;
        float* rotationSpeed[NUM_WHEELS] = {};
        float* lateralSlip[NUM_WHEELS] = {};
        float* longitudalSlip[NUM_WHEELS] = {};
        float* wheelSlip[NUM_WHEELS] = {};
        int32_t* haveContact[NUM_WHEELS] = {};
        float* contactForce[NUM_WHEELS] = {};
        int32_t* nContactPosition = nullptr;
        float* contactPosition[MAX_STRUCT_CONTACTS] = {};
        float* contactNormal[MAX_STRUCT_CONTACTS] = {};
        float* contactForceVector[MAX_STRUCT_CONTACTS] = {};
        int32_t* nContactObjects = nullptr;
        int32_t* nAllocatedContactObjects = nullptr;
        void** contactObjects = nullptr;
    };
    // The test scene's car struct ("wheel0Torque", "wheel1SteerAngle", "carSpeed", ...): its
    // wheels 0 and 2 are driven (rear left, rear right), 1 and 3 steered (front left, front
    // right). Torques and brake torques act at the wheel radius; a lateral stiffness of 10000
    // is the axle's own grip, more or less scales it (held to 0.05 .. 1.5 times). A sliding
    // wheel's axle speed is reported higher than its rolling speed. A "carReset" of 1 puts the
    // car back where it was placed, and becomes 2 so that it is done once.
    struct tSceneCarStruct {
        bool bound = false;
        float* torque[NUM_WHEELS] = {};
        float* brakeTorque[NUM_WHEELS] = {};
        float* steer[NUM_WHEELS] = {};
        float* lateralStiffness[NUM_WHEELS] = {};
        float* axleSpeed[NUM_WHEELS] = {};
        float* carSpeed = nullptr;
        float* velocity = nullptr;      // 3 floats
        float* orientation = nullptr;   // 3 floats
        int32_t* carReset = nullptr;
    };
    static constexpr float SCENE_STIFFNESS = 10000.0f;

    void build();
    void placeAtStart();
    void bindStruct();
    void bindSceneStruct(IScriptEnvironment* environment);
    void applyStruct(float seconds);
    void applySceneStruct(float seconds);
    void fillSceneStruct(float seconds);
    void gatherContacts(float seconds);
    void fillStruct(float seconds);
    void writeObjects();
    float axleGrip(int axle) const;
    // The most force a wheel passes to the road along its rolling direction.
    float roadForceCap(int wheel, float divider) const;
    void applyGroupDamping();
    btTransform carPlacement() const;

    IObject* chassis = nullptr;
    IObject* wheels[NUM_WHEELS] = {};
    std::vector<std::pair<IObject*, uint8_t>> attachedObjects;
    IGeometry* collisionGeometry = nullptr;
    cPhysics* physics = nullptr;
    tBodyInfo info;
    std::vector<btPersistentManifold*> manifolds;
    uint32_t collisionWords[4] = {0xFFFFFFFFu, 0, 0, 0};
    cPhysicsMaterial ownMaterial{"chassis"};
    cPhysicsMaterial* chassisMaterial = &ownMaterial;
    IScriptSystem* scriptSystem = nullptr;
    IScriptComponent* scriptComponent = nullptr;
    tCarStruct carStruct;
    tSceneCarStruct sceneStruct;
    float gripScale = 1.0f;
    int32_t kind = 0;
    tHandling handling;

    btMatrix3x3 startBasis = btMatrix3x3::getIdentity();
    btVector3 startOrigin{0.0f, 0.0f, 0.0f};

    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btCollisionShape> chassisShape;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRaycastVehicle::btVehicleTuning tuning;
    bool inWorld = false;

    std::vector<tCarContact> contacts;
    std::vector<tCarContact> stepContacts;
    std::vector<float> contactForces;
    std::vector<IObject*> touched;
};
