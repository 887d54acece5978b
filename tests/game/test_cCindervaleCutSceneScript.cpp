// The cut scene before a race on blocks the test fills: the cameras it cuts to and when, the
// trophy texts in turn, the fade plane's opacity, and a key press that ends it.

#include "scriptTestSupport.h"

#include "engine/base/cAnimCurve.h"
#include "engine/base/cCameraContainer.h"
#include "engine/game/cindervale/cCindervaleCutSceneScript.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cAnimatedCamera.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace cCindervaleCutSceneScriptTests {

// Runs the cut scene script against a block, HUD labels and cameras built by hand, so that the
// effect of a step can be read straight from them. The constructor makes the HUD environment, then
// three cameras in a container, then the script's block that points to both, and calls init only
// once the block is filled. The fixture's tests set running, call step and read the current
// camera, the two labels, the plane's alpha and the pause. Teardown starts with the script, as its
// block points to the rest.
class CindervaleCutScene : public cScriptTest {
protected:
    CindervaleCutScene()
    {
        kernel.factory(ClassID::ANIM_CURVE) = kernelFactory<cAnimCurve>;
        structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleCutSceneScriptNativeStruct, cCindervaleCutSceneScriptNativeStruct::NAME);
        hudEnvironment = hudScript.createEnvironment();
        hud = hudBlockOf(hudEnvironment);
        for (const char* name : {"pressanykey", "trophy_time"}) {
            tHudLabel label{};
            label.name = strdup(name);
            // Both labels start visible, so the zeros the first test reads before any step can
            // only come from init.
            label.visible = 1;
            labels.push_back(label);
        }
        // Taken only after both labels are in: a later push_back could move the vector's storage
        // and leave the HUD with a dangling pointer.
        hud->labels = labels.data();
        hud->nLabel = 2;
        for (int i = 0; i < 3; ++i) {
            auto* camera = new cAnimatedCamera();
            // Each cut lasts one second.
            camera->getCurve()->addControlPoint(cAnimCurve::LOC_X, 0.0f, 0.0f);
            camera->getCurve()->addControlPoint(cAnimCurve::LOC_X, 1.0f, 1.0f);
            cameras.push_back(camera);
            container.addCamera(camera, 255, ("cut" + std::to_string(i)).c_str());
        }
        environment = script.createEnvironment();
        block = cCindervaleCutSceneScript::blockOf(environment);
        block->hudEnvironment = hudEnvironment;
        block->cameraContainer = &container;
        block->pauseNode = &pause;
        block->nCamera = 3;
        block->cameraNames = static_cast<char**>(std::calloc(3, sizeof(char*)));
        // These must match the names the cameras were added to the container under, cut0 to cut2.
        for (int i = 0; i < 3; ++i)
            block->cameraNames[i] = duplicateString(("cut" + std::to_string(i)).c_str());
        std::strcpy(block->bronzeTrophyText, "bronze");
        std::strcpy(block->silverTrophyText, "silver");
        std::strcpy(block->goldTrophyText, "gold");
        script.init(environment);
        timer.delta = 0.1f;
    }
    ~CindervaleCutScene() override
    {
        script.kill(environment);
        script.deleteEnvironment(environment);
        // The container holds plain pointers, so the cameras leave it before they are deleted.
        for (ICamera* camera : cameras)
            container.removeCamera(camera);
        for (cAnimatedCamera* camera : cameras)
            delete camera;
        for (tHudLabel& label : labels) {
            std::free(label.name);
            // The text is null when no text is set, which free accepts; otherwise it has to be a
            // malloc-family allocation.
            std::free(label.text);
        }
        hudScript.deleteEnvironment(hudEnvironment);
    }
    tHudLabel& prompt() { return labels[0]; }
    tHudLabel& trophy() { return labels[1]; }
    std::string trophyText() { return trophy().text ? trophy().text : ""; }
    // Gives the index of the block's current camera, or -1 when it is none of the three.
    int playing()
    {
        for (int i = 0; i < 3; ++i)
            if (block->currCamera == cameras[i])
                return i;
        return -1;
    }
    // The playing camera runs to its end.
    void finishCut()
    {
        // Two seconds outrun the one-second curve, so a single resolve reaches the end. The usual
        // 0.1 s is put back for the script's next step. A cut must be playing, since playing() is
        // used as an index unchecked.
        timer.delta = 2.0f;
        cameras[playing()]->resolve();
        timer.delta = 0.1f;
    }

    cCindervaleHudScript hudScript;
    IScriptEnvironment* hudEnvironment = nullptr;
    cCindervaleHudScriptNativeStruct::tStruct* hud = nullptr;
    std::vector<tHudLabel> labels;
    cCameraContainer container;
    std::vector<cAnimatedCamera*> cameras;
    cCindervalePause pause;
    cCindervaleCutSceneScript script;
    IScriptEnvironment* environment = nullptr;
    cCindervaleCutSceneScript::tBlock* block = nullptr;
};

TEST_F(CindervaleCutScene, CutsFollowTheRandomStartAndTheTrophyTextsTakeTurns)
{
    EXPECT_EQ(prompt().visible, 0);
    EXPECT_EQ(trophy().visible, 0);
    kvSrand(7);
    const int start = kvRand() % 3;
    // Seeding again with 7 makes the script draw the same number as the line above, so the random
    // start is known here.
    kvSrand(7);
    block->running = 1;
    script.step(environment);
    EXPECT_STREQ(prompt().text, "Press Any Key");
    EXPECT_EQ(prompt().visible, 1);
    // The first cut is the camera after the one drawn: a draw of 2 wraps round to camera 0.
    EXPECT_EQ(playing(), (start + 1) % 3);
    EXPECT_EQ(trophyText(), "bronze");
    // Each cut fades in from the plane.
    EXPECT_FLOAT_EQ(cCindervaleCutSceneScript::planeAlpha(block), 1.0f);
    script.step(environment);
    // The alpha falls by 2 a second: 1 - 2 * 0.1 = 0.8, so a fade takes half a second.
    EXPECT_NEAR(cCindervaleCutSceneScript::planeAlpha(block), 0.8f, 1e-5f);
    EXPECT_EQ(playing(), (start + 1) % 3);

    // Bronze was shown with the first cut, so the turn goes on with silver and wraps back to
    // bronze on the third change.
    const char* texts[] = {"silver", "gold", "bronze"};
    for (int cut = 0; cut < 3; ++cut) {
        SCOPED_TRACE(cut);
        finishCut();
        script.step(environment);
        // With a start of 0 the first cut was camera 1, and the loop expects 2, 0 and then 1
        // again.
        EXPECT_EQ(playing(), (start + 2 + cut) % 3);
        EXPECT_EQ(trophyText(), texts[cut]);
    }
}

// The input system hands a map's any-keyboard entry the code of the key pressed (Return: 28),
// not the entry's place in the map.
TEST(CindervaleCutSceneInput, AnyKeysPressAndOnlyThePressMarksTheKey)
{
    int32_t keyPressed = 0;
    cCindervaleCutSceneScriptInputComponent input(&keyPressed);
    for (const uint16_t code : {uint16_t{28}, uint16_t{57}, uint16_t{200}, uint16_t{1}}) {
        keyPressed = 0;
        input.handleKeyevent(code, IInput::EVENT_PRESS);
        EXPECT_EQ(keyPressed, 1) << code;
        // Cleared after the press, so a 1 below could only come from the held or release event.
        keyPressed = 0;
        input.handleKeyevent(code, IInput::EVENT_HELD);
        input.handleKeyevent(code, IInput::EVENT_RELEASE);
        EXPECT_EQ(keyPressed, 0) << code;
    }
}

TEST_F(CindervaleCutScene, AKeyEndsItAndThePlaneFadesOut)
{
    // The race waits behind the pause while the cut scene plays; the key lets it go.
    pause.pauseRequested = 1;
    block->running = 1;
    script.step(environment);
    EXPECT_EQ(pause.pauseRequested, 1);
    // The key is set directly in the block, as the input component would do through its pointer.
    block->keyPressed = 1;
    script.step(environment);
    EXPECT_EQ(block->running, 0);
    // The script consumes the press as it ends the scene, so the same press is not seen twice.
    EXPECT_EQ(block->keyPressed, 0);
    EXPECT_EQ(pause.pauseRequested, 0);
    EXPECT_EQ(prompt().text, nullptr);
    EXPECT_EQ(trophy().text, nullptr);
    // The step that ends the scene only sets the plane opaque; the fade begins with the next one.
    EXPECT_FLOAT_EQ(cCindervaleCutSceneScript::planeAlpha(block), 1.0f);
    // The first step of the fade-out takes a fixed 0.01 s.
    script.step(environment);
    // 1 - 2 * 0.01 = 0.98: the 0.1 s of the timer would have given 0.8.
    EXPECT_NEAR(cCindervaleCutSceneScript::planeAlpha(block), 0.98f, 1e-5f);
    EXPECT_EQ(prompt().visible, 0);
    // At 0.2 a step, five steps use up the 0.98; the others show that the alpha stops at 0 and
    // does not go negative.
    for (int i = 0; i < 10; ++i)
        script.step(environment);
    EXPECT_FLOAT_EQ(cCindervaleCutSceneScript::planeAlpha(block), 0.0f);
    EXPECT_EQ(block->lastRunning, 0);
}

TEST_F(CindervaleCutScene, WithoutCamerasThePlaneShowsAndFadesAtOnce)
{
    // The count is zeroed after init, so the first running step finds no camera to cut to and must
    // end the scene and release the pause by itself.
    block->nCamera = 0;
    pause.pauseRequested = 1;
    block->running = 1;
    script.step(environment);
    EXPECT_EQ(block->running, 0);
    EXPECT_EQ(pause.pauseRequested, 0);
    EXPECT_FLOAT_EQ(cCindervaleCutSceneScript::planeAlpha(block), 1.0f);
    EXPECT_EQ(prompt().text, nullptr);
    // Puts the count back in line with the three allocated names before the destructor runs kill
    // and deleteEnvironment on this block.
    block->nCamera = 3;
}

} // namespace cCindervaleCutSceneScriptTests
