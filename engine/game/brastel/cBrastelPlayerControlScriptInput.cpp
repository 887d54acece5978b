// cBrastelPlayerControlScript: keys and mouse turned into a walking direction, a walk round the
// edge to a click, or a drag.

#include "engine/game/brastel/cBrastelPlayerControlScript.h"

#include "engine/base/ICursor.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleEdgePath.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdlib>

namespace {

using tData = tBrastelPlayerControlScriptData;

void showCursor(tData* stmp, bool visible)
{
    if (stmp->cursor)
        stmp->cursor->setVisible(visible ? 1 : 0);
}

IInput* inputSystem()
{
    return kernelSingleton<IInput>(ClassID::INPUT);
}

void requestMouse(bool exclusive)
{
    if (IInput* input = inputSystem()) {
        if (exclusive)
            input->captureMouse();
        else
            input->releaseMouse();
    }
}

} // namespace

uint32_t cBrastelPlayerControlScript::findNearestEdgeCrossing(const glm::vec4* edge, uint32_t n, const glm::vec4& from,
                                                              const glm::vec4& to, glm::vec4& out)
{
    return nearestEdgeCrossing(edge, n, from, to, out);
}

void cBrastelPlayerControlScript::stepInputHandling(tData* stmp)
{
    // The first key pressed of left, right, up, down.
    stmp->movingDir = tData::DIR_NONE;
    if (stmp->keyLeft != 0.0f)
        stmp->movingDir = tData::DIR_LEFT;
    else if (stmp->keyRight != 0.0f)
        stmp->movingDir = tData::DIR_RIGHT;
    else if (stmp->keyUp != 0.0f)
        stmp->movingDir = tData::DIR_UP;
    else if (stmp->keyDown != 0.0f)
        stmp->movingDir = tData::DIR_DOWN;
    if (stmp->movingDir != tData::DIR_NONE) {
        stmp->currPathPoint = stmp->pathPointArray.nElem;
        showCursor(stmp, false);
    }

    if (stmp->keyEsc != 0.0f) {
        setParameter<int8_t>(stmp->gameScriptEnvironment, "paused", 1);
        auto* visible = parameterOf<int8_t>(stmp->hudScriptEnvironment, "visible");
        auto* dialogType = parameterOf<uint8_t>(stmp->hudScriptEnvironment, "dialogType");
        if (KV_ASSERT_AS(GAME, visible != nullptr, "visible != NULL"))
            *visible = 1;
        if (KV_ASSERT_AS(GAME, dialogType != nullptr, "dialogType != NULL"))
            *dialogType = 1;
    }
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = stmp->keyEsc = 0.0f;

    const auto dx = static_cast<int16_t>(static_cast<int32_t>(stmp->mouseX - stmp->prevMouseX));
    const auto dy = static_cast<int16_t>(static_cast<int32_t>(stmp->mouseY - stmp->prevMouseY));
    if (dx > 0 || dy > 0)
        showCursor(stmp, true);
    const bool buttonDown = stmp->mouseButton0 != 0.0f;

    if (stmp->mouseControlState == 1) {
        if (!buttonDown && !stmp->isCapturing) {
            requestMouse(false);
            stmp->mouseControlState = 0;
            showCursor(stmp, true);
        } else {
            stmp->waitForMouseButtonRelease = 1;
            showCursor(stmp, false);
            requestMouse(true);
            if (std::abs(dx) > 1 || std::abs(dy) > 1) {
                int32_t direction;
                int32_t along;
                if (std::abs(dx) >= std::abs(dy)) {
                    direction = dx >= 0 ? tData::DIR_RIGHT : tData::DIR_LEFT;
                    along = std::abs(dx);
                } else {
                    direction = dy >= 0 ? tData::DIR_DOWN : tData::DIR_UP;
                    along = std::abs(dy);
                }
                // A small wobble of the mouse does not turn the figure away.
                if (stmp->prevMovingDir != tData::DIR_NONE && direction != stmp->prevMovingDir && along <= 5)
                    stmp->movingDir = stmp->prevMovingDir;
                else
                    stmp->movingDir = direction;
            }
            // Holding the button keeps the figure going.
            if (buttonDown && stmp->movingDir == tData::DIR_NONE)
                stmp->movingDir = stmp->prevMovingDir;
        }
    } else if (!stmp->isCapturing) {
        const bool click = buttonDown && stmp->lastMouseButton0 == 0.0f;
        if (click) {
            const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
            ICaptureArea* area = game ? game->captureArea : nullptr;
            glm::vec4 k = worldPointAtPixel(stmp->mainRenderTarget, stmp->view, stmp->mouseX, stmp->mouseY);
            k.z = PLAYER_Z;
            const glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
            glm::vec4* path = stmp->pathPoints();
            const uint32_t count =
                area && path ? planEdgePath(area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), p, k, FIELD_WIDTH,
                                            FIELD_HEIGHT, path, stmp->pathPointArray.nAllocatedElem)
                             : 0;
            if (count > 0) {
                stmp->pathPointArray.nElem = count;
                stmp->currPathPoint = 0;
            }
        } else if (!stmp->waitForMouseButtonRelease && buttonDown &&
                   stmp->currPathPoint >= stmp->pathPointArray.nElem && (std::abs(dx) > 1 || std::abs(dy) > 1)) {
            showCursor(stmp, false);
            requestMouse(true);
            placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));
            stmp->mouseControlState = 1;
        }
    }

    stmp->prevMouseX = stmp->mouseX;
    stmp->prevMouseY = stmp->mouseY;
    stmp->lastMouseButton0 = stmp->mouseButton0;
    if (stmp->waitForMouseButtonRelease && !buttonDown)
        stmp->waitForMouseButtonRelease = 0;
}
