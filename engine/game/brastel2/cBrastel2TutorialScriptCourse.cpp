// cBrastel2TutorialScript: the course of messages, what each does to the playing area, the
// blinking path, the black planes, the towers and the player, and how a message closes.

#include "engine/game/brastel2/cBrastel2TutorialScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cLineGeometry.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"

#include <cstdio>
#include <vector>

namespace {


// The z of every point in a new edge, both for the capture area and for the drawn line.
constexpr float EDGE_Z = 60.0f;
constexpr float OK_Z = 3.0f;

// Can be null, so callers test the result before they read the level rules' data.
tBrastel2GameScriptData* brastel2TutorialCourseGameOf(const tBrastel2TutorialScriptData* stmp)
{
    return cBrastel2GameScript::dataOf(stmp->gameScriptEnvironment);
}

// The parchment and narrator shown with a message.
void showFrames(tBrastel2TutorialScriptData* stmp, uint8_t index, bool shown)
{
    ILevel* level = stmp->level;
    // The control info and the water message have a parchment of their own and come without the
    // narrator; the other messages share two parchments and show him too.
    if (index == cBrastel2TutorialScript::MESSAGE_CONTROL_INFO) {
        showLevelObject(level, stmp->pergamentLarge, shown);
        return;
    }
    if (index == cBrastel2TutorialScript::MESSAGE_WATER) {
        showLevelObject(level, stmp->pergamentWater, shown);
        return;
    }
    const bool medium = index == cBrastel2TutorialScript::MESSAGE_MOVING ||
                        index == cBrastel2TutorialScript::MESSAGE_CONQUERING ||
                        index == cBrastel2TutorialScript::MESSAGE_TOWER_INTRODUCTION;
    showLevelObject(level, stmp->padreTuto, shown);
    showLevelObject(level, medium ? stmp->pergamentSmall : stmp->pergamentTiny, shown);
}

// Hiding uses the same index as showing, so it switches off the same parchment and narrator. The
// range test lets NO_TUTORIAL (19) through without effect and keeps the index inside
// messageObjects.
void showMessage(tBrastel2TutorialScriptData* stmp, uint8_t index, bool shown)
{
    if (index >= tBrastel2TutorialScriptData::NUM_TUTORIALS)
        return;
    showLevelObject(stmp->level, stmp->messageObjects[index], shown);
    showFrames(stmp, index, shown);
}

} // namespace

// Takes the points in pairs, one line per pair, so a corner has to be given twice: six points make
// three lines. An empty list only clears the path, which is how a message removes it.
void cBrastel2TutorialScript::setPath(tBrastel2TutorialScriptData* stmp, std::initializer_list<glm::vec4> lines)
{
    ILineGeometry* path = stmp->blinkingPathLineGeometry;
    if (!path)
        return;
    path->clearLines();
    for (const glm::vec4* at = lines.begin(); at + 1 < lines.end(); at += 2)
        path->addLine(at[0], at[1]);
    // Each new path starts its blinking from the beginning.
    stmp->blinkingPathTimer = 0.0f;
}

// The first point must be repeated as the last, because only neighbours are joined: five points
// draw the four sides of a rectangle. Without the level rules' data nothing changes, and the
// player is not moved either.
void cBrastel2TutorialScript::initNewGameArea(tBrastel2TutorialScriptData* stmp, const glm::vec2* points, uint32_t n, float x, float y)
{
    tBrastel2GameScriptData* game = brastel2TutorialCourseGameOf(stmp);
    if (!game)
        return;
    std::vector<glm::vec4> edge;
    for (uint32_t i = 0; i < n; ++i)
        edge.emplace_back(points[i].x, points[i].y, EDGE_Z, 0.0f);
    if (game->captureArea)
        game->captureArea->setLevelEdge(edge.data(), n);
    if (ILineGeometry* line = game->levelEdgeLineGeometry) {
        line->clearLines();
        for (uint32_t i = 0; i + 1 < n; ++i)
            line->addLine(edge[i], edge[i + 1]);
    }
    // Called once the capture area and the drawn line both hold the new edge.
    callScript(stmp->gameScriptComponent, "rebuildBackgroundTriangles");
    char position[64];
    std::snprintf(position, sizeof(position), "%f, %f", x, y);
    callScript(stmp->playerControlScriptComponent, "setPlayerPos", position);
    // Progress starts again with each area: nothing counts as captured, and the total is the new
    // polygon alone, so land won in an earlier lesson does not count here.
    game->capturedLevelAreaSize = 0.0f;
    game->totalLevelAreaSize = polygonArea(n, edge.data());
}

void cBrastel2TutorialScript::showDialog(tBrastel2TutorialScriptData* stmp, uint8_t index)
{
    if (index >= tBrastel2TutorialScriptData::NUM_TUTORIALS)
        return;
    showMessage(stmp, index, true);
    if (isOkMessage(index)) {
        // Both buttons get the same spot, so swapping the plain one for the highlighted one does
        // not shift it on screen. The highlighted one is chosen first.
        const glm::vec3 at = index == MESSAGE_CONTROL_INFO          ? glm::vec3(640.5f, 220.0f, OK_Z)
                             : index == MESSAGE_TOWER_INTRODUCTION ? glm::vec3(355.5f, 510.0f, OK_Z)
                                                                   : glm::vec3(355.5f, 580.0f, OK_Z);
        placeObject(stmp->buttonOk, at.x, at.y, at.z);
        placeObject(stmp->buttonOkHighlighted, at.x, at.y, at.z);
        openForMessage(stmp);
        highlightOk(stmp, true);
    }
    tBrastel2GameScriptData* game = brastel2TutorialCourseGameOf(stmp);
    // The fallback bounds matter only for the blinking path, since initNewGameArea does nothing
    // when game is null.
    const float minX = game ? game->gameAreaMin[0] : 28.0f;
    const float minY = game ? game->gameAreaMin[1] : 96.0f;
    const float maxX = game ? game->gameAreaMax[0] : 1252.0f;
    const float maxY = game ? game->gameAreaMax[1] : 772.0f;
    auto p = [](float x, float y) { return glm::vec4(x, y, 0.0f, 0.0f); };
    switch (index) {
    case MESSAGE_CONQUERING:
        // Three sides of a box that opens on the left edge: with minX 28 and minY 96 the path runs
        // from (28, 248) to (88, 248), down to (88, 348) and back to (28, 348).
        setPath(stmp, {p(minX, minY + 152), p(minX + 60, minY + 152), p(minX + 60, minY + 152), p(minX + 60, 348),
                       p(minX, 348), p(minX + 60, 348)});
        // From now on the player may leave the edge.
        stmp->conqueringExplained = 1;
        break;
    case MESSAGE_CAPTURE_THE_BADGE:
        setPath(stmp, {p(660, minY + 152), p(660, 428)});
        break;
    case MESSAGE_FIRST_BADGE:
    case MESSAGE_DRAGON_KILLED:
        setPath(stmp, {});
        break;
    case MESSAGE_DRAGON_INTRODUCTION: {
        // A strip 152 high with a notch from x 636 to 652. The notch is 140 deep, so a passage 12
        // high joins the two halves.
        const glm::vec2 area[] = {{minX, minY + 152}, {minX, minY}, {636, minY}, {636, minY + 140}, {652, minY + 140},
                                  {652, minY},        {800, minY},  {800, minY + 152}, {minX, minY + 152}};
        initNewGameArea(stmp, area, 9, 600.0f, minY + 152.0f);
        if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
            scheduler->addCallbackEvent(0, cBrastel2::popTutorialDragon, false);
        // The four planes go in step with the areas: 0 and 1 here, 2 with the towers, 3 with the
        // powerup.
        hideBlackPlane(stmp, 0);
        hideBlackPlane(stmp, 1);
        break;
    }
    case MESSAGE_KILL_A_DRAGON:
        // Starts where the dragon introduction put the player, at x 600 on the edge, and ends at x
        // 636 on the side of the notch, cutting off a corner.
        setPath(stmp, {p(600, minY + 152), p(600, minY + 100), p(600, minY + 100), p(636, minY + 100)});
        break;
    case MESSAGE_TOWER_INTRODUCTION: {
        const glm::vec2 area[] = {{800, minY + 200}, {maxX, minY + 200}, {maxX, maxY}, {800, maxY}, {800, minY + 200}};
        // The player starts on the maxY side at x 1000, the point where the path of the catapult
        // message begins.
        initNewGameArea(stmp, area, 5, 1000.0f, maxY);
        switchTowers(stmp, true);
        hideBlackPlane(stmp, 2);
        break;
    }
    case MESSAGE_CATAPULT_INTRODUCTION:
        setPath(stmp, {p(1000, maxY), p(1000, maxY - 120), p(1000, maxY - 120), p(1064, maxY - 120),
                       p(1064, maxY - 120), p(1064, maxY)});
        break;
    case MESSAGE_POWERUP_INTRODUCTION: {
        // Called before initNewGameArea gives the player a new position.
        callScript(stmp->playerControlScriptComponent, "cancelDeathAnimation");
        const glm::vec2 area[] = {{800, minY + 200}, {800, minY}, {maxX, minY}, {maxX, minY + 200}, {800, minY + 200}};
        // This area borders the tower area along minY + 200. The player stands at x 1080 on that
        // side, at one end of the path set next.
        initNewGameArea(stmp, area, 5, 1080.0f, minY + 200.0f);
        setPath(stmp, {p(1020, minY + 200), p(1020, minY + 64), p(1020, minY + 64), p(1080, minY + 64),
                       p(1080, minY + 64), p(1080, minY + 200)});
        // The next powerup comes at once.
        if (game)
            game->powerupPopTime = 0.0f;
        hideBlackPlane(stmp, 3);
        break;
    }
    default:
        break;
    }
    // Comes after the buttons have been placed, and runs for messages without OK as well.
    computeOkBox(stmp);
}

void cBrastel2TutorialScript::closeDialog(tBrastel2TutorialScriptData* stmp)
{
    // The water message is being put beside the current one.
    if (stmp->nextTutorial == MESSAGE_WATER)
        return;
    const uint8_t current = stmp->currentTutorial;
    showMessage(stmp, current, false);
    // A second message may be open beside the current one. It closes together with it, and the id
    // goes back to NO_TUTORIAL so that the next close does not hide it again.
    if (stmp->simultanTutorialId < tBrastel2TutorialScriptData::NUM_TUTORIALS) {
        showMessage(stmp, stmp->simultanTutorialId, false);
        stmp->simultanTutorialId = tBrastel2TutorialScriptData::NO_TUTORIAL;
    }
    showLevelObject(stmp->level, stmp->buttonOk, false);
    showLevelObject(stmp->level, stmp->buttonOkHighlighted, false);
    stmp->isOverButton = false;
    // The messages after this one set no path, so the powerup path would stay on screen if it were
    // not cleared here.
    if (current == MESSAGE_POWERUP_INTRODUCTION)
        setPath(stmp, {});
    // The last message has no successor: the profile is marked as done and the game is continued
    // through a scheduled callback. With NO_TUTORIAL as the current message neither branch runs
    // and nothing follows.
    if (current == MESSAGE_COMPLETED) {
        if (const tBrastel2GameScriptData* game = brastel2TutorialCourseGameOf(stmp); game && game->profile)
            game->profile->setTutorialState(IBrastel2Profile::TUTORIAL_STATE_DONE);
        if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
            scheduler->addCallbackEvent(0, cBrastel2::gameContinueCB, false);
    } else if (current < tBrastel2TutorialScriptData::NUM_TUTORIALS) {
        stmp->nextTutorial = static_cast<uint8_t>(current + 1);
    }
    closeForMessage(stmp);
}
