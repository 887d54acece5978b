/*
 * Runs a racing HUD from a native block of values kept in the script environment.
 * createEnvironment makes that block, init finds the scene objects and sizes one set of glyph
 * pools per label, step moves the picture on by a frame, and kill takes the glyphs out of the
 * render target. Within step the nitro level becomes a factor from 0 to 1, and labels, turned
 * objects, HUD camera and opponent markers are then updated in that order. The label drawing
 * shares glyphPools and lastTexts with this code, and the two must agree: a glyph in use stands
 * for a character of the label's last drawn text.
 */
#include "engine/game/cindervale/cCindervaleHudScript.h"

#include "engine/base/ICamera.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cLevel.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {


float cindervaleHudClampOrLow(float value, float low, float high)
{
    // std::max and std::min would hand a NaN value straight through, so it is caught first and
    // becomes the low bound.
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

void setFade(cNearData* record, float value)
{
    if (record)
        record->factor = value;
}

// Finds the record that carries an object's fade. gDefaultNearData counts as no record, so a fade
// written through the result never lands in it. Null also comes back for a null object or one
// without a space partition component, and setFade accepts that.
cNearData* nearDataOf(IObject* object)
{
    auto* space = object ? dynamic_cast<cSpacePartitionComponent*>(
                               object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                         : nullptr;
    cNearData* record = space ? space->getNearData() : nullptr;
    return record == gDefaultNearData ? nullptr : record;
}


const char* const AWARD_GROUPS[] = {"award_header", "award_medal", "award_achi", "award_track",
                                    "award_cars", "air_lines", "award_buttons"};

} // namespace

cCindervaleHudScript::cCindervaleHudScript()
    : nBaseRotation(0), flameUvData(nullptr), flameObject(nullptr), flameNearData(nullptr), flameFrame(0.0f)
{
}

cCindervaleHudScript::~cCindervaleHudScript()
{
    if (flameUvData)
        detachUvData(flameObject, flameUvData);
}

IScriptEnvironment* cCindervaleHudScript::createEnvironment()
{
    // Group 255 is also the group the label code starts from when it looks up a label's camera
    // frame. The white score colour and the scale of 1 leave total_score unchanged until something
    // else writes these fields.
    IScriptEnvironment* environment = createNativeStructEnvironment(cCindervaleHudScriptNativeStruct::NAME);
    if (cCindervaleHudScriptNativeStruct::tStruct* block = hudBlockOf(environment)) {
        block->hudEnabled = 1;
        block->hudGroupId = 255;
        block->scoreTextColor[0] = block->scoreTextColor[1] = block->scoreTextColor[2] = 1.0f;
        block->totalScoreScale = 1.0f;
    }
    return environment;
}

const char* cCindervaleHudScript::getLastText(int32_t label) const
{
    // The pointer leads into lastTexts, so init and kill make it invalid and later steps overwrite
    // the text behind it. An empty string means that the label has no glyphs in use.
    return label >= 0 && static_cast<size_t>(label) < lastTexts.size() ? lastTexts[label].data() : nullptr;
}

const std::vector<cCindervaleHudScript::tGlyph>* cCindervaleHudScript::getPool(int32_t label, uint8_t character) const
{
    return label >= 0 && static_cast<size_t>(label) < glyphPools.size() ? &glyphPools[label][character] : nullptr;
}

void cCindervaleHudScript::init(IScriptEnvironment* environment)
{
    cCindervaleHudScriptNativeStruct::tStruct* block = hudBlockOf(environment);
    if (!block)
        return;
    // These colours are read once here. The label rules copy them into labels or glyphs later, so
    // a material changed after init has no effect on them.
    materialColour("custom/characterset_RUB_CBI_yellow", block->yellowColor);
    materialColour("custom/characterset_RUB_CBI_orange", block->orangeColor);
    materialColour("custom/characterset_RUB_CBI_grey", block->greyColor);
    materialColour("custom/characterset_RUB_CBI", block->defaultColor);
    materialColour("custom/characterset_RUB_CBI_red", block->redColor);

    ILevel* level = block->level;
    block->infoTextBackgroundObject = level ? level->getObjectByName("black_backline.002") : nullptr;
    block->achievementBackgroundObject = level ? level->getObjectByName("black_backline_achi") : nullptr;
    attachFadeRecord(block->infoTextBackgroundObject, 1.0f);
    attachFadeRecord(block->achievementBackgroundObject, 1.0f);

    // A negative count becomes 0, as the cast alone would turn it into a huge size. stepLabels
    // goes no further than these pools, so labels added to the block after init are not drawn.
    const size_t nLabel = block->nLabel > 0 ? static_cast<size_t>(block->nLabel) : 0;
    glyphPools.assign(nLabel, tGlyphPools());
    lastTexts.assign(nLabel, std::array<char, TEXT_SIZE>{});

    // Both flags start equal so that the first step sees no change of visibility. A disabled HUD
    // has to be hidden right here, because step returns before its own visibility test when
    // hudEnabled is 0.
    block->visible = block->lastVisible = 1;
    if (!block->hudEnabled)
        hideAll(block);
    // The award screen and the air lines are shown by their scripts when they are needed; a race
    // without the menu has no award script to take them out of view.
    for (const char* group : AWARD_GROUPS)
        showGroupInLevel(level, group, false);

    flameObject = level ? level->getObjectByName("animflame") : nullptr;
    flameNearData = nullptr;
    if (flameObject) {
        flameNearData = attachFadeRecord(flameObject, 1.0f);
        flameUvData = attachUvData(flameObject);
        flameFrame = 0.0f;
    }
    // Brings the popup's background and icon into line with achievementTextVisible before the
    // first step. With a time of 0 the background starts fully faded out and an icon already set
    // is dropped.
    updateAchievementPopup(block);
}

void cCindervaleHudScript::kill(IScriptEnvironment* environment)
{
    // The glyph objects go with their glyph levels: the render target must not keep them.
    cCindervaleHudScriptNativeStruct::tStruct* block = hudBlockOf(environment);
    for (tGlyphPools& pools : glyphPools)
        for (auto& pool : pools)
            for (tGlyph& glyph : pool)
                if (IRenderComponent* render = renderComponentIn(glyph.object); render && block && block->renderTarget)
                    block->renderTarget->removeRenderComponent(render);
    glyphPools.clear();
    lastTexts.clear();
    baseRotations.clear();
    // With the count back at 0, the next run of stepObjectsWithModifier that finds objects reads
    // their base rotations afresh.
    nBaseRotation = 0;
    if (flameUvData)
        detachUvData(flameObject, flameUvData);
    flameObject = nullptr;
    flameNearData = nullptr;
}

// Turns the nitro level into the motion factor by way of moveTimerWhenNitro. A level between 0 and
// 1 sets the timer directly: with an off time of 2 and a level of 0.25 the timer is 0.5 and the
// factor 0.25. At exactly 1 the timer runs up towards the on time, otherwise it runs down to 0.
// prevNitroLevel must still hold the previous step's level here, so step stores the new one
// afterwards.
float cCindervaleHudScript::updateNitroMotion(cCindervaleHudScriptNativeStruct::tStruct* block, float dt)
{
    const float n = block->nitroLevel;
    const float on = block->hudMovingTimeWhenNitroOn;
    const float off = block->hudMovingTimeWhenNitroOff;
    float& t = block->moveTimerWhenNitro;
    float e = 0.0f;
    if (n > 0.0f && n < 1.0f) {
        t = off * n;
        e = off != 0.0f ? t / off : 0.0f;
    } else if (n == 1.0f) {
        // A jump from empty to full starts the timer at 0. With an on time of 0.5 and a dt of 0.1
        // the first step gives 0.1 and a factor of 0.2.
        if (block->prevNitroLevel == 0.0f)
            t = 0.0f;
        t = cindervaleHudClampOrLow(t + dt, 0.0f, on);
        e = on != 0.0f ? t / on : 0.0f;
    } else {
        // A drop from full starts the way back at the off time, so the factor begins near 1: with
        // an off time of 2 and a dt of 0.1 the timer becomes 1.9 and the factor 0.95.
        if (block->prevNitroLevel == 1.0f)
            t = off;
        t = cindervaleHudClampOrLow(t - dt, 0.0f, off);
        e = off != 0.0f ? t / off : 0.0f;
    }
    return cindervaleHudClampOrLow(e, 0.0f, 1.0f);
}

void cCindervaleHudScript::setHudProjection(cCindervaleHudScriptNativeStruct::tStruct* block, float x, float y, float s)
{
    cTransform* transform = block->hudCamera ? block->hudCamera->getTransform() : nullptr;
    if (!transform)
        return;
    // The scale s shrinks both axes by k. An s of 1 leaves k at 1, 1.5 gives about 0.767, and from
    // 2 upwards k stays at about 0.533. The shifts then divide each axis apart: x = 1 with s = 1
    // makes the first row 1 / 1.1, about 0.909.
    const float t = cindervaleHudClampOrLow(s - 1.0f, 0.0f, 1.0f);
    const float k = 1.0f - 0.46666664f * t;
    // The window file's nitro shifts may cancel the 1: the race screen then keeps its scale.
    const glm::vec4 rows[3] = {glm::vec4(cindervaleQuotient(k, 1.0f + 0.1f * x, k), 0.0f, 0.0f, 0.0f),
                               glm::vec4(0.0f, cindervaleQuotient(k, 1.0f + 0.1f * y, k), 0.0f, 0.0f),
                               glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)};
    transform->setRotationMatrix(rows);
}

void cCindervaleHudScript::step(IScriptEnvironment* environment)
{
    cCindervaleHudScriptNativeStruct::tStruct* block = hudBlockOf(environment);
    if (!block || !block->hudEnabled)
        return;
    // Acts only when the flag changes, so the groups are not switched again in each step. It comes
    // before the labels, which lets a HUD that has just returned draw its texts in the same step.
    if (block->visible != block->lastVisible) {
        if (block->visible)
            showHudGroup(block);
        else
            hideAll(block);
        block->lastVisible = block->visible;
    }
    const float dt = frameSeconds();
    const float e = updateNitroMotion(block, dt);

    // The flame's fade moves by dt, so going from none to full takes one second at a player level
    // of 1, and the way back takes as long at 0. For other values the fade follows nitroLevel
    // directly.
    if (flameNearData) {
        const float f = block->playerNitroLevel;
        float fade = flameNearData->factor;
        if (f == 1.0f)
            fade += dt;
        else if (f == 0.0f)
            fade -= dt;
        else
            fade = block->nitroLevel;
        flameNearData->factor = cindervaleHudClampOrLow(fade, 0.0f, 1.0f);
    }
    if (flameUvData) {
        // The flame runs at 24 frames a second, and 128 / 2048 moves the texture by a sixteenth
        // per frame. A flameFrame of 3.7 is floored to 3 and gives an offset of 0.1875, so the
        // picture jumps from frame to frame and does not slide.
        flameFrame += dt * 24.0f;
        setUvOffset(flameUvData, std::floor(flameFrame) * 128.0f / 2048.0f, 0.0f);
        // A long frame can add several rounds of 16, hence a loop: from 0, a dt of 2 adds 48 and
        // ends at 16, which is not above the limit and stays.
        while (flameFrame > 16.0f)
            flameFrame -= 16.0f;
    }
    block->prevNitroLevel = block->nitroLevel;

    float x = block->hudPosModifierWhenNitroX * e;
    const float y = block->hudPosModifierWhenNitroY * e;
    const float s = block->hudScaleModifierWhenNitro * e + 1.0f;
    // The wide screen shift is added after the nitro factor has been applied, so it holds with the
    // nitro off too. A 16:9 screen, about 1.78, gets it and a 4:3 screen does not.
    auto* render = kernelSingleton<IRender>(ClassID::RENDER);
    if (render && render->getAspectRatio() > 1.6f)
        x += block->wideScreenDisplacementX;

    static const char* const POSTFIXES[] = {"st", "nd", "rd", "th", "th"};
    const char first = block->playerPos[0];
    // The digit picks the suffix, '1' for "st" up to '5' for "th". Another first character leaves
    // the old suffix in place. This happens before stepLabels, so a label reading the field shows
    // the new suffix in the same step.
    if (first >= '1' && first <= '5')
        std::snprintf(block->positionPostfix, sizeof(block->positionPostfix), "%s", localText(POSTFIXES[first - '1']));

    stepLabels(environment);
    stepObjectsWithModifier(environment, block);
    // The camera is set before updateOpponentMarkers, which reads this same camera's matrices to
    // place the markers.
    setHudProjection(block, x, y, s);
    updateOpponentMarkers(block);

    if (block->infoTextBackgroundObject) {
        // Without a message the time returns to 0 and the direction to rising, so the next message
        // fades in from nothing. stepLabels has already moved the time on for this step, and the
        // background takes over its result.
        if (block->infoText[0] == '\0') {
            block->infoTextVisible = 0.0f;
            block->incInfoTextVibility = 1;
        }
        setFade(nearDataOf(block->infoTextBackgroundObject), block->infoTextVisible);
    }
    updateAchievementPopup(block);
}

void cCindervaleHudScript::showHudGroup(cCindervaleHudScriptNativeStruct::tStruct* block)
{
    // The glyphs need no call here, since hideAll emptied lastTexts and stepLabels therefore sees
    // the texts as changed.
    showGroupInTarget(block->level, static_cast<uint8_t>(block->hudGroupId), block->renderTarget, true);
}

void cCindervaleHudScript::hideAll(cCindervaleHudScriptNativeStruct::tStruct* block)
{
    for (size_t label = 0; label < glyphPools.size(); ++label) {
        for (auto& pool : glyphPools[label])
            for (tGlyph& glyph : pool) {
                if (!glyph.inUse)
                    continue;
                // The glyph's object stays in its pool for takeGlyph to use again. Its text is
                // emptied below in the same pass, because clearLabel finds the glyphs to free by
                // reading that text.
                glyph.inUse = 0;
                if (IRenderComponent* render = renderComponentIn(glyph.object); render && block->renderTarget)
                    block->renderTarget->setRenderComponentVisible(render, 0, FLT_MAX);
            }
        lastTexts[label][0] = '\0';
    }
    showGroupInTarget(block->level, static_cast<uint8_t>(block->hudGroupId), block->renderTarget, false);
    for (const char* group : AWARD_GROUPS)
        showGroupInLevel(block->level, group, false);
}

void cCindervaleHudScript::updateAchievementPopup(cCindervaleHudScriptNativeStruct::tStruct* block)
{
    // The popup keeps full strength until half a second is left and then fades evenly: 0.25
    // seconds left gives 0.5. The time itself is counted down by the label text_achi_02.
    float a = cindervaleHudClampOrLow(block->achievementTextVisible, 0.0f, 0.5f);
    a = std::min(2.0f * a, 1.0f);
    if (block->achievementBackgroundObject)
        setFade(nearDataOf(block->achievementBackgroundObject), a);
    if (IObject* icon = block->achievementIconObject) {
        if (a != 0.0f) {
            setFade(nearDataOf(icon), a);
        } else {
            // The icon is taken out of the render target and forgotten, not destroyed. Clearing
            // the pointer makes this happen once per icon, and a new popup has to set its icon
            // again.
            if (IRenderComponent* render = renderComponentIn(icon); render && block->renderTarget)
                block->renderTarget->removeRenderComponent(render);
            block->achievementIconObject = nullptr;
        }
    }
}

void cCindervaleHudScript::stepObjectsWithModifier(IScriptEnvironment* environment, cCindervaleHudScriptNativeStruct::tStruct* block)
{
    auto* objects = static_cast<cCindervaleHudLoader::tObject*>(block->objectsWithModifier);
    const int32_t count = objects ? block->nObjectWithModifier : 0;
    // The original rotations are needed because each turn overwrites the object's own one. When
    // the list grows, only the added entries are read, as the earlier ones have already been
    // turned and would pass on that turn as their base.
    if (count != nBaseRotation) {
        const size_t old = baseRotations.size();
        baseRotations.resize(static_cast<size_t>(std::max(count, 0)));
        for (size_t i = old; i < baseRotations.size(); ++i) {
            float matrix[16];
            cTransform* transform = objects[i].object ? objects[i].object->getTransform() : nullptr;
            if (!transform)
                continue;
            transform->getMatrix(matrix);
            for (int row = 0; row < 3; ++row)
                baseRotations[i][row] = glm::vec4(matrix[row * 4], matrix[row * 4 + 1], matrix[row * 4 + 2], 0.0f);
        }
        nBaseRotation = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        cCindervaleHudLoader::tObject& entry = objects[i];
        for (uint8_t m = 0; m < entry.modifierCount; ++m) {
            const cCindervaleHudLoader::tModifier& modifier = entry.modifiers[m];
            const float* value = parameterOf<float>(environment, modifier.refValue);
            if (!value) {
                LOG_WRN(GAME, "There is no refValue with name <%s>!", modifier.refValue);
                continue;
            }
            if (strcasecmp(modifier.type, "rotationZ") != 0) {
                LOG_WRN(GAME, "Unimplemented HUD object modifier: <%s>!", modifier.type);
                continue;
            }
            // The value runs from min to max in degrees and is not clamped. With min 0, max 180
            // and a value of 0.5 the angle is -90 degrees, so c is 0 and s is -1: the first row
            // becomes the negated second base row and the second row the first base row. With
            // several rotationZ modifiers on one object the last wins, since each starts from the
            // base.
            const float angle = -(modifier.min + (modifier.max - modifier.min) * *value) * 0.017453292f;
            cTransform* transform = entry.object ? entry.object->getTransform() : nullptr;
            if (!transform)
                continue;
            // The turn about z comes before the object's own rotation.
            const float c = std::cos(angle), s = std::sin(angle);
            const glm::vec3 turn[3] = {glm::vec3(c, s, 0.0f), glm::vec3(-s, c, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};
            glm::vec4 rows[3];
            for (int row = 0; row < 3; ++row)
                rows[row] = glm::vec4(turn[row].x * glm::vec3(baseRotations[i][0]) +
                                          turn[row].y * glm::vec3(baseRotations[i][1]) +
                                          turn[row].z * glm::vec3(baseRotations[i][2]),
                                      0.0f);
            transform->setRotationMatrix(rows);
        }
    }
}

void cCindervaleHudScript::updateOpponentMarkers(cCindervaleHudScriptNativeStruct::tStruct* block)
{
    if (!block->activeCamera || !block->hudCamera)
        return;
    const glm::mat4 cameraMatrix = glm::make_mat4(block->activeCamera->getViewMatrix());
    const glm::mat4 projection =
        glm::make_mat4(block->activeCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    // The active camera's matrix is used as camera to world, so its inverse takes a car into the
    // camera's space.
    const glm::mat4 view = glm::inverse(cameraMatrix);
    const glm::mat4 hud = glm::make_mat4(block->hudCamera->getViewMatrix());
    const glm::mat4 hudInverseProjection =
        glm::inverse(glm::make_mat4(block->hudCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX)));
    const glm::vec3 player(block->carTransforms[0][0], block->carTransforms[0][1], block->carTransforms[0][2]);
    for (int i = 0; i < 4; ++i) {
        IObject* marker = block->opponentMarkers[i];
        if (!marker)
            continue;
        // Entry 0 of the car arrays is the player, so marker i belongs to car i + 1.
        const glm::vec3 car(block->carTransforms[i + 1][0], block->carTransforms[i + 1][1], block->carTransforms[i + 1][2]);
        glm::vec4 clip = projection * (view * glm::vec4(car, 1.0f));
        if (clip.w != 0.0f)
            clip /= clip.w;
        float alpha = 0.0f;
        glm::mat4 rotation(1.0f);
        glm::vec4 position(0.0f);
        cTransform* transform = marker->getTransform();
        // A car well inside the picture skips this block, keeps an alpha of 0 and so shows no
        // marker. With a usual perspective projection a car behind the camera gets a depth above 1
        // after the division, so the z test catches it.
        if (std::fabs(clip.x) > 0.9f || std::fabs(clip.y) > 0.9f || std::fabs(clip.z) > 1.0f) {
            const glm::vec3 d = player - car;
            const float distance = glm::length(d);
            glm::vec3 u = distance > 0.0f ? d / distance : glm::vec3(0.0f);
            // Into the camera's frame: the components along its axes.
            u = glm::vec3(glm::dot(u, glm::vec3(cameraMatrix[0])), glm::dot(u, glm::vec3(cameraMatrix[1])),
                          glm::dot(u, glm::vec3(cameraMatrix[2])));
            // Dividing by the larger part pushes the direction out to the edge of a square, and
            // the factor -0.9 turns it towards the car. A u with x 0.3 and z 0.6 becomes 0.5 and
            // 1, which puts the marker at (-0.45, -0.9).
            const float larger = std::max(std::fabs(u.x), std::fabs(u.z));
            if (larger > 0.0f)
                u /= larger;
            const glm::vec3 m(-0.9f * u.x, -0.9f * u.z, 0.99f);
            if (m.y < -0.3f) {
                // Nearer cars and lower markers show more strongly, and from a distance of 80 the
                // marker is gone. At a distance of 40 with m.y at -0.9, f is 0.5, w about 0.857
                // and inner about 0.357, so alpha is about 0.87 before it is halved below.
                const float f = cindervaleHudClampOrLow(distance * 0.0125f, 0.0f, 1.0f);
                const float w = std::fabs(m.y + 0.3f) * 1.4285715f;
                const float inner = 1.0f - (1.0f - f * f) * w;
                alpha = 1.0f - inner * inner;
            }
            // Takes the screen point back through the HUD camera's projection and then by its
            // matrix into the HUD scene.
            position = hud * (hudInverseProjection * glm::vec4(m.x, m.y, 0.99f, 1.0f));
            if (position.w != 0.0f)
                position /= position.w;
            const glm::vec3 n = -glm::normalize(m);
            const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), n));
            glm::mat4 frame(1.0f);
            frame[0] = glm::vec4(n, 0.0f);
            frame[1] = glm::vec4(side, 0.0f);
            frame[2] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
            // Read from right to left: the marker is shrunk, tipped by -90 degrees about x, turned
            // by 112.5 degrees about y and then set on the frame whose first axis points back from
            // the edge to the middle.
            rotation = frame * glm::rotate(glm::mat4(1.0f), 1.9634954f, glm::vec3(0, 1, 0)) *
                       glm::rotate(glm::mat4(1.0f), -1.5707964f, glm::vec3(1, 0, 0)) *
                       glm::scale(glm::mat4(1.0f), glm::vec3(0.005f));
            if (transform) {
                transform->setPosition(glm::vec4(glm::vec3(position), 0.0f));
                const glm::vec4 rows[3] = {rotation[0], rotation[1], rotation[2]};
                transform->setRotationMatrix(rows);
            }
        }
        alpha *= 0.5f;
        auto* car_ = static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(block->carNativeStructs[i + 1]);
        if (car_ && (car_->finished || !car_->visible))
            alpha = 0.0f;
        // The markers belong to the race screen: none over a cut scene or an intro flight.
        if (!block->visible)
            alpha = 0.0f;
        // The colour is written in each step, even at alpha 0, as this is what removes a marker
        // when its car comes into view.
        if (IRenderComponent* render = renderComponentIn(marker))
            render->setColor(1.0f, 1.0f, 1.0f, alpha);
    }
}

