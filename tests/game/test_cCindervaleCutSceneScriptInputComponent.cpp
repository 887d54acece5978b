// The cut scene's key: any keyboard key writes 0, any joystick input 1, on the press only.

#include "engine/game/cindervale/cCindervaleCutSceneScriptInputComponent.h"

#include "engine/kernel/IInput.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace {

// Sends key events straight to the component, before and after it has a target, and reads what
// reaches the target.
TEST(CindervaleCutSceneScriptInputComponent, APressReachesTheTargetOnceItIsSet)
{
    cCaptureLog log;
    cCindervaleCutSceneScriptInputComponent keys;
    EXPECT_EQ(keys.getNumKeys(), 2);
    EXPECT_EQ(keys.getKeymapCode(0), IInput::KEY_ANY_KEYBOARD);
    EXPECT_EQ(keys.getKeymapCode(1), IInput::KEY_ANY_JOYSTICK);
    // No target is set yet, so this press has nowhere to write.
    keys.handleKeyevent(57, 1);
    int32_t target = -1;
    keys.setTarget(&target);
    keys.handleKeyevent(57, 2);
    keys.handleKeyevent(57, 4);
    EXPECT_EQ(target, -1) << "held and released keys write nothing";
    keys.handleKeyevent(57, 1);
    EXPECT_EQ(target, 0);
    target = -1;
    keys.handleKeyevent(IInput::KEY_JOY_BUTTON + 2, 1);
    EXPECT_EQ(target, 1);
    // Valid indices are 0 and 1; an index past them logs the assertion and yields 0.
    EXPECT_EQ(keys.getKeymapCode(2), 0);
    EXPECT_TRUE(log.contains("ASSERT index < nKeymap"));
}

} // namespace
