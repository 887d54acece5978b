// The racing car's control script without physics: its block's start values and key bindings,
// steering limits, reverse, nitro, brakes, downforce, the drive tables, score items and the
// component's hand-over of the handling.

#include "cindervaleCarTestSupport.h"
#include "cindervaleEffectTestSupport.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleCarEngine.h"
#include "engine/game/cindervale/cCindervaleCarScoreItems.h"
#include "engine/kernel/IInput.h"

#include "support/cNullPhysicsComponent.h"

#include <cfloat>
#include <string>
#include <vector>

namespace cCindervaleCarControlScriptTests {

using C = cCindervaleCarControlScriptInputComponent;
using cindervaletest::setDrivableCar;

// Drives the car's control script through its parameter block: a test writes keys, speeds or flags
// into the block, runs the script, and reads back steering, forces and flags. Tests of the driving
// itself use step(), which executes the script through the script system; tests of the handling
// and the reset call component->resolve() with a cRecordingCar as the physics car and look at what
// it was told. Flags such as resetCar and environmentLoaded start raised, so a test clears the
// ones it does not want served. The score tests give the block a script environment whose members
// are found by name.
class CindervaleCar : public cCindervaleCarTest {
protected:
    CindervaleCar()
    {
        component = makeCar(resource);
        car = &carOf(*component);
    }
    void step(int steps = 1)
    {
        for (int i = 0; i < steps; i++)
            scriptSystem.execute(component.get());
    }
    cCindervaleCarControlScript& script() { return scriptOf(resource); }

    // Declared before the component, which makeCar builds from it. Members are destroyed in
    // reverse order, so the component goes first and its resource is still there.
    cCindervaleCarControlScriptResource resource;
    std::unique_ptr<cCindervaleScriptComponent> component;
    // Points into the component's block and owns nothing; it must not be read once the component
    // has been reset.
    tStruct* car = nullptr;
};

TEST_F(CindervaleCar, NewBlockStartValuesAndKeyBindings)
{
    EXPECT_EQ(car->drivemodifier, 1.0f);
    // FLT_MAX means no override: the drive modifier is then worked out from the distance, while a
    // value such as 1.2 replaces it, as RubberBandAroundTheTargetCar shows.
    EXPECT_EQ(car->newDriveModifier, FLT_MAX);
    EXPECT_EQ(car->maxNumAiModifiers, 5);
    EXPECT_EQ(car->resetCar, 1);
    EXPECT_EQ(car->environmentLoaded, 1);
    EXPECT_EQ(car->tireFunctionUpdate, 1);
    EXPECT_EQ(car->haveControl, 1);
    EXPECT_EQ(car->visible, 1);
    EXPECT_EQ(car->nitroLevelMin, 0.2f);
    EXPECT_EQ(car->keyPressedDrafingDistance, FLT_MAX);
    C* keys = script().getInputComponent();
    keys->handleKeyevent(C::KEY_ACCELERATE, IInput::EVENT_PRESS);
    keys->handleKeyevent(C::KEY_LOOK_BEHIND, IInput::EVENT_PRESS);
    keys->handleAxisEvent(C::JOY_STEERING, 0.8f);
    EXPECT_EQ(car->keyAccelerate, 1.0f);
    EXPECT_EQ(car->keyLookBehind, 1.0f);
    EXPECT_FLOAT_EQ(car->joySteering, 0.8f);
    // The AI key is bound only with debug binds.
    keys->handleKeyevent(C::KEY_AI_CONTROL, IInput::EVENT_PRESS);
    EXPECT_EQ(car->keyAiControl, 0.0f);
}

TEST_F(CindervaleCar, SteeringLimitFallsWithSpeed)
{
    setDrivableCar(*car);
    car->steerSense = 100.0f;  // full lock in one step
    const struct {
        float velocity;
        float limit;
    } cases[] = {{0.0f, 1.0f}, {10.0f, 1.0f}, {15.0f, 0.5f / 0.75f}, {20.0f, 0.5f}};
    for (const auto& c : cases) {
        car->velocity = c.velocity;
        car->speedSteerCoeff = 1000.0f;
        car->keyRight = 1.0f;
        step();
        EXPECT_NEAR(car->wheelFrontLeftSteer, c.limit, 1e-5f) << c.velocity;
        EXPECT_EQ(car->wheelFrontRightSteer, car->wheelFrontLeftSteer);
        car->keyRight = 0.0f;
        car->keyLeft = 1.0f;
        step();
        EXPECT_NEAR(car->wheelFrontLeftSteer, -c.limit, 1e-5f) << c.velocity;
        car->keyLeft = 0.0f;
        step(3);
        EXPECT_EQ(car->wheelFrontLeftSteer, 0.0f) << c.velocity;
    }
    // Above speedSteerCoeff the steering is divided by velocity / speedSteerCoeff.
    car->speedSteerCoeff = 15.0f;
    car->velocity = 30.0f;
    car->keyRight = 1.0f;
    step();
    // 30 / 15 = 2 halves the steering: 0.25 is half of 0.5, so beyond a velocity of 20 the limit
    // itself falls no further.
    EXPECT_NEAR(car->wheelFrontLeftSteer, 0.25f, 1e-5f);
}

// Each step adds 0.04 to a pressed pedal and takes 0.08 from a released one: five steps give 0.2,
// one without the key leaves 0.12, and one with nitro alone brings 0.16. Two brake steps give
// 0.08, which becomes 0.6 * 3000 * 0.08 = 144 at the front wheel and 0.4 * 3000 * 0.08 = 96 at the
// rear.
TEST_F(CindervaleCar, GasAndBrakeRiseAndFallByTheirRates)
{
    setDrivableCar(*car);
    car->keyAccelerate = 1.0f;
    step(5);
    EXPECT_NEAR(script().getGas(), 0.2f, 1e-5f);
    car->keyAccelerate = 0.0f;
    step();
    EXPECT_NEAR(script().getGas(), 0.12f, 1e-5f);
    // Nitro raises the gas with no key.
    car->nitroLevel = 0.5f;
    step();
    EXPECT_NEAR(script().getGas(), 0.16f, 1e-5f);
    car->nitroLevel = 0.0f;
    // Rolling forward: the brake does not select reverse.
    car->wheelRearLeftRotationSpeed = car->wheelRearRightRotationSpeed = 10.0f;
    car->keyBreak = 1.0f;
    step(2);
    EXPECT_NEAR(script().getBrake(), 0.08f, 1e-5f);
    EXPECT_NEAR(car->wheelFrontLeftBrakeForce, 0.6f * 3000.0f * 0.08f, 1e-3f);
    EXPECT_NEAR(car->wheelRearLeftBrakeForce, 0.4f * 3000.0f * 0.08f, 1e-3f);
}

TEST_F(CindervaleCar, DownFromRestEntersReverseWhereTheKeysSwapAndTheBrakeSkipsOneStep)
{
    setDrivableCar(*car);
    car->keyBreak = 1.0f;
    step();
    ASSERT_EQ(script().getEngine()->getGear(), 0);
    // The step that entered reverse drops the brake force.
    EXPECT_EQ(car->wheelFrontLeftBrakeForce, 0.0f);
    step();
    EXPECT_EQ(car->reverse, 1);
    // In reverse, DOWN is the accelerator: no brake, and the gas rises.
    EXPECT_EQ(script().getBrake(), 0.0f);
    EXPECT_GT(script().getGas(), 0.0f);
    car->keyBreak = 0.0f;
    car->keyAccelerate = 1.0f;
    step();
    EXPECT_GT(script().getBrake(), 0.0f);
}

// Ten steps at 0.04 would bring the brake pedal only to 0.4, so 3000 on each wheel shows that
// neither the ramp nor the 0.6 / 0.4 split between front and rear applies. The held accelerator
// must give no torque either.
TEST_F(CindervaleCar, WithoutControlEveryWheelBrakesFully)
{
    setDrivableCar(*car);
    car->haveControl = 0;
    car->keyAccelerate = 1.0f;
    step(10);
    for (float force : {car->wheelFrontLeftBrakeForce, car->wheelFrontRightBrakeForce, car->wheelRearLeftBrakeForce,
                        car->wheelRearRightBrakeForce})
        EXPECT_EQ(force, 3000.0f);
    EXPECT_EQ(car->wheelRearLeftTorque, 0.0f);
}

// In the air the force is -30 * 2 * 10 = -600. On the ground three wheels carry 3000 and one 750,
// for which the test expects a divisor of 0.5 and so -30 * 2 / 0.5 = -120. The force is vertical;
// the other two components stay zero.
TEST_F(CindervaleCar, DownforceGrowsWithSpeedAndTenfoldInTheAir)
{
    setDrivableCar(*car);
    car->aeroCoeff = 2.0f;
    car->velocity = 30.0f;
    step();
    // All four wheels in the air: no load counts.
    EXPECT_FLOAT_EQ(car->additionalForceAddToChasis[1], -30.0f * 2.0f * 10.0f);
    car->wheelHaveContactFrontLeft = car->wheelHaveContactFrontRight = 1;
    car->wheelHaveContactRearLeft = car->wheelHaveContactRearRight = 1;
    car->wheelContactForceFrontLeft = car->wheelContactForceFrontRight = 3000.0f;
    car->wheelContactForceRearLeft = 750.0f;
    car->wheelContactForceRearRight = 3000.0f;
    step();
    EXPECT_FLOAT_EQ(car->additionalForceAddToChasis[1], -30.0f * 2.0f / 0.5f);
    EXPECT_EQ(car->additionalForceAddToChasis[0], 0.0f);
    EXPECT_EQ(car->additionalForceAddToChasis[2], 0.0f);
}

// The limits come from the block's numbered members: gear0 to gear6 make 7, torquePoint0 to
// torquePoint20 make 21, aiModifier_0 to aiModifier_5 make 6. The two modifier counts are also cut
// down in the block itself.
TEST_F(CindervaleCar, DriveTablesTakeAtMostTheMembersTheBlockHas)
{
    setDrivableCar(*car);
    car->nGears = 40.0f;
    car->nTorquePoints = 100.0f;
    car->nAiDriveModifier = 50;
    car->maxNumAiModifiers = 50;
    // The last of the six slots is filled, so a limit one too low shows as well: its type 2 copies
    // the two values into aeroCoeff_0 and aeroCoeff_1.
    car->aiModifier_5_type = 2;
    car->aiModifier_5_0_value = 0.5f;
    car->aiModifier_5_1_value = 4.0f;
    step();
    cCindervaleCarEngine* engine = script().getEngine();
    EXPECT_EQ(engine->getNumGears(), 7);
    EXPECT_EQ(engine->getNumTorquePoints(), 21);
    EXPECT_EQ(car->nAiDriveModifier, 6);
    EXPECT_EQ(car->maxNumAiModifiers, 6);
    EXPECT_EQ(car->aeroCoeff_0, 0.5f);
    EXPECT_EQ(car->aeroCoeff_1, 4.0f);
    EXPECT_EQ(car->resetEngine, 0);
}

TEST_F(CindervaleCar, ADriveValueOtherThanZeroOneOrTwoLeavesTheDriveType)
{
    setDrivableCar(*car);
    step();
    ASSERT_EQ(script().getEngine()->getDriveType(), cCindervaleCarEngine::DRIVE_REAR_WHEELS);
    // Cut to a whole number, 1.5 would be 1 and select the front wheels, as the last case does.
    // resetEngine is raised after each change because a step leaves it at zero.
    car->drive = 1.5f;
    car->resetEngine = 1;
    step();
    EXPECT_EQ(script().getEngine()->getDriveType(), cCindervaleCarEngine::DRIVE_REAR_WHEELS);
    car->drive = 1.0f;
    car->resetEngine = 1;
    step();
    EXPECT_EQ(script().getEngine()->getDriveType(), cCindervaleCarEngine::DRIVE_FRONT_WHEELS);
}

// An object the arrays point at, which says when it goes.
struct tWatched : IBase {
    explicit tWatched(bool& gone) : gone(gone) {}
    ~tWatched() override { gone = true; }
    bool& gone;
};

// The arrays come from malloc because the script takes them over and kill releases them, while the
// watched objects live on the stack. Deleting one of those too would run its destructor and raise
// its flag.
TEST_F(CindervaleCar, KillFreesTheArraysAndLeavesTheObjects)
{
    bool contactGone = false, cameraGone = false, flameGone = false;
    tWatched contact(contactGone), camera(cameraGone), flame(flameGone);
    auto** contacts = static_cast<void**>(std::malloc(8 * sizeof(void*)));
    contacts[0] = &contact;
    car->contactObjects = contacts;
    car->nContactObjets = 1;
    car->nAllocatedContactObjects = 8;
    car->attachedCameras = static_cast<ICameraAttached**>(std::malloc(2 * sizeof(void*)));
    car->attachedCameras[0] = reinterpret_cast<ICameraAttached*>(&camera);
    car->nitroFlameObjects = static_cast<IObject**>(std::malloc(sizeof(void*)));
    car->nitroFlameObjects[0] = reinterpret_cast<IObject*>(&flame);
    script().kill(component->getEnvironment());
    EXPECT_EQ(car->contactObjects, nullptr);
    EXPECT_EQ(car->attachedCameras, nullptr);
    EXPECT_EQ(car->nitroFlameObjects, nullptr);
    EXPECT_EQ(car->nContactObjets, 0);
    EXPECT_EQ(car->nAllocatedContactObjects, 0);
    EXPECT_FALSE(contactGone || cameraGone || flameGone);
    // The component's own kill finds nothing left to free.
    component.reset();
    EXPECT_FALSE(contactGone || cameraGone || flameGone);
}

// Every call the component makes on the physics car, in order.
class cRecordingCar : public cNullPhysicsComponent<ICarPhysicsComponent> {
public:
    // Makes the recorder pass for a car wherever a physics component's class is checked, as for
    // the other car that a bulldozer pushes.
    cRecordingCar() { classId = ClassID::PHYSICS_CAR_COMPONENT; }
    void setWheel(uint8_t, IObject*) override {}
    void setMass(float mass) override { calls.push_back("setMass " + std::to_string(static_cast<int>(mass))); }
    void reset() override { calls.push_back("reset"); }
    void setCentreOfMass(float, float, float) override { calls.push_back("setCentreOfMass"); }
    void setBodyDimension(float, float, float) override { calls.push_back("setBodyDimension"); }
    void setBodyLocalPose(float, float, float) override { calls.push_back("setBodyLocalPose"); }
    void setWheelMass(float) override { calls.push_back("setWheelMass"); }
    void setWheelRadius(float) override { calls.push_back("setWheelRadius"); }
    void setWheelbase(float) override { calls.push_back("setWheelbase"); }
    void setTrackFront(float) override { calls.push_back("setTrackFront"); }
    void setTrackRear(float) override { calls.push_back("setTrackRear"); }
    void setSuspensionFront(float, float spring, float, float) override
    {
        calls.push_back("setSuspensionFront " + std::to_string(static_cast<int>(spring)));
    }
    void setSuspensionRear(float, float, float, float) override { calls.push_back("setSuspensionRear"); }
    void setLateralTireFront(float, float, float, float, float) override { calls.push_back("setLateralTireFront"); }
    void setLateralTireRear(float, float, float, float, float) override { calls.push_back("setLateralTireRear"); }
    void setLongitudalTireFront(float, float, float, float, float) override { calls.push_back("setLongitudalTireFront"); }
    void setLongitudalTireRear(float, float, float, float, float) override { calls.push_back("setLongitudalTireRear"); }
    void setLateralTireFunctionFront(uint8_t function, float, float maxSpeed) override
    {
        calls.push_back("setLateralTireFunctionFront " + std::to_string(function) + " " +
                        std::to_string(static_cast<int>(maxSpeed)));
    }
    void setLateralTireFunctionRear(uint8_t, float, float) override { calls.push_back("setLateralTireFunctionRear"); }
    void setPose(const float* position, const float*) override
    {
        calls.push_back("setPose");
        posed = glm::vec3(position[0], position[1], position[2]);
    }
    void getPosition(float* position) override
    {
        position[0] = where.x, position[1] = where.y, position[2] = where.z, position[3] = 1.0f;
    }

    std::vector<std::string> calls;
    glm::vec3 where{0.0f};
    glm::vec3 posed{0.0f};
};

// One resolve() with environmentLoaded raised sends the whole handling. The spring goes out as 100
// * 300 = 30000, and the tire function 1.7 arrives as 1 because that parameter is an integer.
TEST_F(CindervaleCar, LoadedHandlingGoesToThePhysicsCarInItsOrder)
{
    cRecordingCar physicsCar;
    component->setCar(&physicsCar);
    car->mass = 1350.0f;
    car->springFront = 100.0f;
    car->springmultiplier = 300.0f;
    car->lateralTireFunctionChangingParamFront = 1.7f;
    car->maxSpeed = 220.0f;
    // Cleared so that the reset at the end of the list belongs to the hand-over and not to a
    // pending reset request.
    car->resetCar = 0;
    component->resolve();
    const std::vector<std::string> expected = {
        "setCentreOfMass", "setBodyDimension", "setBodyLocalPose", "setWheelMass", "setWheelRadius",
        "setWheelbase", "setTrackFront", "setTrackRear", "setMass 1350", "setSuspensionFront 30000",
        "setSuspensionRear", "setLongitudalTireFront", "setLongitudalTireRear", "setLateralTireFront",
        "setLateralTireRear", "setLateralTireFunctionFront 1 220", "setLateralTireFunctionRear", "reset"};
    EXPECT_EQ(physicsCar.calls, expected);
    EXPECT_EQ(car->environmentLoaded, 0);
    EXPECT_EQ(car->resetEngine, 1);
    EXPECT_EQ(car->resetGPS, 1);
    physicsCar.calls.clear();
    component->resolve();
    EXPECT_TRUE(physicsCar.calls.empty());
}

// The developers' AI key hands the car to the computer and back; the car keeps the score its
// race earned.
TEST_F(CindervaleCar, TheAiKeyHandsTheCarOverAndLeavesItsScore)
{
    cScriptEnvironment scoring;
    scoring.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "score");
    setFloat(&scoring, "score", 420.0f);
    car->scoringEnvironment = &scoring;
    car->environmentLoaded = 0;
    car->resetCar = 0;
    for (int32_t expected : {1, 0}) {
        // Set by hand in each pass, since the key map binds this key only with debug binds. Each
        // resolve() that finds it pressed switches aiControl over, to 1 and then back to 0.
        car->keyAiControl = 1.0f;
        component->resolve();
        EXPECT_EQ(car->aiControl, expected);
        EXPECT_FLOAT_EQ(floatOf(&scoring, "score"), 420.0f);
    }
    // The environment dies with this test body, before the fixture's component does, so the block
    // must let go of it first.
    car->scoringEnvironment = nullptr;
}

// The score items pay and cost only until the car has finished: the bulldozer's push of another
// car and the glass car's touch of a wall after the finish leave its score.
TEST_F(CindervaleCar, ScoreItemsChangeTheScoreOnlyUntilTheFinish)
{
    cScriptEnvironment scoring;
    scoring.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "score");
    car->scoringEnvironment = &scoring;
    auto* wallBody = new cindervaletest::cTestBody(false, 0.0f);
    const auto wall = cindervaletest::makeObject("wall", glm::vec3(0.0f), wallBody);
    auto other = cindervaletest::makeObject("other car");
    other->setComponent(IObject::PHYSICS_COMPONENT_SLOT, new cRecordingCar);
    // Each case starts at 420. Touching the wall takes the glass car to 0, pushing a car pays the
    // bulldozer 500 and gives 920, and with finished set both scores stay at 420.
    const struct {
        const char* item;
        IObject* touched;
        int32_t finished;
        float score;
    } cases[] = {{"glass car at a wall", wall.get(), 0, 0.0f},
                 {"glass car at a wall after the finish", wall.get(), 1, 420.0f},
                 {"bulldozer at a car", other.get(), 0, 920.0f},
                 {"bulldozer at a car after the finish", other.get(), 1, 420.0f}};
    IObject* contacts[1] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        setFloat(&scoring, "score", 420.0f);
        car->glasscar = c.touched == wall.get();
        car->buldozer = !car->glasscar;
        // Emptied for each case, so an entry left by the third case cannot be why the fourth pays
        // nothing.
        std::fill(std::begin(car->buldozerCars), std::end(car->buldozerCars), nullptr);
        car->finished = c.finished;
        contacts[0] = c.touched;
        car->contactObjects = contacts;
        car->nContactObjets = 1;
        step();
        EXPECT_FLOAT_EQ(floatOf(&scoring, "score"), c.score);
    }
    // contacts is on the stack, and kill frees what contactObjects points at, so the block must
    // drop it before the fixture destroys the component.
    car->contactObjects = nullptr;
    car->nContactObjets = 0;
    car->scoringEnvironment = nullptr;
}

TEST_F(CindervaleCar, ResetWithoutMapPointsResetsThePhysicsCar)
{
    cRecordingCar physicsCar;
    component->setCar(&physicsCar);
    car->environmentLoaded = 0;
    car->wrongWayTime = 3.0f;
    component->resolve();
    EXPECT_EQ(physicsCar.calls, std::vector<std::string>{"reset"});
    EXPECT_EQ(car->resetCar, 0);
    EXPECT_EQ(car->wrongWayTime, 0.0f);
}

TEST_F(CindervaleCar, ResetOntoMapPointsStaysOnTheirSegment)
{
    cRecordingCar physicsCar;
    component->setCar(&physicsCar);
    cGraphNode a;
    cGraphNode b;
    a.setPosition(0.0f, 0.0f, 0.0f);
    b.setPosition(10.0f, 0.0f, 0.0f);
    a.link(&b);
    car->environmentLoaded = 0;
    car->currentMapPoint = &a;
    car->nextMapPoint = &b;
    // The car is put at the nearest point of the segment from a to b, one unit above it. For (4,
    // 3, 2) that is 4 along x, giving (4, 1, 0); -5 and 25 lie beyond the ends and are held at 0
    // and 10.
    const struct {
        glm::vec3 at;
        glm::vec3 placed;
    } cases[] = {{{4.0f, 3.0f, 2.0f}, {4.0f, 1.0f, 0.0f}},
                 {{-5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
                 {{25.0f, 0.0f, 1.0f}, {10.0f, 1.0f, 0.0f}}};
    for (const auto& c : cases) {
        physicsCar.where = c.at;
        // A served reset clears the flag, so each case raises it again.
        car->resetCar = 1;
        component->resolve();
        EXPECT_EQ(physicsCar.posed, c.placed) << c.at.x;
        EXPECT_EQ(glm::vec3(car->worldPosition[0], car->worldPosition[1], car->worldPosition[2]), c.placed);
    }
}

TEST_F(CindervaleCar, RubberBandAroundTheTargetCar)
{
    car->environmentLoaded = 0;
    car->resetCar = 0;
    car->aiControl = 1;
    car->maxDistanceFromPlayerCar = 50.0f;
    car->maxDistanceFromPlayerCarBackward = 40.0f;
    car->desiredDistanceFromPlayerCar = 120.0f;      // F = 20
    car->desiredDistanceFromPlayerBackward = 90.0f;  // B = -10
    // The modifier is 1 level with the target and 2 at F and at B. Past F it drops by 1 for every
    // 50 units: 45 gives 2 - 25 / 50 = 1.5 and 120 gives 2 - 100 / 50 = 0. Behind B it stays at 2.
    const struct {
        float distance, modifier;
    } cases[] = {{0.0f, 1.0f}, {20.0f, 2.0f}, {45.0f, 1.5f}, {120.0f, 0.0f}, {-10.0f, 2.0f}, {-50.0f, 2.0f}, {-30.0f, 2.0f}};
    for (const auto& c : cases) {
        car->distanceFromPlayerCar = c.distance;
        component->resolve();
        EXPECT_FLOAT_EQ(car->drivemodifier, c.modifier) << c.distance;
    }
    // The last distance, -30, would give 2, so 1.2 can only come from the override.
    car->newDriveModifier = 1.2f;
    component->resolve();
    EXPECT_EQ(car->drivemodifier, 1.2f);
}

// The text sits in both configuration2 and configuration5, yet a flag is set only with id 2: ids 5
// and 0 leave all three clear. The match is case-sensitive, so glasscar sets nothing.
TEST(CindervaleScoreItems, ItemTextsSetFlagsAndOnlyExactTextsMatch)
{
    const struct {
        const char* text;
        int32_t id;
        bool buldozer, leech, glasscar;
    } cases[] = {{"Buldozer", 2, true, false, false},
                 {"Leech", 2, false, true, false},
                 {"Glasscar", 2, false, false, true},
                 {"glasscar", 2, false, false, false},
                 {"Leech", 5, false, false, false},
                 {"Leech", 0, false, false, false}};
    for (const auto& c : cases) {
        cCindervaleCarControlScriptNativeStruct::tStruct car{};
        char text[32];
        std::snprintf(text, sizeof(text), "%s", c.text);
        car.configuration2 = text;
        car.configuration5 = text;
        car.configurationID = c.id;
        applyScoreBonuses(car);
        EXPECT_EQ(car.buldozer, c.buldozer) << c.text << " " << c.id;
        EXPECT_EQ(car.leech, c.leech) << c.text << " " << c.id;
        EXPECT_EQ(car.glasscar, c.glasscar) << c.text << " " << c.id;
    }
}

class CindervaleScoring : public cCindervaleCarTest {};

// The texts are keys and must match letter by letter: +30%DrfitScore gives 0.3, while
// +30%DriftScore is not among them and leaves driftBonus at 0. One text can hold two factors, and
// the -50% in the fourth case reaches driftBonus as -0.5.
TEST_F(CindervaleScoring, ItemFactorsGoToTheScoringBlock)
{
    const struct {
        const char* text;
        const char* member;
        float value;
    } cases[] = {{"+30%DrfitScore", "driftBonus", 0.3f},   {"+30%DriftScore", "driftBonus", 0.0f},
                 {"+30%DrafScore", "draftBonus", 0.3f},    {"+150%ObjectScore-50%DriftScore", "driftBonus", -0.5f},
                 {"Glasscar", "speedBonus", 2.0f},         {"Firestarter", "score", 1500.0f},
                 {"50%MoreTimeBonus", "timeBonus", 0.5f}};
    for (const auto& c : cases) {
        cScriptEnvironment scoring;
        for (const char* name : {"driftBonus", "draftBonus", "speedBonus", "score", "timeBonus"})
            scoring.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, name);
        tStruct car{};
        char text[40];
        std::snprintf(text, sizeof(text), "%s", c.text);
        car.configuration1 = text;
        car.configurationID = 1;
        car.scoringEnvironment = &scoring;
        applyScoreBonuses(car);
        EXPECT_FLOAT_EQ(floatOf(&scoring, c.member), c.value) << c.text;
    }
}

} // namespace cCindervaleCarControlScriptTests
