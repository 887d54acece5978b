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


} // namespace

uint32_t cBrastelPlayerControlScript::findNearestEdgeCrossing(const glm::vec4* edge, uint32_t n, const glm::vec4& from,
                                                              const glm::vec4& to, glm::vec4& out)
{
    return nearestEdgeCrossing(edge, n, from, to, out);
}

// Keys are turned into a direction first and then cleared, and the mouse is handled last, whether
// or not a key was pressed.
void cBrastelPlayerControlScript::stepInputHandling(tBrastelPlayerControlScriptData* stmp)
{
    // The first key pressed of left, right, up, down.
    stmp->movingDir = castlePlayer::keyDirection(stmp);
    if (stmp->movingDir != tBrastelPlayerControlScriptData::DIR_NONE) {
        // Ends a walk begun by a click: stepMoving follows the path only while currPathPoint is
        // below this count.
        stmp->currPathPoint = stmp->pathPointArray.nElem;
        castlePlayer::showCursor(stmp->cursor, false);
    }

    // Pausing and opening the dialog belong together, since "unpauseGame" refuses to resume while
    // dialogType is not 0.
    if (stmp->keyEsc != 0.0f) {
        setParameter<int8_t>(stmp->gameScriptEnvironment, "paused", 1);
        auto* visible = parameterOf<int8_t>(stmp->hudScriptEnvironment, "visible");
        auto* dialogType = parameterOf<uint8_t>(stmp->hudScriptEnvironment, "dialogType");
        if (KV_ASSERT_AS(GAME, visible != nullptr, "visible != NULL"))
            *visible = 1;
        if (KV_ASSERT_AS(GAME, dialogType != nullptr, "dialogType != NULL"))
            *dialogType = 1;
    }
    // Cleared once read, so a key steers on only as long as the input component keeps writing it.
    // For a held arrow that happens every frame, while Escape has to be pressed again.
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = stmp->keyEsc = 0.0f;

    castlePlayer::stepMouse(stmp, rulesOf(stmp).captureArea, stmp->mainRenderTarget, FIELD_WIDTH, FIELD_HEIGHT, PLAYER_Z);
}
