// The HUD's labels: each label of the layout placed on its camera frame of the HUD scene and
// written with pooled glyph objects, with the animation and colour rules of the named labels.
#include "engine/game/cindervale/cCindervaleHudScript.h"

#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cLevel.h"
#include "engine/base/cNearData.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


float cindervaleHudLabelsClampOrLow(float value, float low, float high)
{
    // A NaN time ends as the low bound, so the scales and fades worked out from it stay finite.
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

// Reads a camera's place, axes and group from the level. Without a level the result is the origin
// with unit axes and group 255. The callers here don't check the returned flag, so such a label is
// still laid out.
bool frameOf(ILevel* level, const char* name, glm::vec3& position, glm::vec3* rows, uint8_t& group)
{
    float at[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    group = 255;
    const bool found = level && level->getCameraFrame(name, at, rotation, &group);
    position = glm::vec3(at[0], at[1], at[2]);
    for (int i = 0; i < 3; ++i)
        rows[i] = glm::vec3(rotation[i * 4], rotation[i * 4 + 1], rotation[i * 4 + 2]);
    return found;
}

// The environment text member named by the label's text is emptied.
void emptyMember(IScriptEnvironment* environment, const tHudLabel& label)
{
    // stepLabels reads the text from this member again in each step, so blanking the local copy
    // alone would bring a finished message back. The size test keeps the write inside the member.
    if (char* member = label.text ? static_cast<char*>(environment->getParameter(label.text)) : nullptr)
        if (environment->getParameterSize(label.text) > 0)
            member[0] = '\0';
}

// The row of a label named "<prefix>.00k" with k 0 to 4, or -1.
int summaryRow(const char* name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // The length must be exact, so "points_points.003" gives 3 while ".0031" and ".005" give -1.
    // Callers use the row as an index into summaryScoreScale.
    if (std::strncmp(name, prefix, n) != 0 || std::strlen(name) != n + 4 || std::strncmp(name + n, ".00", 3) != 0)
        return -1;
    const char digit = name[n + 3];
    return digit >= '0' && digit <= '4' ? digit - '0' : -1;
}

} // namespace

// Frees the glyphs of the label's last drawn text, one glyph in use per character, so "11" frees
// two glyphs of the pool for '1'. They are hidden but keep their objects for takeGlyph. It must
// run while lastTexts still holds the old text, and it also uses up the label's redraw request.
void cCindervaleHudScript::clearLabel(cCindervaleHudScriptNativeStruct::tStruct* block, int32_t label)
{
    char* last = lastTexts[label].data();
    for (const char* c = last; *c; ++c) {
        for (tGlyph& glyph : glyphPools[label][static_cast<uint8_t>(*c)]) {
            if (!glyph.inUse)
                continue;
            glyph.inUse = 0;
            if (IRenderComponent* render = renderComponentIn(glyph.object); render && block->renderTarget)
                block->renderTarget->setRenderComponentVisible(render, 0, FLT_MAX);
            break;
        }
    }
    last[0] = '\0';
    hudLabels(block)[label].redraw = 0;
}

void cCindervaleHudScript::measureCharacter(cCindervaleHudScriptNativeStruct::tStruct* block, int32_t label, uint8_t character)
{
    tHudCharacterSet& set = hudCharacterSets(block)[hudLabels(block)[label].characterSet];
    if (set.characterAdvance[character] != FLT_MAX || set.characterHeight[character] != FLT_MAX ||
        set.characterObjectIDs[character] == cCindervaleHudLoader::NO_GLYPH)
        return;
    // The zeros are stored before the geometry is looked for, so a glyph without any is tried once
    // and from then on has no width.
    set.characterAdvance[character] = 0.0f;
    set.characterHeight[character] = 0.0f;
    // The glyph stays free: the label's layout takes this one again.
    IRenderComponent* render = renderComponentIn(takeGlyph(block, label, character)->object);
    ILodData* lod = render ? render->getLodData() : nullptr;
    if (IGeometry* geometry = lod ? lod->getGeometry(-1.0f) : nullptr) {
        glm::vec4 low(0.0f), high(0.0f);
        geometry->getMinMax(low, high);
        // The advance is the width of the glyph's box: x from -0.2 to 0.3 gives 0.5.
        set.characterAdvance[character] = high.x - low.x;
        set.characterHeight[character] = high.y - low.y;
    }
}

// Hands out a free glyph of the label's pool for this character, or makes one. It doesn't mark the
// glyph as used, so the caller must set inUse before asking for the same character again. The
// pointer holds only until the pool grows.
cCindervaleHudScript::tGlyph* cCindervaleHudScript::takeGlyph(cCindervaleHudScriptNativeStruct::tStruct* block, int32_t label, uint8_t character)
{
    const tHudLabel& entry = hudLabels(block)[label];
    std::vector<tGlyph>& pool = glyphPools[label][character];
    for (tGlyph& glyph : pool) {
        if (glyph.inUse)
            continue;
        // A glyph used before may still carry a colour from applyGlyphRules and was hidden when it
        // was freed, so both are set anew.
        if (IRenderComponent* render = renderComponentIn(glyph.object)) {
            render->setColor(entry.color[0], entry.color[1], entry.color[2], 1.0f);
            if (block->renderTarget)
                block->renderTarget->setRenderComponentVisible(render, 1, 0.0f);
        }
        return &glyph;
    }
    tHudCharacterSet& set = hudCharacterSets(block)[entry.characterSet];
    tGlyph glyph{};
    char name[64];
    // The pool's size tells the instances apart: the second 'A' of a set named "big" is called
    // "big_'A'.001 char".
    std::snprintf(name, sizeof(name), "%s_'%c'.%03d char", set.name, static_cast<char>(character),
                  static_cast<int>(pool.size()));
    if (set.level)
        glyph.object = set.level->createInstanceAutoId(static_cast<int32_t>(set.characterObjectIDs[character]), name, 0,
                                                      nullptr);
    glyph.nearData = attachFadeRecord(glyph.object, 1.0f);
    if (IRenderComponent* render = renderComponentIn(glyph.object)) {
        render->setColor(entry.color[0], entry.color[1], entry.color[2], 1.0f);
        if (block->renderTarget)
            block->renderTarget->addRenderComponent(render);
    }
    // A glyph whose object could not be made is kept too, so later calls get this empty entry back
    // and don't try again each time.
    pool.push_back(glyph);
    return &pool.back();
}

// Finds where a label stands this step and moves its timers on. It may blank the text, change the
// label's colour and write to the block, and it returns false when nothing is left to draw. It
// runs before the glyphs are taken, so they get the new colour, and before applyGlyphRules, whose
// fades read the timers advanced here.
bool cCindervaleHudScript::layoutLabelFrame(IScriptEnvironment* environment, cCindervaleHudScriptNativeStruct::tStruct* block, int32_t index, char* text,
                                            tFrame& frame)
{
    tHudLabel& label = hudLabels(block)[index];
    const char* name = label.name;
    const float dt = frameSeconds();
    glm::vec3 rows[3];
    frame.scale = 1.0f;
    // movingScore stands between two other cameras and has its frame built from them below.
    if (std::strcmp(name, "movingScore") != 0) {
        frameOf(block->level, name, frame.base, rows, frame.group);
        frame.x = rows[0];
        frame.y = rows[1];
        frame.z = rows[2];
    }
    int row = -1;
    if (std::strcmp(name, "movingScore") == 0) {
        // The flight takes half a second, since the time grows at double speed. At 0.25 the text
        // is a quarter of the way from "score" to its goal, which is "score_error" for a text
        // starting with a minus and "total_score" otherwise.
        block->scoreMovingTime += 2.0f * dt;
        if (block->scoreMovingTime < 1.0f) {
            glm::vec3 target, start, ignored[3];
            uint8_t startGroup = 255;
            frameOf(block->level, text[0] == '-' ? "score_error" : "total_score", target, ignored, frame.group);
            frameOf(block->level, "score", start, rows, startGroup);
            frame.x = rows[0];
            frame.y = rows[1];
            frame.z = rows[2];
            frame.base = start + (target - start) * block->scoreMovingTime;
        } else {
            // The flight is over: the time goes back to 0 and the member is emptied, or the same
            // score would be read and fly again. The axes stay unset, which does no harm as an
            // empty text is not drawn.
            block->scoreMovingTime = 0.0f;
            text[0] = '\0';
            emptyMember(environment, label);
            frame.group = 255;
        }
    } else if (std::strcmp(name, "total_score") == 0) {
        // The extra scale starts at four characters, so "999" keeps its size and "1000" is scaled.
        if (std::strlen(text) > 3)
            frame.scale *= block->totalScoreScale;
        std::memcpy(label.color, block->scoreTextColor, sizeof(label.color));
    } else if (std::strcmp(name, "score") == 0) {
        frame.scale = block->scoreScale;
    } else if (std::strcmp(name, "score.001") == 0) {
        const float u = block->scoreBonusScale;
        if (u < 1.0f) {
            // Up to 1 the bonus swells and shrinks back: b rises to 1 at u = 0.5, where the scale
            // is 1.9, and at 0.25 the scale is 1.225.
            const float b = u < 0.5f ? 2.0f * u : 1.0f - 2.0f * (u - 0.5f);
            frame.scale = 0.9f * b * b + 1.0f;
        } else if (block->bonusScoreMoveIsEnabled == 1) {
            glm::vec3 target, ignored[3];
            frame.scale = 1.0f;
            frameOf(block->level, "total_score", target, ignored, frame.group);
            // From 1 to 2 the bonus glides to the total score and slows on the way: u = 1.5 has
            // already covered 0.75 of it. applyGlyphRules fades it by 2 - u, so it has vanished
            // when it arrives.
            const float along = 1.0f - (2.0f - u) * (2.0f - u);
            frame.base = frame.base + (target - frame.base) * along;
        }
    } else if (std::strcmp(name, "text_encourage") == 0) {
        if (block->encourageTextVisibleTime >= 0.0f) {
            // The text starts at three times its size and settles within half a second: at 0.25
            // seconds b is 0.125 and the scale 1.125.
            const float b = cindervaleHudLabelsClampOrLow(block->encourageTextVisibleTime * 0.5f, 0.0f, 0.25f);
            frame.scale = 2.0f * std::pow(1.0f - 4.0f * b, 4.0f) + 1.0f;
        }
    } else if (std::strcmp(name, "info_output") == 0) {
        frame.scale = 1.0f;
        if (text[0] != '\0') {
            // The time climbs to hudInfoTextVisibleTime and then falls back to 0, and the text's
            // fade is that time cut off at 1. With a limit of 3 a message fades in for one second,
            // holds for four and fades out for one.
            if (block->incInfoTextVibility) {
                block->infoTextVisible += dt;
                if (block->infoTextVisible > block->hudInfoTextVisibleTime) {
                    block->infoTextVisible = block->hudInfoTextVisibleTime;
                    block->incInfoTextVibility = 0;
                }
            } else {
                block->infoTextVisible -= dt;
                if (block->infoTextVisible < 0.0f) {
                    block->infoTextVisible = 0.0f;
                    block->incInfoTextVibility = 1;
                }
            }
        }
        // A time of 0 with a text means that the message has run out, so its member is emptied as
        // well. If the text vanished first, the time is reset instead, so that the next message
        // starts its fade from 0.
        if (block->infoTextVisible == 0.0f && text[0] != '\0') {
            text[0] = '\0';
            emptyMember(environment, label);
        } else if (text[0] == '\0' && block->infoTextVisible != 0.0f) {
            block->infoTextVisible = 0.0f;
            block->incInfoTextVibility = 1;
        }
    } else if (std::strncmp(name, "text_achi_", 10) == 0) {
        frame.scale = 1.0f;
        if (text[0] != '\0') {
            // The text_achi_ labels share one timer, so a single one of them counts it down. If
            // each did, the popup would end sooner the more lines it had.
            if (std::strcmp(name, "text_achi_02") == 0)
                block->achievementTextVisible -= dt;
            if (block->achievementTextVisible <= 0.0f) {
                block->achievementTextVisible = 0.0f;
                text[0] = '\0';
                emptyMember(environment, label);
            }
        }
    } else if (std::strcmp(name, "startcount") == 0) {
        // The digits 1 to 3 are white and other texts yellow. The colour goes into the label, from
        // which takeGlyph passes it to the glyphs.
        if (text[0] == '1' || text[0] == '2' || text[0] == '3')
            label.color[0] = label.color[1] = label.color[2] = 1.0f;
        else
            std::memcpy(label.color, block->yellowColor, sizeof(label.color));
        const float b = cindervaleHudLabelsClampOrLow(block->startCountTime, 0.0f, 0.25f);
        // A fresh count appears at six times its size and shrinks quickly: at 0.125 seconds the
        // scale is 1.3125, and from 0.25 on it is 1.
        frame.scale = 1.0f + 5.0f * std::pow(1.0f - 4.0f * b, 4.0f);
    } else if ((row = summaryRow(name, "points_points")) >= 0) {
        float& t = block->summaryScoreScale[row];
        if (t == 0.0f) {
            frame.scale = 1.0f;
        } else if (t >= 0.8f && t <= 1.8f) {
            // While the row's timer falls from 1.8 to 0.8 the points swell and shrink once: at 1.3
            // the scale is 2, at 1.05 it is 1.25.
            const float v = t - 0.8f;
            const float w = v <= 0.5f ? 2.0f * v : 1.0f - 2.0f * (v - 0.5f);
            frame.scale = w * w + 1.0f;
        }
        // The timer runs faster above 1 and stops at 0, where the points rest at normal size.
        t = t > 1.0f ? t - 1.3f * dt : t - dt;
        t = std::max(t, 0.0f);
    } else if ((row = summaryRow(name, "time_bonus")) >= 0) {
        // This label reads its row's timer without moving it, since the points label of the same
        // row counts it down. A timer of 1.8 gives a scale of 1.4.
        const float t = block->summaryScoreScale[row];
        if (t > 1.0f)
            frame.scale = (t - 1.0f) * 0.5f + 1.0f;
    }
    // With the race screen out of view its labels are blanked, while labels of other groups are
    // still drawn. The test stands last, so the timers above run on for a hidden label too.
    if (block->visible == 0 && frame.group == block->hudGroupId)
        text[0] = '\0';
    return text[0] != '\0';
}

// Sets the colour and fade of one glyph after takeGlyph has given it the label's colour and
// stepLabels has stored its position. Both must come first, as the rules here override the colour
// and read the position.
void cCindervaleHudScript::applyGlyphRules(cCindervaleHudScriptNativeStruct::tStruct* block, const char* text, int32_t index, size_t i, uint8_t character,
                                           tGlyph& glyph)
{
    tHudLabel& label = hudLabels(block)[index];
    const char* name = label.name;
    IRenderComponent* render = renderComponentIn(glyph.object);
    if (std::strcmp(name, "position") == 0 && i == 0 && render) {
        // Red comes before yellow: with lastPosition set even a '1' turns red. Only the first
        // character is treated this way.
        const float* colour = block->lastPosition != 0 ? block->redColor
                              : character == '1'     ? block->yellowColor
                                                     : label.color;
        render->setColor(colour[0], colour[1], colour[2], 1.0f);
    }
    float fade = 1.0f;
    int row = -1;
    if (std::strcmp(name, "movingScore") == 0) {
        fade = 1.0f - block->scoreMovingTime;
    } else if (std::strcmp(name, "score.001") == 0) {
        fade = block->scoreBonusScale >= 1.0f ? 2.0f - block->scoreBonusScale : 1.0f;
    } else if (std::strcmp(name, "text_encourage") == 0) {
        fade = cindervaleHudLabelsClampOrLow(block->encourageTextVisible, 0.0f, 1.0f);
    } else if (std::strncmp(name, "text_achi_", 10) == 0) {
        fade = std::min(block->achievementTextVisible, 1.0f);
    } else if (std::strncmp(name, "drafting", 8) == 0) {
        // Squaring makes the text weak for longer: a visibility of 0.5 gives a fade of 0.25.
        fade = block->draftingTextVisibility * block->draftingTextVisibility;
    } else if (std::strcmp(name, "award.005") == 0 || std::strcmp(name, "award.027") == 0) {
        fade = block->awardAchievementAlpha;
    } else if (std::strcmp(name, "award.000") == 0) {
        // The marker object is put at the last character, so it follows the end of the text
        // however long that is. Looking at i + 1 is fine, since the text ends with a zero.
        if (text[i + 1] == '\0' && block->level)
            if (IObject* marker = block->level->getObjectByName("back_pause.021"))
                placeObject(marker, glyph.position[0], glyph.position[1], glyph.position[2]);
    } else if (std::strcmp(name, "info_output") == 0) {
        fade = std::min(block->infoTextVisible, 1.0f);
    } else if ((row = summaryRow(name, "time_bonus")) >= 0) {
        const float t = block->summaryScoreScale[row];
        // The bonus fades out as its timer falls: full from 1.7 up, 0.5 at 1.2 and nothing below
        // 0.7.
        fade = t < 0.7f ? 0.0f : cindervaleHudLabelsClampOrLow(t - 0.7f, 0.0f, 1.0f);
    }
    // The fade is written for labels without a rule as well, which keep the 1 set above.
    if (glyph.nearData)
        glyph.nearData->factor = fade;

    // Yellow marks the chosen one of the two award entries. takeGlyph reads a label's colour when
    // it draws, so an entry that comes later in this pass has the new colour at once and an
    // earlier one gets it when it is next drawn.
    tHudLabel* resume = hudLabel(block, "award.015");
    tHudLabel* restart = hudLabel(block, "award.016");
    const float* first = block->awardsContinueSelected != 0 ? block->yellowColor : block->defaultColor;
    const float* second = block->awardsContinueSelected != 0 ? block->defaultColor : block->yellowColor;
    if (resume)
        std::memcpy(resume->color, first, sizeof(resume->color));
    if (restart)
        std::memcpy(restart->color, second, sizeof(restart->color));
}

void cCindervaleHudScript::stepLabels(IScriptEnvironment* environment)
{
    cCindervaleHudScriptNativeStruct::tStruct* block = hudBlockOf(environment);
    tHudLabel* labels = hudLabels(block);
    tHudCharacterSet* sets = hudCharacterSets(block);
    if (!labels || !sets)
        return;
    // The limit is the number of pools made by init, since glyphPools and lastTexts are indexed by
    // label below.
    const int32_t count = std::min<int32_t>(block->nLabel, static_cast<int32_t>(glyphPools.size()));
    for (int32_t index = 0; index < count; ++index) {
        tHudLabel& label = labels[index];
        char text[TEXT_SIZE] = "";
        if (label.refValueFromEnvironment) {
            const char* member = label.text ? static_cast<const char*>(environment->getParameter(label.text)) : nullptr;
            // A label whose member is missing keeps the glyphs it last drew, because the step
            // leaves it before clearLabel.
            if (!member) {
                LOG_WRN(GAME, "There is no refValue with name <%s>!", label.text ? label.text : "");
                continue;
            }
            // A member is read only as far as it reaches.
            const size_t size = std::min<size_t>(environment->getParameterSize(label.text), TEXT_SIZE - 1);
            std::snprintf(text, sizeof(text), "%.*s", static_cast<int>(size), member);
        } else if (label.text) {
            copyField(text, localText(label.text));
        }
        char* last = lastTexts[index].data();
        // A hidden label is cleared once. After that its last text is empty and the later steps
        // have nothing to do for it.
        if (!label.visible) {
            if (last[0] != '\0')
                clearLabel(block, index);
            continue;
        }
        // A label that isn't dynamic is laid out again only for a new text or a redraw request,
        // and otherwise its glyphs stay as they are.
        if (!label.dynamic && !label.redraw && std::strcmp(text, last) == 0)
            continue;
        // The old glyphs are freed before new ones are taken, so a change from "10" to "01" uses
        // the same two objects and the pools don't grow.
        clearLabel(block, index);

        tFrame frame{};
        // clearLabel has left the last text empty, which matches a label without glyphs.
        if (!layoutLabelFrame(environment, block, index, text, frame))
            continue;
        const tHudCharacterSet& set = sets[label.characterSet];
        const size_t n = std::strlen(text);
        for (size_t i = 0; i < n; ++i)
            measureCharacter(block, index, static_cast<uint8_t>(text[i]));
        float width = 0.0f;
        if (label.fixSize != 0.0f)
            width = label.fixSize * static_cast<float>(n);
        else
            for (size_t i = 0; i < n; ++i)
                width += set.characterAdvance[static_cast<uint8_t>(text[i])];
        // The text runs along frame.x from the base. A width of 2 moves the base back by 2 for
        // right alignment, so the text ends at the camera's place, and by 1 for the middle.
        if (label.alignment == cCindervaleHudLoader::ALIGN_RIGHT)
            frame.base -= width * frame.x;
        else if (label.alignment == cCindervaleHudLoader::ALIGN_MIDDLE)
            frame.base -= (width / 2.0f) * frame.x;

        float cursor = 0.0f;
        // The scale enlarges each glyph about its own place, while the spacing and the width stay
        // unscaled. For a label that isn't dynamic the scale is ignored, as it would freeze at the
        // value of its last redraw.
        const float rowScale = label.dynamic ? frame.scale : 1.0f;
        for (size_t i = 0; i < n; ++i) {
            const auto ch = static_cast<uint8_t>(text[i]);
            if (set.characterObjectIDs[ch] == cCindervaleHudLoader::NO_GLYPH)
                continue;
            tGlyph* glyph = takeGlyph(block, index, ch);
            // Marked at once, so that the same character later in the text gets another glyph.
            glyph->inUse = 1;
            if (glyph->nearData)
                glyph->nearData->factor = 1.0f;
            const tHudCharacterSet& writable = hudCharacterSets(block)[label.characterSet];
            const float advance = label.fixSize != 0.0f ? label.fixSize : writable.characterAdvance[ch];
            // Half the advance goes before the glyph and half after it, which puts it in the
            // middle of its cell. Advances of 0.4 and 0.6 place the centres at 0.2 and 0.7 and
            // leave the cursor at 1.0. The character's own offset moves its glyph but not the
            // cursor.
            cursor += advance / 2.0f;
            const glm::vec3 at = frame.base + (cursor + writable.characterOffsetX[ch]) * frame.x;
            glyph->position[0] = at.x;
            glyph->position[1] = at.y;
            glyph->position[2] = at.z;
            applyGlyphRules(block, text, index, i, ch, *glyph);
            if (cTransform* transform = glyph->object ? glyph->object->getTransform() : nullptr) {
                transform->setPosition(glm::vec4(at, 0.0f));
                const glm::vec4 rows[3] = {glm::vec4(frame.x * rowScale, 0.0f), glm::vec4(frame.y * rowScale, 0.0f),
                                           glm::vec4(frame.z * rowScale, 0.0f)};
                transform->setRotationMatrix(rows);
            }
            cursor += advance / 2.0f;
        }
        // Stores the text as drawn, so clearLabel later frees these same glyphs. Characters
        // without a glyph do no harm in it, as their pools are empty.
        copyField(lastTexts[index].data(), TEXT_SIZE, text);
    }
}
