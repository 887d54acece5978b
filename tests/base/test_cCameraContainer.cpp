/*
 * Checks that a camera container keeps everything that depends on the active camera in step:
 * render targets, the space partition manager, two camera listeners and the active input
 * component. Stub cameras serve only as addresses to compare, while the manager, listeners and
 * targets record what they are told. Most tests add cameras, switch to one, change the container
 * and then look at those records. The last test adds targets and manager after a camera is already
 * active, to check that the pairs are still made and taken back exactly once.
 */
#include "engine/base/ICamera.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cCameraContainer.h"
#include "support/cNullSpacePartitionManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/cKernel.h"

#include "kernel/inputDoubles.h"
#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"
#include "support/cRecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

// Keeps the (camera, target) pairs it culls for.
class cPairManager : public cNullSpacePartitionManager {
public:
    // Adds without looking for duplicates, so a container that pairs the same target twice shows
    // up in the size.
    void addCamera(ICamera* camera, IRenderTarget* target) override { pairs.push_back({camera, target}); }
    // Takes out one matching pair. Removing a pair that was never added is counted instead of
    // ignored, so a test can tell that the container takes back only what it gave.
    void removeCamera(ICamera* camera, IRenderTarget* target) override
    {
        for (size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].camera == camera && pairs[i].target == target) {
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        ++unknownRemovals;
    }

    struct tPair {
        ICamera* camera;
        IRenderTarget* target;
    };
    std::vector<tPair> pairs;
    int unknownRemovals = 0;
};

// Implements the abstract methods with nothing in them; the scopes and the active component
// checked by the tests come from IInput itself.
class cTestInput : public IInput {
public:
    bool resolve() override { return true; }
    void onCharacter(IPerspective*, uint16_t) override {}
    void captureMouse() override {}
    void releaseMouse() override {}
    void setWindow(IPerspective*, platform::tWindow*) override {}
    uint8_t getNumJoysticks() override { return 0; }
    cWin32Joystick* getJoystick(uint8_t) override { return nullptr; }
    void setActiveJoystick(cWin32Joystick*) override {}
    void setCursorPosition(uint16_t, uint16_t) override {}
};

class cListener : public ICameraListener {
public:
    // Null is recorded too, since that is how listeners learn that no camera is left.
    void setCamera(ICamera* value) override { told.push_back(value); }
    std::vector<ICamera*> told;
};

class CameraContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The container is not handed the input; the tests put it into the local kernel's INPUT
        // slot.
        registry.kernel.instance(ClassID::INPUT) = &input;
        // Registered in scope 0 in this order, the keymaps get the indices 0 to 2 that the cameras
        // below refer to.
        for (int i = 0; i < 3; ++i)
            input.registerInputComponent(&keymaps[i], 0);
        container.setSpacePartitionManager(&manager);
        container.setFirstCameraListener(&first);
        container.setSecondCameraListener(&second);
        container.addRenderTarget(&plain);
        container.addRenderTarget(&shadow);
        container.addRenderTarget(&gray);
    }
    // The input is destroyed before the kernel, as it is declared after it, so the slot is cleared
    // first and never points to a dead object.
    void TearDown() override { registry.kernel.instance(ClassID::INPUT) = nullptr; }
    // Camera i uses input i, so the active input index tells which camera the input followed.
    void addThree()
    {
        container.addCamera(&cameras[0], 0, "front");
        container.addCamera(&cameras[1], 1, "side");
        container.addCamera(&cameras[2], 2, "top");
    }
    uint8_t activeInput() { return input.getScope(0)->activeInputComponent; }

    cCaptureLog log;
    cLocalKernel registry;
    cTestInput input;
    cKeymapComponent keymaps[3] = {cKeymapComponent({}), cKeymapComponent({}), cKeymapComponent({})};
    cCameraContainer container;
    cPairManager manager;
    cListener first;
    cListener second;
    // The targets differ only in this number, and it decides what a switch does: plain gets the
    // camera and a pair, shadow a pair only, gray the camera only.
    cRecordingRenderTarget plain{0};
    cRecordingRenderTarget shadow{4};
    cRecordingRenderTarget gray{13};
    cTestCamera cameras[3];
};

TEST_F(CameraContainer, SwitchingGivesTheCameraToTargetsManagerListenersAndInput)
{
    addThree();
    // Adding cameras activates none of the things checked below; the switch does.
    container.switchCamera(&cameras[1]);

    EXPECT_EQ(container.getActiveCamera(), &cameras[1]);
    EXPECT_EQ(container.getActiveIndex(), 1);
    EXPECT_EQ(plain.camera, &cameras[1]);
    EXPECT_EQ(gray.camera, &cameras[1]);
    // Shadow maps follow their own camera; gray buffers are not culled per camera.
    EXPECT_EQ(shadow.nSetCamera, 0);
    // The pairs come in the order in which the targets were added.
    ASSERT_EQ(manager.pairs.size(), 2u);
    EXPECT_EQ(manager.pairs[0].camera, &cameras[1]);
    EXPECT_EQ(manager.pairs[0].target, &plain);
    EXPECT_EQ(manager.pairs[1].target, &shadow);
    EXPECT_EQ(first.told, std::vector<ICamera*>{&cameras[1]});
    EXPECT_EQ(second.told, std::vector<ICamera*>{&cameras[1]});
    EXPECT_EQ(activeInput(), 1);

    // The old pairs have to be taken back before or along with adding the new ones: without that
    // there would be four, and the manager would go on culling for the old camera.
    container.switchCamera(&cameras[2]);
    ASSERT_EQ(manager.pairs.size(), 2u);
    EXPECT_EQ(manager.pairs[0].camera, &cameras[2]);
    EXPECT_EQ(manager.unknownRemovals, 0);
}

TEST_F(CameraContainer, NextCameraWrapsToTheFirst)
{
    addThree();
    container.switchCamera(&cameras[2]);
    // From index 2 of three cameras the next is 0. The new index is returned and the input
    // follows.
    EXPECT_EQ(container.nextCamera(), 0);
    EXPECT_EQ(container.getActiveCamera(), &cameras[0]);
    EXPECT_EQ(activeInput(), 0);
    EXPECT_EQ(container.nextCamera(), 1);
}

TEST_F(CameraContainer, RemovingTheActiveCameraActivatesTheNextAndEarlierOnesShiftTheIndex)
{
    addThree();
    container.switchCamera(&cameras[1]);
    // Camera 2 moves down into the freed place, so the active index stays 1 while the active
    // camera changes.
    container.removeCamera(&cameras[1]);
    EXPECT_EQ(container.getActiveCamera(), &cameras[2]);
    EXPECT_EQ(container.getActiveIndex(), 1);
    EXPECT_EQ(container.getNumCameras(), 2);

    // An earlier camera leaves, so the same camera stays active and its index drops from 1 to 0.
    // The name and input index must move along with the camera.
    container.removeCamera(&cameras[0]);
    EXPECT_EQ(container.getActiveCamera(), &cameras[2]);
    EXPECT_EQ(container.getActiveIndex(), 0);
    EXPECT_STREQ(container.getCameraName(0), "top");
    EXPECT_EQ(container.getInputIndex(0), 2);
}

TEST_F(CameraContainer, RemovingTheOnlyActiveCameraLeavesNoCameraAnywhere)
{
    container.addCamera(&cameras[0], 0, "front");
    container.switchCamera(&cameras[0]);
    // With no camera to take over, null is sent to targets and listeners, so none of them keeps a
    // pointer to the removed camera.
    container.removeCamera(&cameras[0]);

    EXPECT_EQ(container.getNumCameras(), 0);
    EXPECT_EQ(container.getActiveCamera(), nullptr);
    EXPECT_TRUE(manager.pairs.empty());
    EXPECT_EQ(plain.camera, nullptr);
    EXPECT_EQ(first.told.back(), nullptr);
    EXPECT_EQ(second.told.back(), nullptr);
    // An unknown camera changes nothing.
    container.removeCamera(&cameras[1]);
}

TEST_F(CameraContainer, ACameraAddedTwiceKeepsOneEntryAndItsNameUnlessANewOneIsGiven)
{
    container.addCamera(&cameras[0], 0, "front");
    // The second add updates the entry: the input index is overwritten, but a null name leaves the
    // old one in place.
    container.addCamera(&cameras[0], 2, nullptr);
    EXPECT_EQ(container.getNumCameras(), 1);
    EXPECT_STREQ(container.getCameraName(0), "front");
    EXPECT_EQ(container.getInputIndex(0), 2);
    container.addCamera(&cameras[0], 2, "back");
    EXPECT_STREQ(container.getCameraName(0), "back");
    EXPECT_EQ(container.getCameraByName("back"), &cameras[0]);
    // A replaced name can no longer be used to find the camera.
    EXPECT_EQ(container.getCameraByName("front"), nullptr);
    EXPECT_EQ(container.getCameraIndex(&cameras[1]), ICameraContainer::NO_CAMERA);
}

TEST_F(CameraContainer, ACameraWithoutInputActivatesTheDefaultInput)
{
    container.addCamera(&cameras[0], ICameraContainer::NO_INPUT, nullptr);
    // Set before the switch, because it is the switch that activates an input.
    container.setDefaultInputIndex(2);
    container.switchCamera(&cameras[0]);
    EXPECT_EQ(activeInput(), 2);
    // A camera added without a name has a null name, not an empty one.
    EXPECT_EQ(container.getCameraName(0), nullptr);
}

TEST_F(CameraContainer, SwitchingToACameraNotInTheContainerIsRefused)
{
    addThree();
    container.switchCamera(&cameras[0]);
    cTestCamera stranger;
    // The switch is refused as a whole: the assertion is logged, and neither the active camera nor
    // the targets change.
    container.switchCamera(&stranger);
    EXPECT_TRUE(log.contains("ASSERT aCamera != nCamera"));
    EXPECT_EQ(container.getActiveCamera(), &cameras[0]);
    EXPECT_EQ(plain.camera, &cameras[0]);
}

TEST_F(CameraContainer, ARemovedTargetLeavesTheManagerAndTakesNoCamera)
{
    addThree();
    container.switchCamera(&cameras[0]);
    // Removing a target undoes both halves of a switch: its camera becomes null and its pair
    // leaves the manager. The pair of the shadow target stays.
    container.removeRenderTarget(&plain);
    EXPECT_EQ(plain.camera, nullptr);
    ASSERT_EQ(manager.pairs.size(), 1u);
    EXPECT_EQ(manager.pairs[0].target, &shadow);
    // A later switch must not reach the removed target again.
    container.switchCamera(&cameras[1]);
    EXPECT_EQ(plain.camera, nullptr);
}

TEST(CameraContainerPairs, TargetsAndManagerComingAfterTheFirstCameraArePairedAndTakenBackOnce)
{
    cCaptureLog log;
    cLocalKernel registry;
    cCameraContainer container;
    cPairManager manager;
    cRecordingRenderTarget early{0};
    cRecordingRenderTarget late{0};
    cTestCamera cameras[2];
    // The cameras here have no input, as this test sets up no input in the kernel.
    container.addCamera(&cameras[0], IInput::NONE, "first");
    container.switchCamera(&cameras[0]);
    // A camera is active, but there is no manager yet, so no pair can be made at this point.
    container.addRenderTarget(&early);
    // The manager comes last: the targets already there are culled for the active camera.
    container.setSpacePartitionManager(&manager);
    // Added while both camera and manager are there, so the pair is made at once, without another
    // switch.
    container.addRenderTarget(&late);
    ASSERT_EQ(manager.pairs.size(), 2u);
    EXPECT_EQ(manager.pairs[0].camera, &cameras[0]);
    container.addCamera(&cameras[1], IInput::NONE, "second");
    // Both pairs move to the second camera, so the removals below must name that one and not the
    // first.
    container.switchCamera(&cameras[1]);
    container.removeRenderTarget(&early);
    container.removeRenderTarget(&late);
    // Already removed: a second take-back would be counted in unknownRemovals.
    container.removeRenderTarget(&late);
    EXPECT_TRUE(manager.pairs.empty());
    EXPECT_EQ(manager.unknownRemovals, 0);
    // Before any switch no camera is active: nothing is paired, nothing taken back.
    cCameraContainer idle;
    cPairManager idleManager;
    idle.setSpacePartitionManager(&idleManager);
    // Adding a camera does not make it active, so the target added next gets no pair and its
    // removal has nothing to take back.
    idle.addCamera(&cameras[0], IInput::NONE, "first");
    idle.addRenderTarget(&early);
    idle.removeRenderTarget(&early);
    EXPECT_EQ(idleManager.unknownRemovals, 0);
}

} // namespace
