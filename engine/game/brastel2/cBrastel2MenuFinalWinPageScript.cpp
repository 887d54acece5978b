/*
 * Scrolls the credits and the victory text up the screen, one step per frame, while the page is
 * shown. init reads the start position and half height of both objects into one data block, and
 * step hands that block to scroll with the frame's time. onShow and onHide only switch the
 * scrolling flags, the menu backgrounds and a flag in the main menu's data. Positions, shown flags
 * and a running pause are kept over a hide, so the next show carries on from there.
 */
#include "engine/game/brastel2/cBrastel2MenuFinalWinPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"

#include <cstring>

namespace {

constexpr const char* BRASTEL2_MENU_FINAL_WIN_PAGE_PAGE_STRUCT = "cBrastel2MenuFinalWinPageScriptNativeStruct";

// The object's world position into the three floats and half its geometry's height.
void readPlace(IObject* object, float* position, float& halfHeight)
{
    const glm::vec4 at = worldPositionOf(object);
    position[0] = at.x;
    position[1] = at.y;
    position[2] = at.z;
    tSpriteSize size;
    readSpriteSize(object, size);
    // scroll takes y as the middle of the text, so half the height tells when its lower edge has
    // left the screen.
    halfHeight = static_cast<float>(size.height) * 0.5f;
}

} // namespace

// Describes each field of the data block in the order of the struct, so a field added there needs
// its entry here too.
cBrastel2MenuFinalWinPageScriptNativeStruct::cBrastel2MenuFinalWinPageScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_FINAL_WIN_PAGE_PAGE_STRUCT, sizeof(tBrastel2MenuFinalWinPageData))
{
    using T = tBrastel2MenuFinalWinPageData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, creditsObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, victoryObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, creditsPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, victoryPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, creditsHalfHeight, "float");
    NATIVE_STRUCT_MEMBER(T, victoryHalfHeight, "float");
    NATIVE_STRUCT_MEMBER(T, pauseTimer, "float");
    NATIVE_STRUCT_MEMBER(T, creditsScrollingEnabled, "uint8");
    NATIVE_STRUCT_MEMBER(T, victoryScrollingEnabled, "uint8");
    NATIVE_STRUCT_MEMBER(T, creditsShown, "uint8");
    NATIVE_STRUCT_MEMBER(T, victoryShown, "uint8");
    addTailPadding();
}

cBrastel2MenuFinalWinPageScript::tData* cBrastel2MenuFinalWinPageScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_FINAL_WIN_PAGE_PAGE_STRUCT);
}

IScriptEnvironment* cBrastel2MenuFinalWinPageScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_MENU_FINAL_WIN_PAGE_PAGE_STRUCT);
}

void cBrastel2MenuFinalWinPageScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->creditsObj = findLevelObject(stmp->level, "finalWin_credits");
    stmp->victoryObj = findLevelObject(stmp->level, "finalWin_victory");
    KV_ASSERT_AS(GAME, stmp->creditsObj != nullptr, "stmp->creditsObj != NULL");
    KV_ASSERT_AS(GAME, stmp->victoryObj != nullptr, "stmp->victoryObj != NULL");
    readPlace(stmp->creditsObj, stmp->creditsPos, stmp->creditsHalfHeight);
    readPlace(stmp->victoryObj, stmp->victoryPos, stmp->victoryHalfHeight);
}

void cBrastel2MenuFinalWinPageScript::scroll(tData* stmp, float dt)
{
    // With both texts off the method ends before the timer, so a pause doesn't run down while the
    // page is hidden.
    if (!stmp->creditsScrollingEnabled && !stmp->victoryScrollingEnabled)
        return;
    // One timer holds both texts. The frame that uses it up still moves nothing, and the small
    // negative rest is overwritten by the next pause.
    if (stmp->pauseTimer > 0.0f) {
        stmp->pauseTimer -= dt;
        return;
    }
    const float d = dt * SCROLL_SPEED;
    if (stmp->creditsScrollingEnabled) {
        float& y = stmp->creditsPos[1];
        y += d;
        // Once the whole text is above the screen it goes back below it. With a half height of 600
        // the limit is 1400, and taking off 1200 + 800 puts y near -600, where the text's top edge
        // is at 0. Subtracting instead of assigning keeps the overshoot, and the cleared flag lets
        // the next pass pause again.
        if (y > stmp->creditsHalfHeight + SCREEN_HEIGHT) {
            y -= stmp->creditsHalfHeight * 2.0f + SCREEN_HEIGHT;
            stmp->creditsShown = 0;
        }
        // The flag limits this to one pause per pass. Without it the timer would be set again
        // after each pause, as y stays above the line.
        if (y > PAUSE_LINE && !stmp->creditsShown) {
            stmp->creditsShown = 1;
            stmp->pauseTimer = PAUSE_SECONDS;
        }
        placeObject(stmp->creditsObj, stmp->creditsPos[0], y, stmp->creditsPos[2]);
    }
    if (stmp->victoryScrollingEnabled) {
        float& y = stmp->victoryPos[1];
        // A pause just started by the credits takes hold only in the next frame, so the victory
        // text still makes this frame's step.
        y += d;
        // No wrap here: the text stops for good once it is out of view, until onShow sets the flag
        // again.
        if (y > stmp->victoryHalfHeight + SCREEN_HEIGHT)
            stmp->victoryScrollingEnabled = 0;
        if (y > PAUSE_LINE && !stmp->victoryShown) {
            stmp->victoryShown = 1;
            stmp->pauseTimer = PAUSE_SECONDS;
        }
        placeObject(stmp->victoryObj, stmp->victoryPos[0], y, stmp->victoryPos[2]);
    }
}

void cBrastel2MenuFinalWinPageScript::step(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment))
        scroll(stmp, frameSeconds());
}

int cBrastel2MenuFinalWinPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    // Both calls share the code below, with show as the value to set; any other name is answered
    // with 0.
    const bool show = std::strcmp(name, "onShow") == 0;
    if (!show && std::strcmp(name, "onHide") != 0)
        return 0;
    stmp->creditsScrollingEnabled = show ? 1 : 0;
    stmp->victoryScrollingEnabled = show ? 1 : 0;
    // The backgrounds take the opposite state: hidden while the page is shown, back again on
    // onHide.
    for (const char* background : {"menu_background", "menu_background_sky"})
        showLevelObject(stmp->level, findLevelObject(stmp->level, background), !show);
    if (auto* mainMenu = cBrastel2MenuMainMenuPageScript::dataOf(menuItemEnvironment("main_menu")))
        mainMenu->finalWinActive = show ? 1 : 0;
    return 1;
}
