// The racing game's curve editor in a real engine: made for a race when the options ask for it,
// keys "1", "2" and "3", saving with S through the input system, and gone with the race.

#include "cindervaleTestSupport.h"

#include "engine/base/cCameraContainer.h"
#include "engine/base/cAnimCurveEditor.h"
#include "engine/kernel/IInput.h"
#include "engine/render/cCameraBase.h"
#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cindervaleCurveEditorTests {

// Each test builds its own engine through start(), which must run before the other helpers because
// they go through engine and game. The game pointer is borrowed: it must not be used once
// engine->game is reset.
class CindervaleCurveEditor : public ::testing::Test {
protected:
    void start(const std::string& extraOptions)
    {
        engine = std::make_unique<cCindervaleEngine>(extraOptions);
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        game = engine->start();
        // Runs one frame at a time, at most 200, and stops as soon as a race is logged. The wait
        // accepts the start of the line for any level, so a wrong level ends it early and fails
        // the check below with the whole log.
        for (int i = 0; i < 200 && !engine->log.contains("Race on <"); ++i)
            engine->run(1);
        ASSERT_TRUE(engine->log.contains("Race on <levels/oval_01.kvl> assembled")) << engine->log.all();
    }
    // Two frames follow the press and two the release, so the key is up again before the next tap
    // and tapping the same key twice gives two presses.
    void tap(SDL_Scancode key)
    {
        sdlEvents::pushKey(window(), key, true);
        engine->run(2);
        sdlEvents::pushKey(window(), key, false);
        engine->run(2);
    }

    // Null while the window data or its render data is not there.
    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = engine->perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }
    cCameraContainer* container() { return dynamic_cast<cCameraContainer*>(game->cameraContainer); }

    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
};

TEST_F(CindervaleCurveEditor, NotMadeUnlessTheOptionsAskForIt)
{
    start("");
    EXPECT_EQ(game->animCurveEditor, nullptr);
    EXPECT_EQ(game->animCurveEditorCamera, nullptr);
}

TEST_F(CindervaleCurveEditor, KeysHandInputToTheEditorWhoseTwoSavesAreAnims0And1)
{
    start("animCurveEditorEnabled = 1");
    auto* editor = dynamic_cast<cAnimCurveEditor*>(game->animCurveEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(game->animCurveEditorCamera, nullptr);
    // The name may sit at any index, and std::string makes the comparison one of text, not of
    // pointers.
    bool named = false;
    for (uint8_t i = 0; i < game->cameraContainer->getNumCameras(); ++i)
        named |= std::string(game->cameraContainer->getCameraName(i)) == "animCurveEditorCamera";
    EXPECT_TRUE(named);
    std::filesystem::create_directories(engine->folder.path + "/anims");

    // The focus comes before the first key, as the race stands still while its window is inactive.
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    // Switching the camera hands the input to the camera's own keys: "1" after "2".
    tap(SDL_SCANCODE_2);
    EXPECT_EQ(container()->getActiveCamera(), game->animCurveEditorCamera);
    tap(SDL_SCANCODE_1);
    tap(SDL_SCANCODE_S);
    tap(SDL_SCANCODE_S);
    // The first S writes 0.crv and the second 1.crv. With no 2.crv, each tap saved once although
    // the key stayed down for two frames.
    EXPECT_TRUE(std::filesystem::exists(engine->folder.path + "/anims/0.crv"));
    EXPECT_TRUE(std::filesystem::exists(engine->folder.path + "/anims/1.crv"));
    EXPECT_FALSE(std::filesystem::exists(engine->folder.path + "/anims/2.crv"));
    EXPECT_STREQ(editor->getStatusText(), "Anim saved to <anims/1.crv>!");
    tap(SDL_SCANCODE_W);
    EXPECT_EQ(editor->getEditMode(), cAnimCurveEditor::MODE_ROTATE);

    tap(SDL_SCANCODE_3);
    EXPECT_EQ(container()->getActiveCamera(), static_cast<ICamera*>(game->freeCamera));

    // Only the game is destroyed here; the engine stays alive to list the class ids of objects
    // left behind. From here on game and editor dangle.
    engine->game.reset();
    const std::vector<int> left = engine->objectsLeftByGame();
    EXPECT_TRUE(left.empty()) << "class ids " << ::testing::PrintToString(left);
}

} // namespace cindervaleCurveEditorTests
