/*
 * Drives two menu pages whose state lives in the parameters of their script environments, so the
 * script objects hold nothing themselves. The main menu acts on "onShow" alone: it reads the
 * profile through the new-game button, then either fills in the greeting or changes page. The
 * final-win page is a small state machine around finalWinScreenTimer, where FLT_MAX means idle, a
 * positive value the congratulations, and zero or less the credits. Its "onShow" starts the run,
 * step() feeds frame time to advance(), and "onHide" returns it to idle.
 */
#include "engine/game/brastel/cBrastelMenuMainMenuPageScript.h"

#include "engine/base/IText.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel/brastelMenuPages.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using F = cBrastelMenuFinalWinPageScript;

// Hands out the buffer only when it holds at least TEXT_PARAMETER_SIZE bytes, the bound
// setTextParameter() writes with; a smaller parameter gives null and is left alone.
char* textParameter(IScriptEnvironment* environment, const char* name)
{
    return environment && environment->getParameterSize(name) >= IScript::TEXT_PARAMETER_SIZE
               ? static_cast<char*>(environment->getParameter(name))
               : nullptr;
}

void setTextParameter(IScriptEnvironment* environment, const char* name, const char* value)
{
    // snprintf cuts a long value and still terminates it. A null value empties the text.
    if (char* text = textParameter(environment, name))
        std::snprintf(text, IScript::TEXT_PARAMETER_SIZE, "%s", value ? value : "");
}

// "Sir" or "Lady" in the current language; another gender byte leaves the text as it is.
void setGenderText(IScriptEnvironment* environment, const cBrastelProfile::tRecord& record)
{
    if (record.gender == cBrastelProfile::GENDER_MALE)
        setTextParameter(environment, "gender", localizedText("Sir"));
    else if (record.gender == cBrastelProfile::GENDER_FEMALE)
        setTextParameter(environment, "gender", localizedText("Lady"));
}

// Null for an index outside 0..nLabel-1 or a missing array, so callers may loop over the fixed
// line counts even when fewer labels exist.
IText* label(IScriptEnvironment* environment, int index)
{
    auto** texts = valueOf<IText**>(environment, "labelTexts");
    return texts && index >= 0 && index < intOf(environment, "nLabel") ? texts[index] : nullptr;
}

void placeLabel(IScriptEnvironment* environment, int index, float y, float alpha)
{
    if (IText* text = label(environment, index)) {
        text->setPosition(glm::vec4(512.0f, y, 1.0f, 1.0f));
        text->setAlpha(alpha);
    }
}

} // namespace

// ---- the main menu -----------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuMainMenuPageScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_TEXT, "gender"}, {SCRIPT_PARAMETER_TEXT, "playername"}});
}

int cBrastelMenuMainMenuPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name || std::strcmp(name, "onShow") != 0)
        return 0;
    // This page's own environment has no profile parameter, so the new-game button's is used.
    auto* profile = valueOf<cBrastelProfile*>(menuItemEnvironment("button_new_game"), "profile");
    // The negative test comes first because -1 cast to unsigned would be a huge number, not "no
    // profile".
    if (!profile || profile->getCurrentProfile() < 0 ||
        static_cast<uint32_t>(profile->getCurrentProfile()) >= profile->getNumProfiles()) {
        runMenuCommand("setPage", "profiles");
        return 1;
    }
    // The flag is written before "unselect" is called, so the button already sees the new value
    // there.
    intOf(menuItemEnvironment("button_new_game"), "isNewGame") = profile->getTerritoryCompleted(0) ? 0 : 1;
    callMenuItem("button_new_game", "unselect");
    const cBrastelProfile::tRecord* record = profile->getCurrentRecord();
    setGenderText(environment, *record);
    setTextParameter(environment, "playername", record->name);
    return 1;
}

// ---- the final win -----------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuFinalWinPageScript::createEnvironment()
{
    IScriptEnvironment* environment = createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "profile"},
                                                               {SCRIPT_PARAMETER_FLOAT, "finalWinScreenTimer"},
                                                               {SCRIPT_PARAMETER_FLOAT, "creditsVerticalPos"},
                                                               {SCRIPT_PARAMETER_INT32, "nLabel"},
                                                               {SCRIPT_PARAMETER_POINTER, "labelNodes"},
                                                               {SCRIPT_PARAMETER_POINTER, "labelTexts"},
                                                               {SCRIPT_PARAMETER_INT32, "finalWinMessageDisappeared"},
                                                               {SCRIPT_PARAMETER_TEXT, "gender"},
                                                               {SCRIPT_PARAMETER_TEXT, "profileName"}});
    // Keeps advance() idle until the first "onShow"; zero would start the credits at once.
    floatOf(environment, "finalWinScreenTimer") = FLT_MAX;
    return environment;
}

void cBrastelMenuFinalWinPageScript::init(IScriptEnvironment* environment)
{
    // The lines are drawn at twice the size their frames give them.
    for (int i = 0; i < intOf(environment, "nLabel"); ++i) {
        IText* text = label(environment, i);
        cTransform* transform = text ? text->getTransform() : nullptr;
        if (!transform)
            continue;
        float m[16];
        transform->getMatrix(m);
        // Only the first two rows of the 3x3 part are doubled; the third keeps its length and the
        // translation elements are not passed on.
        const glm::vec4 rows[3] = {glm::vec4(m[0], m[1], m[2], 0.0f) * 2.0f, glm::vec4(m[4], m[5], m[6], 0.0f) * 2.0f,
                                   glm::vec4(m[8], m[9], m[10], 0.0f)};
        text->setRotation(rows);
    }
    // 3 + 12 = 15 labels are expected, since advance() splits them by index: 0 to 2 congratulate,
    // 3 on are credits.
    KV_ASSERT_AS(GAME, NUM_CONGRAT_LINES + NUM_CREDITS_LINES == intOf(environment, "nLabel"),
                 "NUM_CONGRAT_LINES + NUM_CREDITS_LINES == nLabels");
    intOf(environment, "finalWinMessageDisappeared") = 0;
}

int cBrastelMenuFinalWinPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onHide") == 0) {
        floatOf(environment, "finalWinScreenTimer") = FLT_MAX;
        return 1;
    }
    if (std::strcmp(name, "onShow") != 0)
        return 0;
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    if (profile)
        profile->setFinalWinShown();
    floatOf(environment, "finalWinScreenTimer") = CONGRAT_SECONDS;
    floatOf(environment, "creditsVerticalPos") = START_POSITION;
    intOf(environment, "finalWinMessageDisappeared") = 0;
    // Hides what an earlier showing left visible; advance() raises the alphas again as it places
    // the lines.
    for (int i = 0; i < intOf(environment, "nLabel"); ++i)
        setCastleTextAlpha(label(environment, i), 0.0f);
    if (const cBrastelProfile::tRecord* record = profile ? profile->getCurrentRecord() : nullptr) {
        setGenderText(environment, *record);
        setTextParameter(environment, "profileName", record->name);
    }
    return 1;
}

void cBrastelMenuFinalWinPageScript::step(IScriptEnvironment* environment)
{
    advance(environment, frameSeconds());
}

float cBrastelMenuFinalWinPageScript::creditsAlpha(float y)
{
    // At y = 503 the alpha is (513 - 503) * 0.05 = 0.5, and at y = 48 it is (48 - 38) * 0.05 =
    // 0.5; from 58 to 493 it stays 1.
    float alpha = 1.0f;
    if (y > BAND_TOP - 20.0f)
        alpha = (BAND_TOP - y) * 0.05f;
    else if (y < BAND_BOTTOM + 20.0f)
        alpha = (y - BAND_BOTTOM) * 0.05f;
    return clampFloat(alpha, 0.0f, 1.0f);
}

void cBrastelMenuFinalWinPageScript::advance(IScriptEnvironment* environment, float dt)
{
    float& timer = floatOf(environment, "finalWinScreenTimer");
    float& position = floatOf(environment, "creditsVerticalPos");
    if (!environment || timer == FLT_MAX)
        return;
    if (timer > 0.0f) {
        timer -= dt;
        // The jump to the credits' start is not seen, because the alpha computed below from this
        // timer is already 0.
        if (timer <= 0.0f)
            position = CREDITS_START;
        else if (timer < 5.0f)
            position += 50.0f * dt;
        // With the timer running down from 12, 11 - timer keeps the lines dark for the first
        // second and reaches 1 at timer 10; in the last second the timer itself is the alpha, so
        // 0.3 s left gives 0.3.
        const float alpha = clampFloat(timer < 1.0f ? timer : CONGRAT_SECONDS - 1.0f - timer, 0.0f, 1.0f);
        for (int i = 0; i < NUM_CONGRAT_LINES; ++i)
            placeLabel(environment, i, position - LINE_SPACING * static_cast<float>(i), alpha);
        return;
    }
    const int labels = intOf(environment, "nLabel");
    position += 70.0f * dt;
    // With 15 labels the limit is 15 * 45 + 523 = 1198. The last line then stands at 1198 - 11 *
    // 45 = 703, above the band's 513, so the scroll restarts while no line is visible.
    if (position > static_cast<float>(labels) * LINE_SPACING + 523.0f)
        position = CREDITS_START;
    int32_t& disappeared = intOf(environment, "finalWinMessageDisappeared");
    // The congratulation lines need hiding just once per showing, as the loop below starts after
    // them; "onShow" clears the flag.
    if (!disappeared) {
        for (int i = 0; i < NUM_CONGRAT_LINES; ++i)
            setCastleTextAlpha(label(environment, i), 0.0f);
        disappeared = 1;
    }
    for (int i = NUM_CONGRAT_LINES; i < labels; ++i) {
        // Each line trails the one before by 45: at position 100 label 3 is at 100, label 4 at 55
        // with alpha 0.85, and label 5 at 10, below the band and hidden.
        const float y = position - static_cast<float>(i - NUM_CONGRAT_LINES) * LINE_SPACING;
        if (y > BAND_BOTTOM && y < BAND_TOP)
            placeLabel(environment, i, y, creditsAlpha(y));
        else
            setCastleTextAlpha(label(environment, i), 0.0f);
    }
}
