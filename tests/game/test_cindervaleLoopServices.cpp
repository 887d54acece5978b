// The loop's per-frame services: roof reverb, the bumper camera hiding its car, the stuck hint,
// the rubber band and cars that drive through others after a reset.

#include "cindervaleRaceTestSupport.h"

#include "engine/base/ICamera.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cObject.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/render/cRenderComponent.h"
#include "support/cNullPhysicsComponent.h"
#include "support/cNullSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cindervaleLoopServicesTests {

using namespace racetest;

// Runs the race loop script frame by frame against test doubles for physics, sound and cameras,
// and reads the outcome from the records the loop shares with the cars, effects, scoring and HUD.
// The fixture puts its doubles into the kernel before a test starts a race. Each test then calls
// startRace, arranges the fields it needs, calls begin, and steps time with frame. The camera
// tests also bind the camera container between startRace and begin.
class cTestCamera : public ICamera {
public:
    bool resolve() override { return true; }
    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return nullptr; }
    float* getViewMatrix() override { return nullptr; }
    float* getProjectionMatrix(float, float, float, float) override { return nullptr; }
    void setTimer(IDependencyNode*) override {}
    void setFov(float) override {}
    float getFov() override { return 0.0f; }
    float getAspectRatio() override { return 0.0f; }
};

// A world with one roof: rays straight up hit while roof is set.
class cRoofPhysics : public IPhysics {
public:
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override {}
    void unregisterComponent(IComponent*) override {}
    void setReplay(bool) override {}
    IPhysicsMaterial* getMaterial(const char*) override { return nullptr; }
    // Notes the mask before answering, so a ray that misses is recorded too. The hit point and
    // component outputs stay unwritten; a caller gets only the yes or no.
    bool raycast(const glm::vec4&, const glm::vec4& direction, glm::vec4*, IComponent**, uint32_t mask) override
    {
        masks.push_back(mask);
        return roof && direction.y > 0.0f;
    }
    bool roof = false;
    std::vector<uint32_t> masks;
};

class cReverbSound : public cNullSound {
public:
    // Tells the names apart by their twelfth character alone: '1' gives index 7, anything else 8.
    // A name must therefore have at least eleven characters.
    uint16_t getGlobalVariableIndex(const char* name) override { return name[11] == '1' ? 7 : 8; }
    void setGlobalVariableByIndex(uint16_t index, float value) override
    {
        // Writes to the other index are dropped, so they cannot overwrite the value the test
        // reads.
        if (index == 7)
            reverb = value;
    }
    // Starts at a value the test never expects, so the 0 seen after begin proves that index 7 was
    // written.
    float reverb = -1.0f;
};

class CindervaleLoopServices : public cRaceTest {
protected:
    CindervaleLoopServices()
    {
        kernel.instance(ClassID::PHYSICS) = &physics;
        kernel.instance(ClassID::SOUND) = &sound;
        cameras.addCamera(&follow, 0xFF, "followCamera0");
        cameras.addCamera(&bumper, 0xFF, "BumperCam<2>");
    }
    ~CindervaleLoopServices() override
    {
        // The component goes first, while the doubles are still alive and installed: this class's
        // members are destroyed before those of the base class.
        component.reset();
        kernel.instance(ClassID::PHYSICS) = nullptr;
        kernel.instance(ClassID::SOUND) = nullptr;
    }
    // Writes the name straight into the loop's record instead of switching a camera, so it needs
    // the race's loop to exist and a name that fits the array.
    void useCamera(const char* name) { std::strcpy(loop->activeCameraName, name); }

    cRoofPhysics physics;
    cReverbSound sound;
    cCameraContainer cameras;
    cTestCamera follow, bumper;
};

TEST_F(CindervaleLoopServices, UnderARoofTheReverbClimbsToItsBoundAndForcingPinsIt)
{
    startRace(3, 2);
    script()->bindCameraContainer(&cameras);
    loop->reverbMax = 0.5f;
    useCamera("followCamera0");
    begin();
    EXPECT_EQ(sound.reverb, 0.0f);
    physics.roof = true;
    frame(0.1f);
    // The reverb climbs by 3.3 a second: 0.1 s gives 0.33, and the full second after it would give
    // 3.63 but is cut to 0.5.
    EXPECT_NEAR(sound.reverb, 0.33f, 1e-5f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(sound.reverb, 0.5f) << "held at reverbMax";
    EXPECT_EQ(physics.masks.back(), 16u);
    physics.roof = false;
    frame(0.1f);
    // It falls at the same rate: 0.5 - 0.33 = 0.17.
    EXPECT_NEAR(sound.reverb, 0.17f, 1e-5f);
    loop->forceReverb = 1;
    frame(0.1f);
    // Forcing ignores both the slope and reverbMax: one short frame goes from 0.17 to 1.0, above
    // the bound of 0.5.
    EXPECT_EQ(sound.reverb, 1.0f);
    loop->forceReverb = 2;
    frame(0.1f);
    EXPECT_EQ(sound.reverb, 0.0f);
}

TEST_F(CindervaleLoopServices, TheBumperCameraHidesItsCarAndShowsItAgainWhenLeft)
{
    startRace(3, 3);
    script()->bindCameraContainer(&cameras);
    useCamera("followCamera0");
    begin();
    useCamera("BumperCam<2>");
    frame();
    // The 2 in the camera's name is the index of the car it hides.
    EXPECT_EQ(loop->carVisible[2], 0);
    EXPECT_EQ(cars[2].data->visible, 0);
    EXPECT_EQ(loop->lastHiddenCar, 2u);
    useCamera("followCamera0");
    frame();
    EXPECT_EQ(loop->carVisible[2], 1);
    EXPECT_EQ(loop->lastHiddenCar, cCindervaleLoopScript::NO_CAR);
}

// A car as its loader builds it: a chassis that draws nothing of its own, with its body, glass and
// shadow below it in its object tree, and four wheels.
class cCarWithParts : public cNullPhysicsComponent<ICarPhysicsComponent> {
public:
    cCarWithParts()
    {
        auto* tree = new cObjectTreeComponent;
        chassis.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
        for (cObject& part : parts) {
            part.setComponent(IObject::RENDER_COMPONENT_SLOT, new cRenderComponent());
            tree->addChild(&part);
        }
        for (cObject& wheel : wheels)
            wheel.setComponent(IObject::RENDER_COMPONENT_SLOT, new cRenderComponent());
    }
    // The parts are this record's, not the tree's.
    ~cCarWithParts() override
    {
        // Members are destroyed in reverse order, wheels and parts before the chassis, so the tree
        // must let go of the parts while they still exist.
        auto* tree = dynamic_cast<cObjectTreeComponent*>(chassis.getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
        for (cObject& part : parts)
            tree->removeChild(&part);
    }
    void setWheel(uint8_t, IObject*) override {}
    IObject* getChassisObject() override { return &chassis; }
    IObject* getWheelObject(uint8_t wheel) override { return wheel < 4 ? &wheels[wheel] : nullptr; }
    // Parts and wheels hidden, of the seven.
    int hiddenParts()
    {
        int hidden = 0;
        // The chassis is left out because it has no render component; every object listed here
        // must have one, as the cast is not checked.
        for (cObject* object : {&parts[0], &parts[1], &parts[2], &wheels[0], &wheels[1], &wheels[2], &wheels[3]})
            hidden += dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT))->isHidden() ? 1 : 0;
        return hidden;
    }

    cObject chassis;
    cObject parts[3];
    cObject wheels[4];
};

// A car gone from the race (a LAN player who left) vanishes whole, its body and wheels; the
// bumper camera hides its car whole and shows it whole again. Hiding the chassis alone left the
// body it carries on the track.
TEST_F(CindervaleLoopServices, AHiddenCarIsHiddenWholeItsBodyItsPartsAndItsWheels)
{
    startRace(0, 3);
    script()->bindCameraContainer(&cameras);
    cCarWithParts gone, watched;
    cars[1].data->car = &gone;
    cars[2].data->car = &watched;
    useCamera("followCamera0");
    begin();
    EXPECT_EQ(gone.hiddenParts(), 0);
    // This value of finished is what marks car 1 as gone; its record and its parts stay in place.
    cars[1].data->finished = 100;
    frame();
    EXPECT_EQ(loop->carVisible[1], 0);
    EXPECT_EQ(gone.hiddenParts(), 7);

    useCamera("BumperCam<2>");
    frame();
    EXPECT_EQ(watched.hiddenParts(), 7);
    useCamera("followCamera0");
    frame();
    EXPECT_EQ(watched.hiddenParts(), 0);
    // Leaving the bumper camera shows only the car that camera hid; the departed one stays hidden.
    EXPECT_EQ(gone.hiddenParts(), 7);
    // Both cars are locals of this test, while the records belong to the fixture and outlive them.
    cars[1].data->car = cars[2].data->car = nullptr;
}

TEST_F(CindervaleLoopServices, TheStuckHintShowsOnceAfterASecondAgainstASideBarrier)
{
    startRace(3, 1);
    cObject barrier;
    // The barrier is a bare object, so its name is all that can mark it as a side barrier.
    barrier.setObjectName("wall.coll_side.003");
    IObject* contacts[1] = {&barrier};
    begin();
    cars[0].data->contactObjects = contacts;
    cars[0].data->nContactObjets = 1;
    cars[0].data->velocity = 0.5f;
    // 0.6 s is short of the second; the next frame brings the contact to 1.2 s and the hint
    // appears.
    frame(0.6f);
    EXPECT_EQ(loop->carResetTextShowedStatus, 0);
    frame(0.6f);
    EXPECT_EQ(loop->carResetTextShowedStatus, 1);
    EXPECT_TRUE(std::strstr(hud.data->infoText, "to reset your car!")) << hud.data->infoText;
    // Driving off moves the status from 1 (shown) to 2 (done), which is what blocks a second hint.
    cars[0].data->velocity = 5.0f;
    frame();
    EXPECT_EQ(loop->carResetTextShowedStatus, 2);
    // Emptied so that a repeated hint would be noticed during the 3 s below, with the contact
    // still set.
    hud.data->infoText[0] = '\0';
    cars[0].data->velocity = 0.0f;
    frame(3.0f);
    EXPECT_EQ(loop->carResetTextShowedStatus, 2);
    EXPECT_STREQ(hud.data->infoText, "") << "never again in this race";
    cars[0].data->contactObjects = nullptr;
}

TEST_F(CindervaleLoopServices, TheRubberBandGrowsWithTheScoreUpToItsBound)
{
    startRace(3, 3);
    loop->aiDistanceModifyStepSize = 1000;
    loop->aiDistanceModifyDistanceByStep = 5;
    loop->aiDistanceModifyStepSizeMultiplier = 1.0f;
    loop->aiDistanceModifyMaxDistance = 30.0f;
    loop->aiDistanceModifyStepSize1 = 0;
    cars[1].data->origDesiredDistanceFromPlayerCar = 10.0f;
    cars[2].data->origDesiredDistanceFromPlayerCar = 10.0f;
    begin();
    scoring[0].data->score = 2000.0f;
    frame();
    // 2000 / 1000 = 2 steps, 2 * 2 * 5 = 20 extra, added to the original 10.
    EXPECT_FLOAT_EQ(cars[1].data->desiredDistanceFromPlayerCar, 30.0f) << "2 steps squared times 5";
    scoring[0].data->score = 9000.0f;
    frame();
    // 9 steps would give 9 * 9 * 5 = 405 extra; the maximum of 30 limits the extra, not the sum,
    // hence 10 + 30.
    EXPECT_FLOAT_EQ(cars[1].data->desiredDistanceFromPlayerCar, 40.0f) << "held at the maximum";
    // A step size of zero must switch the extra off rather than be divided by.
    loop->aiDistanceModifyStepSize = 0;
    frame();
    EXPECT_FLOAT_EQ(cars[2].data->desiredDistanceFromPlayerCar, 10.0f) << "no step size, no extra";
}

TEST_F(CindervaleLoopServices, AResetCarDrivesThroughOthersUntilItIsClearOfThem)
{
    startRace(3, 2);
    begin();
    // A running flash time is what marks the car as just reset.
    effects[1].data->carFlashingTime = 0.5f;
    cars[1].data->worldPosition[0] = 2.0f;
    frame();
    EXPECT_EQ(loop->carCollisionDisabled[1], 1);
    frame();
    // The overlap raises the time from 0.5 to 2.0, so the flash cannot run out while the cars
    // touch.
    EXPECT_FLOAT_EQ(effects[1].data->carFlashingTime, 2.0f) << "still inside another car: keeps flashing";
    cars[1].data->worldPosition[0] = 20.0f;
    // Plenty of flash time is left, so collision comes back because of the distance and not
    // because the timer ended.
    effects[1].data->carFlashingTime = 10.0f;
    frame();
    EXPECT_EQ(loop->carCollisionDisabled[1], 0);
}

} // namespace cindervaleLoopServicesTests
