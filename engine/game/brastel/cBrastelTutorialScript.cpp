/*
 * Walks the player through a numbered lesson on the playing field, where each step may open a part
 * of the field, move the player, draw a blinking line to follow and pause the game behind a
 * message. init fills the object slots, builds the line and the black covers and opens step 0.
 * From then on step reads the dialog's input, and closeDialog leaves the number of the following
 * step in nextTutorial, which step picks up and passes to showTutorial. Input changes hands with
 * the pause: the dialog's component is active while a message waits, the player's component once
 * it is closed. kill detaches and frees what init built.
 */
#include "engine/game/brastel/cBrastelTutorialScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/ITexture.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cPlaneObject.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelGameWindowInputComponent.h"
#include "engine/game/brastel/cBrastelHudScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFieldRules.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {


// Registration, createEnvironment and dataOf all use this one name, so a block is found under the
// same name it was made with.
constexpr const char* BRASTEL_TUTORIAL_STRUCT_NAME = "cBrastelTutorialScriptNativeStruct";
constexpr const char* GROUP_NAME = "tutorial";
// Message places, the skipped step 2 included.
constexpr int NUM_MESSAGE_OBJECT_NAMES = tBrastelTutorialScriptData::NUM_TUTORIALS;
constexpr float FIELD_HEIGHT = 768.0f;
constexpr float HUD_WIDTH = 1024.0f;
constexpr float HUD_HEIGHT = 768.0f;
constexpr float PLAYER_Z = 60.0f;
constexpr float OK_Z = 8.0f;
constexpr float PATH_Z = 86.0f;
constexpr float PLANE_Z = 65.0f;
constexpr float BLINK_CYCLE = 2.0f;
constexpr int32_t PLAYER_CAPTURED_RESET = 2;

void brastelTutorialPlayCue(const char* cue)
{
    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

// The callback is handed to the scheduler instead of being called on the spot; without a scheduler
// it is dropped.
void queueCallback(void (*callback)())
{
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, callback, false);
}

tBrastelGameScriptData* brastelTutorialGameOf(tBrastelTutorialScriptData* stmp)
{
    return cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
}

// Goes from the tutorial block to the game block and from there to the player block. The result is
// null when there is no game block, so callers test it before use.
tBrastelPlayerControlScriptData* brastelTutorialPlayerOf(tBrastelTutorialScriptData* stmp)
{
    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    return game ? cBrastelPlayerControlScript::dataOf(game->playerControlScriptEnvironment) : nullptr;
}

glm::vec4 point(float x, float y)
{
    return glm::vec4(x, y, 0.0f, 0.0f);
}

} // namespace

// Describes the block's members by name and type to the script system. The plain buttons array is
// two shorter than the highlighted one, because the mouse and keyboard choices have a highlighted
// picture and no plain one; code that indexes buttons has to check against NUM_BUTTON_TYPES - 2.
cBrastelTutorialScriptNativeStruct::cBrastelTutorialScriptNativeStruct() : NativeStruct(BRASTEL_TUTORIAL_STRUCT_NAME, sizeof(tBrastelTutorialScriptData))
{
    using T = tBrastelTutorialScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, blinkingPathTimer, "float");
    NATIVE_STRUCT_MEMBER(T, blinkingPathNearData, "cNearData*");
    NATIVE_STRUCT_MEMBER(T, blinkingPathLineGeometry, "ILineGeometry*");
    NATIVE_STRUCT_MEMBER(T, blinkingPathLineObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, messageObjects, "IObject*[NUM_TUTORIALS]");
    NATIVE_STRUCT_MEMBER(T, blackPlanes, "IPlane*[3]");
    NATIVE_STRUCT_MEMBER(T, buttons, "IObject*[NUM_BUTTON_TYPES - 2]");
    NATIVE_STRUCT_MEMBER(T, highlightedButtons, "IObject*[NUM_BUTTON_TYPES]");
    NATIVE_STRUCT_MEMBER(T, buttonBoundingBoxes, "float[NUM_BUTTON_TYPES][4]");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "IInputComponent*");
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor*");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, currentTutorial, "uint8");
    NATIVE_STRUCT_MEMBER(T, nextTutorial, "uint8");
    NATIVE_STRUCT_MEMBER(T, waterAndSwampShowed, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeButtonIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, selectedButtonIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "uint8[2]");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyReturn, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, lastMousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, lastMousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    addTailPadding();
}

cBrastelTutorialScript::tData* cBrastelTutorialScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelTutorialScriptData>(environment, BRASTEL_TUTORIAL_STRUCT_NAME);
}

IScriptEnvironment* cBrastelTutorialScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_TUTORIAL_STRUCT_NAME);
}

// Accepts a null object, so callers can pass message and button slots that were never filled.
void cBrastelTutorialScript::showLevelObject(tBrastelTutorialScriptData* stmp, IObject* object, bool show)
{
    if (!stmp->level || !object)
        return;
    if (show)
        stmp->level->showObject(object);
    else
        stmp->level->hideObject(object);
}

// Hides every named object of the group and files it by name, either in its button slot or in the
// next message place. Messages take places in the order the group lists them, not in the order of
// MESSAGE_NAMES, so the order in the level decides which step shows which message.
void cBrastelTutorialScript::sortGroupObjects(tBrastelTutorialScriptData* stmp)
{
    ILevel* hud = stmp->level;
    // 0xFF stands for "no such group" here, and all slots are then left as they were.
    const uint8_t group = hud ? hud->getGroupIndex(GROUP_NAME) : 0xFF;
    if (group == 0xFF)
        return;
    const struct {
        const char* name;
        IObject** slot;
    } namedButtons[] = {
        {"tutorial.yes", &stmp->buttons[BUTTON_YES]},
        {"tutorial.no", &stmp->buttons[BUTTON_NO]},
        {"tutorial.yesHighlighted", &stmp->highlightedButtons[BUTTON_YES]},
        {"tutorial.noHighlighted", &stmp->highlightedButtons[BUTTON_NO]},
        {"tutorial.mouseHighlighted", &stmp->highlightedButtons[BUTTON_MOUSE]},
        {"tutorial.keyboardHighlighted", &stmp->highlightedButtons[BUTTON_KEYBOARD]},
    };
    int messageObjectIndex = 0;
    for (uint32_t i = 0; i < hud->getNObjectsInGroup(group); ++i) {
        IObject* object = hud->getObjectFromGroup(group, i);
        const char* name = object ? object->getObjectName() : nullptr;
        if (!name)
            continue;
        hud->hideObject(object);
        // A level names its objects "instance(template)": the buttons are known by the part
        // before the bracket, as the messages are.
        const char* openingParenthesis = std::strchr(name, '(');
        // Both the length and the characters must match. "tutorial.yes(button)" is compared over
        // 12 characters and finds the Yes slot, while "tutorial.yesHighlighted(button)" has a
        // longer front part and cannot be taken for it.
        const size_t length = openingParenthesis ? static_cast<size_t>(openingParenthesis - name) : std::strlen(name);
        bool isButton = false;
        for (const auto& button : namedButtons)
            if (std::strlen(button.name) == length && std::strncmp(name, button.name, length) == 0) {
                *button.slot = object;
                isButton = true;
            }
        if (isButton)
            continue;
        // A button is accepted without a bracket, but any other object needs one and is passed
        // over after the assertion.
        if (!KV_ASSERT_AS(GAME, openingParenthesis != nullptr, "openingParenthesis != NULL"))
            continue;
        bool isMessage = false;
        for (const char* message : MESSAGE_NAMES)
            if (message && std::strlen(message) == length && std::strncmp(name, message, length) == 0)
                isMessage = true;
        if (!isMessage)
            continue;
        // Step 2 shows no message, so its place is jumped: the first two messages go to 0 and 1,
        // the third to 3. The jump counts in the index, so a full set is one message fewer than
        // NUM_MESSAGE_OBJECT_NAMES.
        if (messageObjectIndex == 2)
            ++messageObjectIndex;
        // Places beyond the last step stay unfilled; the count check below reports the surplus.
        if (messageObjectIndex < NUM_MESSAGE_OBJECT_NAMES)
            stmp->messageObjects[messageObjectIndex] = object;
        ++messageObjectIndex;
    }
    KV_ASSERT_AS(GAME, messageObjectIndex == NUM_MESSAGE_OBJECT_NAMES, "messageObjectIndex == NUM_MESSAGE_OBJECT_NAMES");
}

// Sets the mask's alpha to captured for every pixel inside the polygon and adds each to the castle
// or level counter according to the alpha it had before. There is no test for a pixel already
// captured, so the areas passed in should not overlap ones painted earlier, or the counters rise
// twice for the same ground.
void cBrastelTutorialScript::paintConquered(tBrastelGameScriptData* game, const glm::vec4* points, uint32_t n)
{
    if (!game || !points || n == 0)
        return;
    // The bounding box limits the scan, so the polygon test runs on nearby pixels instead of the
    // whole mask.
    glm::vec4 minimum = points[0], maximum = points[0];
    for (uint32_t i = 1; i < n; ++i) {
        minimum = glm::min(minimum, points[i]);
        maximum = glm::max(maximum, points[i]);
    }
    ITexture* mask = game->backgroundTexture;
    uint8_t* pixels = mask ? mask->getData(0, 0) : nullptr;
    if (!pixels)
        return;
    const uint32_t width = mask->getWidth(), height = mask->getHeight();
    const int x0 = std::max(0, static_cast<int>(minimum.x)), x1 = static_cast<int>(maximum.x);
    const int y0 = std::max(0, static_cast<int>(minimum.y)), y1 = static_cast<int>(maximum.y);
    // The bound at FIELD_HEIGHT keeps the unsigned subtraction for the row from wrapping around
    // when a polygon reaches above the field.
    for (int y = y0; y < y1 && y <= static_cast<int>(FIELD_HEIGHT); ++y) {
        // Field y grows upwards while mask rows count from the top, so y = 438 lands in row 330. y
        // = 0 gives row 768, which the height test below rejects when the mask has 768 rows.
        const uint32_t row = static_cast<uint32_t>(FIELD_HEIGHT) - static_cast<uint32_t>(y);
        for (int x = x0; x < x1; ++x) {
            if (static_cast<uint32_t>(x) >= width || row >= height ||
                !pointInPolygon(glm::vec4(x, y, 0.0f, 0.0f), points, n, true))
                continue;
            // Pixels are four bytes with alpha last. In a mask 1024 wide, x = 100 in row 330 is
            // byte (330 * 1024 + 100) * 4 + 3 = 1352083.
            uint8_t& alpha = pixels[(row * width + static_cast<uint32_t>(x)) * 4 + 3];
            // The old alpha has to be read before it is overwritten below, since it decides which
            // counter grows.
            if (alpha == castleField::CASTLE_ALPHA)
                ++game->nCapturedCastlePixels;
            else
                ++game->nCapturedLevelPixels;
            alpha = castleField::CAPTURED_ALPHA;
        }
    }
    castleField::markChanged(mask);
}

// Makes the polygon the capture area's new edge and redraws the outline. The first point is
// repeated at the end here, so four corners become five points and callers pass the corners
// without closing them.
void cBrastelTutorialScript::openField(tBrastelTutorialScriptData* stmp, const glm::vec4* points, uint32_t n)
{
    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    if (!game || !game->captureArea || n == 0)
        return;
    std::vector<glm::vec4> closed(points, points + n);
    closed.push_back(points[0]);
    game->captureArea->setLevelEdge(closed.data(), static_cast<uint32_t>(closed.size()));
    castleField::redrawFieldOutline(game);
}

// The field the capture area has now, painted conquered before the next one opens.
static void paintCurrentField(tBrastelGameScriptData* game)
{
    // Has to run before openField, which replaces the edge points read here; afterwards the old
    // field could no longer be painted.
    if (game && game->captureArea)
        cBrastelTutorialScript::paintConquered(game, game->captureArea->getLevelEdgePoints(),
                                               game->captureArea->getNumLevelEdgePoints());
}

// The stored position and the drawn object are moved together, because the later steps compute
// from posX and posY while the screen shows the object.
void cBrastelTutorialScript::startPlayerAt(tBrastelTutorialScriptData* stmp, float x, float y)
{
    tBrastelPlayerControlScriptData* player = brastelTutorialPlayerOf(stmp);
    if (!player)
        return;
    player->posX = x;
    player->posY = y;
    placeObject(player->object, x, y, PLAYER_Z);
    player->playerCapturedState = PLAYER_CAPTURED_RESET;
}

// Replaces the whole line: n points give n - 1 segments. With n = 0 the loop does not run, so a
// null points pointer is fine and the call simply clears the path.
void cBrastelTutorialScript::setBlinkingPath(tBrastelTutorialScriptData* stmp, const glm::vec4* points, uint32_t n)
{
    ILineGeometry* lines = stmp->blinkingPathLineGeometry;
    if (!lines)
        return;
    lines->clearLines();
    for (uint32_t i = 1; i < n; ++i)
        lines->addLine(points[i - 1], points[i]);
}

// Prepares the field, the player and the path for a step and writes the place of the OK button to
// ok. The step must be below NUM_TUTORIALS, which showTutorial checks before calling. Without a
// game block ok keeps the caller's values.
void cBrastelTutorialScript::setUpStep(tBrastelTutorialScriptData* stmp, uint8_t step, float ok[2])
{
    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    tBrastelPlayerControlScriptData* player = brastelTutorialPlayerOf(stmp);
    if (!game)
        return;
    const float minX = game->gameAreaMin[0], minY = game->gameAreaMin[1];
    const float maxX = game->gameAreaMax[0], maxY = game->gameAreaMax[1];
    const float px = player ? player->posX : 0.0f, py = player ? player->posY : 0.0f;
    // Indexed by step. The zero rows belong to steps that do not read them: 0 and 21 have other
    // buttons, 2 and 6 open no dialog, and 1 and 7 work out their place from the player's position
    // below.
    static constexpr float OK_POSITIONS[tBrastelTutorialScriptData::NUM_TUTORIALS][2] = {
        {0, 0},     {0, 0},     {0, 0},     {320, 375}, {310, 411}, {305, 384}, {0, 0},     {0, 0},
        {362, 396}, {400, 408}, {358, 332}, {378, 328}, {287, 218}, {296, 171}, {566, 356}, {440, 362},
        {610, 335}, {427, 168}, {482, 203}, {512, 324}, {495, 153}, {0, 0},
    };
    ok[0] = OK_POSITIONS[step][0];
    ok[1] = OK_POSITIONS[step][1];
    IObject* waterAndSwamp = stmp->messageObjects[6];
    switch (step) {
    // Opens the left part of the field, leaving out the 330 wide band on the right and the bands
    // above and below, which belong to later steps or are already painted. The player starts on
    // its left edge.
    case 0: {
        const glm::vec4 field[] = {point(minX, maxY - 151), point(maxX - 330, maxY - 151), point(maxX - 330, minY + 150),
                                   point(minX, minY + 150)};
        openField(stmp, field, 4);
        startPlayerAt(stmp, minX, 438.0f);
        stmp->waterAndSwampShowed = 0;
        break;
    }
    case 1:
        // The button stands at a fixed offset from the player. With the player at y = 438, where
        // step 0 put it, the button's y is 438 - 117 = 321.
        ok[0] = 282.0f + px;
        ok[1] = -117.0f + py;
        if (IObject* message = stmp->messageObjects[1]) {
            // The message's place in the level is taken as an offset from the player and
            // overwritten with the sum, so showing the step a second time would add the player's
            // position again.
            const glm::vec4 at = worldPositionOf(message);
            placeObject(message, at.x + px, at.y + py, at.z);
        }
        break;
    // The water note is shown outside the step sequence and may still be up when these steps open
    // their own message, so it is taken down first.
    case 3:
    case 10: showLevelObject(stmp, waterAndSwamp, false); break;
    // The mouse route arrives at step 4 and the keyboard route at step 5, and both get the same
    // path: from the player's start at the left edge to x = 130, then down towards the lower edge.
    case 4:
    case 5: {
        const glm::vec4 path[] = {point(minX, 438), point(130, 438), point(130, minY + 151)};
        setBlinkingPath(stmp, path, 3);
        break;
    }
    case 7:
        showLevelObject(stmp, waterAndSwamp, false);
        setBlinkingPath(stmp, nullptr, 0);
        // The cap keeps the button from going too far right: a player at x = 600 would put it at
        // 837, so it stays at 820. The message below is capped at 825 in the same way.
        ok[0] = std::min(237.0f + px, 820.0f);
        ok[1] = -29.0f + py;
        if (IObject* message = stmp->messageObjects[7]) {
            const glm::vec4 at = worldPositionOf(message);
            placeObject(message, std::min(at.x + px, 825.0f), at.y + py, at.z);
        }
        break;
    // Moves the lesson to the lower band. The strip from x = 500 to 520 is painted as conquered
    // ground, and the new outline runs around it instead of across it, so the strip is an inlet in
    // the field's edge. The old field is painted first, while the capture area still holds it.
    case 11: {
        setObjectHidden(stmp->blackPlanes[0] ? stmp->blackPlanes[0]->getObject() : nullptr, true);
        paintCurrentField(game);
        const glm::vec4 strip[] = {point(520, minY), point(520, 278), point(500, 278), point(500, minY), point(520, minY)};
        paintConquered(game, strip, 5);
        const glm::vec4 field[] = {point(minX, minY + 151), point(maxX - 330, minY + 151), point(maxX - 330, minY),
                                   point(520, minY),        point(520, 278),               point(500, 278),
                                   point(500, minY),        point(minX, minY)};
        openField(stmp, field, 8);
        startPlayerAt(stmp, 480.0f, minY + 151);
        queueCallback(cBrastel::popTutorialDragon);
        break;
    }
    case 12: {
        // Leads from the player's start on the upper edge to the strip's left side at x = 500, so
        // both ends of the line touch the field's edge.
        const glm::vec4 path[] = {point(480, minY + 151), point(480, 218), point(500, 218)};
        setBlinkingPath(stmp, path, 3);
        break;
    }
    case 13:
    case 18: setBlinkingPath(stmp, nullptr, 0); break;
    // Moves on to the right band above its lower corner; the corner stays covered by the third
    // plane until step 17. The player starts on the edge shared with the first field.
    case 14: {
        setObjectHidden(stmp->blackPlanes[1] ? stmp->blackPlanes[1]->getObject() : nullptr, true);
        paintCurrentField(game);
        const glm::vec4 field[] = {point(maxX - 330, maxY - 150), point(maxX, maxY - 150), point(maxX, minY + 151),
                                   point(maxX - 330, minY + 151)};
        openField(stmp, field, 4);
        startPlayerAt(stmp, maxX - 330, 438.0f);
        queueCallback(cBrastel::popTutorialTurret);
        break;
    }
    case 15: {
        // Goes out from the left edge to x = 730 and comes back 20 units lower, from y = 438 to
        // 418, ending on the same edge it left.
        const glm::vec4 path[] = {point(maxX - 330, 438), point(730, 438), point(730, 418), point(maxX - 330, 418)};
        setBlinkingPath(stmp, path, 4);
        break;
    }
    case 16:
        // Brings the player back from a hit: the death animation is hidden and rewound, the normal
        // object shown and the collision flag cleared, so that none of it carries over into the
        // next steps.
        if (player) {
            setObjectHidden(player->deathAnimationObject, true);
            setObjectHidden(player->object, false);
            player->collidedWithEnemy = 0;
            player->deathAnimationTimer = 0.0f;
            player->activeDeathAnimationFrameId = 0;
        }
        setBlinkingPath(stmp, nullptr, 0);
        break;
    // Opens the last part, the lower right corner. The player starts on its upper edge, and the
    // path goes down to y = 218, 40 units across and back up to that same edge.
    case 17: {
        setObjectHidden(stmp->blackPlanes[2] ? stmp->blackPlanes[2]->getObject() : nullptr, true);
        paintCurrentField(game);
        const glm::vec4 field[] = {point(maxX - 330, minY + 151), point(maxX, minY + 151), point(maxX, minY),
                                   point(maxX - 330, minY)};
        openField(stmp, field, 4);
        startPlayerAt(stmp, 700.0f, minY + 151);
        const glm::vec4 path[] = {point(700, minY + 151), point(700, 218), point(740, 218), point(740, minY + 151)};
        setBlinkingPath(stmp, path, 4);
        game->powerupPopTime = 0.0f;
        break;
    }
    case 20: game->levelMaskFlashTime = 0.0f; break;
    default: break;
    }
}

// Measures the highlighted pictures, because every button type has one. It has to run again
// whenever a button is moved, or the mouse would be tested against the old place.
void cBrastelTutorialScript::computeButtonBoundingBoxes(tBrastelTutorialScriptData* stmp)
{
    for (int i = 0; i < tBrastelTutorialScriptData::NUM_BUTTON_TYPES; ++i)
        worldBoundingBox(stmp->highlightedButtons[i], stmp->buttonBoundingBoxes[i]);
}

// Makes a step current, prepares it and, for steps with a dialog, pauses the game and turns input
// over to the dialog. A number outside the step range is ignored.
void cBrastelTutorialScript::showTutorial(tBrastelTutorialScriptData* stmp, uint8_t step)
{
    if (step >= tBrastelTutorialScriptData::NUM_TUTORIALS)
        return;
    stmp->currentTutorial = step;
    // Cleared before anything else happens, or step would open the same tutorial again on the next
    // frame.
    stmp->nextTutorial = NO_TUTORIAL;
    float ok[2] = {0.0f, 0.0f};
    setUpStep(stmp, step, ok);
    // These two steps open no dialog: the game is not paused and the player keeps control. During
    // step 2 the player is walking the path that step 1 asked for.
    if (step == 2 || step == 6)
        return;

    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    if (game)
        game->paused = 1;
    if (stmp->cursor)
        stmp->cursor->setVisible(1);
    if (const tBrastelPlayerControlScriptData* player = brastelTutorialPlayerOf(stmp)) {
        // The dialog takes over the player's mouse position as both the current and the last one.
        // Otherwise the first frame would look like a mouse movement and could drop the button
        // selected below.
        stmp->mousePosX = stmp->lastMousePosX = player->mouseX;
        stmp->mousePosY = stmp->lastMousePosY = player->mouseY;
    }
    if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveInputComponent(0, stmp->inputComponentIndex);
    // closeDialog hides the buttons without resetting the selection. Without this line,
    // selectButton would find OK already selected in the next dialog and return before showing it.
    stmp->activeButtonIndex = stmp->selectedButtonIndex = NO_BUTTON;
    showLevelObject(stmp, stmp->messageObjects[step], true);

    if (step == 21) {
        showLevelObject(stmp, stmp->buttons[BUTTON_NO], true);
        showLevelObject(stmp, stmp->highlightedButtons[BUTTON_YES], true);
        stmp->activeButtonIndex = stmp->selectedButtonIndex = BUTTON_YES;
        brastelTutorialPlayCue("menu_move");
    } else if (step == 0) {
        showLevelObject(stmp, stmp->highlightedButtons[BUTTON_KEYBOARD], true);
        stmp->activeButtonIndex = stmp->selectedButtonIndex = BUTTON_KEYBOARD;
        brastelTutorialPlayCue("menu_move");
    } else {
        // The plain and the highlighted picture share one place, so selecting swaps them without a
        // visible shift.
        placeObject(stmp->buttons[BUTTON_OK], ok[0], ok[1], OK_Z);
        placeObject(stmp->highlightedButtons[BUTTON_OK], ok[0], ok[1], OK_Z);
        selectButton(stmp, BUTTON_OK);
    }
    // Comes after the OK button has been placed, since the boxes are taken from where the pictures
    // stand now.
    computeButtonBoundingBoxes(stmp);
}

// Puts the plain picture back in place of the highlighted one; the mouse and keyboard choices have
// no plain picture and simply disappear. activeButtonIndex is left alone, so after the mouse
// leaves a button, Return still confirms the last one chosen.
void cBrastelTutorialScript::unselectLastActiveButton(tBrastelTutorialScriptData* stmp)
{
    KV_ASSERT_AS(GAME, stmp->selectedButtonIndex == stmp->activeButtonIndex,
                 "stmp->selectedButtonIndex == stmp->activeButtonIndex");
    const uint8_t button = stmp->selectedButtonIndex;
    if (button < tBrastelTutorialScriptData::NUM_BUTTON_TYPES) {
        showLevelObject(stmp, stmp->highlightedButtons[button], false);
        if (button < tBrastelTutorialScriptData::NUM_BUTTON_TYPES - 2)
            showLevelObject(stmp, stmp->buttons[button], true);
    }
    stmp->selectedButtonIndex = NO_BUTTON;
}

// Does nothing for the button already selected, which keeps the cue from playing again on every
// mouse movement over it.
void cBrastelTutorialScript::selectButton(tBrastelTutorialScriptData* stmp, uint8_t button)
{
    if (button == stmp->selectedButtonIndex || button >= tBrastelTutorialScriptData::NUM_BUTTON_TYPES)
        return;
    if (stmp->selectedButtonIndex != NO_BUTTON)
        unselectLastActiveButton(stmp);
    stmp->activeButtonIndex = stmp->selectedButtonIndex = button;
    if (button < tBrastelTutorialScriptData::NUM_BUTTON_TYPES - 2)
        showLevelObject(stmp, stmp->buttons[button], false);
    showLevelObject(stmp, stmp->highlightedButtons[button], true);
    brastelTutorialPlayCue("menu_move");
}

uint8_t cBrastelTutorialScript::findButtonUnderMouse(tBrastelTutorialScriptData* stmp)
{
    // The boxes are in layout units of 1024 by 768, so the mouse pixel is converted before the
    // comparison.
    const glm::vec2 at = layoutPointAtPixel(stmp->view, stmp->mousePosX, stmp->mousePosY, HUD_WIDTH, HUD_HEIGHT);
    const float x = at.x, y = at.y;
    // Tests just the buttons that the current step shows. The range loop relies on Yes and No, and
    // likewise mouse and keyboard, being neighbours in the button numbering.
    uint8_t first = BUTTON_OK, last = BUTTON_OK;
    if (stmp->currentTutorial == 21) {
        first = BUTTON_YES;
        last = BUTTON_NO;
    } else if (stmp->currentTutorial == 0) {
        first = BUTTON_MOUSE;
        last = BUTTON_KEYBOARD;
    } else if (stmp->currentTutorial == 6) {
        return NO_BUTTON;
    }
    for (uint8_t i = first; i <= last; ++i) {
        const float* box = stmp->buttonBoundingBoxes[i];
        if (x >= box[0] && y >= box[1] && x <= box[2] && y <= box[3])
            return i;
    }
    return NO_BUTTON;
}

void cBrastelTutorialScript::onMouseMove(tBrastelTutorialScriptData* stmp)
{
    // Recorded first, so that one movement is handled once and not again on the next frame.
    stmp->lastMousePosX = stmp->mousePosX;
    stmp->lastMousePosY = stmp->mousePosY;
    const uint8_t button = findButtonUnderMouse(stmp);
    if (button != NO_BUTTON)
        selectButton(stmp, button);
    else if (stmp->selectedButtonIndex != NO_BUTTON)
        unselectLastActiveButton(stmp);
}

void cBrastelTutorialScript::onClick(tBrastelTutorialScriptData* stmp)
{
    const uint8_t button = findButtonUnderMouse(stmp);
    if (button == NO_BUTTON)
        return;
    stmp->activeButtonIndex = button;
    // A click on a button becomes a Return press, which handleDialogKeys picks up later in the
    // same frame. Mouse and keyboard thus close a dialog through the same code.
    stmp->keyReturn = 1.0f;
}

void cBrastelTutorialScript::handleDialogKeys(tBrastelTutorialScriptData* stmp)
{
    // The choices come in pairs, so any arrow switches to the other one; with OK active the arrows
    // change nothing.
    if (stmp->keyLeft != 0.0f || stmp->keyUp != 0.0f || stmp->keyRight != 0.0f || stmp->keyDown != 0.0f) {
        uint8_t next = BUTTON_OK;
        switch (stmp->activeButtonIndex) {
        case BUTTON_YES: next = BUTTON_NO; break;
        case BUTTON_NO: next = BUTTON_YES; break;
        case BUTTON_MOUSE: next = BUTTON_KEYBOARD; break;
        case BUTTON_KEYBOARD: next = BUTTON_MOUSE; break;
        default: break;
        }
        if (stmp->activeButtonIndex != BUTTON_OK)
            selectButton(stmp, next);
        // The values are zeroed once used, so that a press is not acted on again in the following
        // frame.
        stmp->keyLeft = stmp->keyUp = stmp->keyRight = stmp->keyDown = 0.0f;
    }
    if (stmp->keyReturn != 0.0f) {
        stmp->keyReturn = 0.0f;
        closeDialog(stmp);
        brastelTutorialPlayCue("menu_select");
    }
}

// Hides the dialog, chooses what follows and gives the game and the input back to the player. The
// next step is not opened here but left in nextTutorial, which step checks later in the same
// frame.
void cBrastelTutorialScript::closeDialog(tBrastelTutorialScriptData* stmp)
{
    showLevelObject(stmp, stmp->messageObjects[stmp->currentTutorial], false);
    for (IObject* object : stmp->buttons)
        showLevelObject(stmp, object, false);
    for (IObject* object : stmp->highlightedButtons)
        showLevelObject(stmp, object, false);

    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    // Steps without a case, such as 4, 9 or 12, leave nextTutorial empty: the game runs on with
    // that step still current while the player carries out the task.
    switch (stmp->currentTutorial) {
    case 0:
        if (stmp->activeButtonIndex == BUTTON_KEYBOARD)
            stmp->nextTutorial = 5;
        else if (stmp->activeButtonIndex == BUTTON_MOUSE)
            stmp->nextTutorial = 1;
        else
            KV_ASSERT_AS(GAME, false, "ASSERT FAILED");
        break;
    case 3: stmp->nextTutorial = 4; break;
    case 7: stmp->nextTutorial = 8; break;
    case 8: stmp->nextTutorial = 9; break;
    case 10: stmp->nextTutorial = 11; break;
    case 11: stmp->nextTutorial = 12; break;
    case 13: stmp->nextTutorial = 14; break;
    case 14: stmp->nextTutorial = 15; break;
    case 16: stmp->nextTutorial = 17; break;
    case 18: stmp->nextTutorial = 19; break;
    case 19: stmp->nextTutorial = 20; break;
    case 21:
        // Yes records the tutorial as completed in the profile and continues the game; No goes
        // back to the menu and records nothing.
        if (stmp->activeButtonIndex == BUTTON_YES) {
            if (game && game->profile)
                game->profile->setTutorialCompleted();
            queueCallback(cBrastel::gameContinueCB);
        } else if (stmp->activeButtonIndex == BUTTON_NO) {
            if (auto* menu = kernelSingleton<cMenu>(ClassID::MENU))
                menu->runCommand("runSequence", "backToMenuFromGame");
        } else {
            KV_ASSERT_AS(GAME, false, "ASSERT FAILED");
        }
        break;
    default: break;
    }

    // Released even when another dialog follows at once, because showTutorial pauses the game
    // again.
    if (game)
        game->paused = 0;
    if (tBrastelPlayerControlScriptData* player = brastelTutorialPlayerOf(stmp)) {
        // The player gets the dialog's mouse position as both current and previous value, so the
        // movement made during the dialog is not seen as one jump.
        player->mouseX = player->prevMouseX = stmp->mousePosX;
        player->mouseY = player->prevMouseY = stmp->mousePosY;
        if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->setActiveInputComponent(0, static_cast<uint8_t>(player->inputComponentIndex));
        // The confirming click must not send the player walking.
        player->lastMouseButton0 = 1.0f;
        player->waitForMouseButtonRelease = 1;
    }
}

void cBrastelTutorialScript::init(IScriptEnvironment* environment)
{
    tBrastelTutorialScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    auto* keys = new cBrastelGameWindowInputComponent();
    stmp->inputComponent = keys;
    // The component is given addresses inside the environment block, so it must not outlive that
    // block; kill unregisters and deletes it. Two key codes share keyReturn, and either one
    // confirms.
    const struct {
        uint16_t keyCode;
        float* target;
    } bindings[] = {
        {200, &stmp->keyUp},    {208, &stmp->keyDown},     {203, &stmp->keyLeft},   {205, &stmp->keyRight},
        {28, &stmp->keyReturn}, {156, &stmp->keyReturn},   {240, &stmp->mousePosX}, {241, &stmp->mousePosY},
        {243, &stmp->mouseButton0},
    };
    for (const auto& binding : bindings)
        keys->bindKey(binding.keyCode, binding.target);
    stmp->inputComponentIndex = IInput::NONE;
    if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT))
        stmp->inputComponentIndex = input->registerInputComponent(keys, 0);

    sortGroupObjects(stmp);
    if (stmp->level) {
        // OK is not among the group's named buttons, so both of its pictures are created here and
        // stay hidden until showTutorial places them.
        stmp->buttons[BUTTON_OK] = stmp->level->duplicateInstanceAutoId("tutorial/tutorialOK.kvo", "buttonOK");
        stmp->highlightedButtons[BUTTON_OK] =
            stmp->level->duplicateInstanceAutoId("tutorial/tutorialOKHighlighted.kvo", "highlightedButtonOK");
        showLevelObject(stmp, stmp->buttons[BUTTON_OK], false);
        showLevelObject(stmp, stmp->highlightedButtons[BUTTON_OK], false);
    }

    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    if (game) {
        KV_ASSERT_AS(GAME, game->mainRenderTarget != nullptr, "gameData->mainRenderTarget != NULL");
        stmp->blinkingPathLineObject =
            createLineObject("line", PATH_Z, 1.0f, game->mainRenderTarget, &stmp->blinkingPathLineGeometry);
        if (cRenderComponent* render = renderComponentOf(stmp->blinkingPathLineObject)) {
            // The blink works through this object: step changes its factor each frame, and the
            // line's render component holds a pointer to it. kill therefore detaches it before
            // deleting it.
            stmp->blinkingPathNearData = new cNearData();
            render->setLightData(stmp->blinkingPathNearData);
            if (IMaterial* material = render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr)
                material->preload();
        }

        const float minX = game->gameAreaMin[0], minY = game->gameAreaMin[1];
        const float maxX = game->gameAreaMax[0], maxY = game->gameAreaMax[1];
        // The upper 151 units count as conquered from the start. The other closed parts are
        // covered by the black planes and opened in later steps.
        const glm::vec4 top[] = {point(minX, maxY), point(maxX, maxY), point(maxX, maxY - 151), point(minX, maxY - 151),
                                 point(minX, maxY)};
        paintConquered(game, top, 5);

        // Each row is width, height, centre x and centre y. The second plane, 330 wide around maxX
        // - 164, reaches from maxX - 329 to maxX + 1. The third covers the lower right corner,
        // which the other two also cover, so the corner stays dark when steps 11 and 14 hide those
        // and opens in step 17.
        const float planes[3][4] = {
            {maxX - minX - 1, 150, (minX + maxX) / 2, minY + 74},
            {330, maxY - minY, maxX - 164, (minY + maxY) / 2},
            {330, 150, maxX - 164, minY + 74},
        };
        auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
        for (int i = 0; i < 3; ++i) {
            IPlane* plane = kernelNew<IPlane>(ClassID::PLANE);
            stmp->blackPlanes[i] = plane;
            if (!plane || !materials)
                continue;
            plane->setSize(planes[i][0], planes[i][1]);
            plane->build(materials->getMaterial("plane", cMaterialManager::VARIANT_ORDINARY));
            placeObject(plane->getObject(), planes[i][2], planes[i][3], PLANE_Z);
            if (cRenderComponent* render = renderComponentOf(plane->getObject()); render && game->mainRenderTarget)
                game->mainRenderTarget->addRenderComponent(render);
        }
    }
    // Comes last, because the first step already uses the sorted objects, the input component and
    // the capture area's drawing.
    showTutorial(stmp, 0);
}

// Handles the dialog first, then the blinking, then the waiting step, and last the player's
// progress. A step chosen by a closing dialog is therefore opened in the same frame.
void cBrastelTutorialScript::step(IScriptEnvironment* environment)
{
    tBrastelTutorialScriptData* stmp = dataOf(environment);
    tBrastelGameScriptData* game = stmp ? brastelTutorialGameOf(stmp) : nullptr;
    if (!game)
        return;
    const auto* hud = cBrastelHudScript::dataOf(game->hudScriptEnvironment);
    // While a HUD dialog is open, the tutorial leaves the input alone, so one key press does not
    // answer both. No HUD block counts as no dialog.
    if ((!hud || hud->dialogType == 0) && game->paused) {
        if (stmp->mousePosX != stmp->lastMousePosX || stmp->mousePosY != stmp->lastMousePosY)
            onMouseMove(stmp);
        // True just for the change from released to pressed; holding or letting go of the button
        // does not click.
        if (stmp->mouseButton0 != stmp->lastMouseButton0 && stmp->lastMouseButton0 == 0.0f)
            onClick(stmp);
        stmp->lastMouseButton0 = stmp->mouseButton0;
        handleDialogKeys(stmp);
    }

    stmp->blinkingPathTimer += frameSeconds();
    if (stmp->blinkingPathTimer > BLINK_CYCLE)
        stmp->blinkingPathTimer = 0.0f;
    // The factor swings between 1 and 0: at 0 seconds it is 1, at 0.5 it is 0.5, at 1 it is 0 and
    // at 2 it is 1 again. Restarting the timer at 0 therefore causes no visible jump.
    if (stmp->blinkingPathNearData)
        stmp->blinkingPathNearData->factor = std::fabs(1.0f - stmp->blinkingPathTimer);

    if (stmp->nextTutorial != NO_TUTORIAL)
        showTutorial(stmp, stmp->nextTutorial);

    const tBrastelPlayerControlScriptData* player = brastelTutorialPlayerOf(stmp);
    if (player) {
        // Path points still ahead mean that the player has set off, which ends step 1; none left
        // means that the walk is over, which opens step 3.
        if (stmp->currentTutorial == 1 && player->currPathPoint < player->pathPointArray.nElem)
            showTutorial(stmp, 2);
        else if (stmp->currentTutorial == 2 && player->currPathPoint >= player->pathPointArray.nElem)
            showTutorial(stmp, 3);
        if (stmp->currentTutorial < 10) {
            // The note appears once, when the player passes x = 220, and goes once x exceeds 460.
            // The flag stays set, so walking back does not bring it up again.
            if (!stmp->waterAndSwampShowed && player->objectPos[0] > 220.0f) {
                stmp->waterAndSwampShowed = 1;
                // The note only shows its message: made the current step, it would hide the
                // step the player is playing (the first capture, the fort), whose event then
                // never comes.
                showLevelObject(stmp, stmp->messageObjects[6], true);
            } else if (stmp->waterAndSwampShowed && player->objectPos[0] > 460.0f) {
                showLevelObject(stmp, stmp->messageObjects[6], false);
            }
        }
    }
}

// Takes apart what init built, detaching each thing before it is freed. The messages and buttons
// belong to the level and are not released here.
void cBrastelTutorialScript::kill(IScriptEnvironment* environment)
{
    tBrastelTutorialScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    tBrastelGameScriptData* game = brastelTutorialGameOf(stmp);
    IRenderTarget* target = game ? game->mainRenderTarget : nullptr;
    for (IPlane*& plane : stmp->blackPlanes) {
        // The render target still refers to the plane's render component, so it is removed there
        // before the plane is released.
        if (cRenderComponent* render = plane ? renderComponentOf(plane->getObject()) : nullptr; render && target)
            target->removeRenderComponent(render);
        releaseObject(plane);
        plane = nullptr;
    }
    // The line's render component points at the light data, so the pointer is cleared before the
    // data is deleted.
    if (cRenderComponent* render = renderComponentOf(stmp->blinkingPathLineObject))
        render->setLightData(nullptr);
    delete stmp->blinkingPathNearData;
    stmp->blinkingPathNearData = nullptr;
    destroyOwnObject(stmp->blinkingPathLineObject, target);
    stmp->blinkingPathLineGeometry = nullptr;
    if (stmp->inputComponent) {
        if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT)) {
            // The component is made inactive and unregistered before it is deleted, so the input
            // system is not left with a pointer to freed memory.
            input->setActiveInputComponent(0, IInput::NONE);
            input->unregisterInputComponent(stmp->inputComponent);
        }
        delete stmp->inputComponent;
        stmp->inputComponent = nullptr;
    }
    stmp->inputComponentIndex = IInput::NONE;
}
