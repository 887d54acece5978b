/*
 * Finds menu items by id, passes calls, commands and values to them, and builds and fills the
 * environment behind the high score rows. menuItem gives NULL without a menu, an id or a match,
 * and the helpers built on it hand that on. The creating and filling functions meet only through
 * the key names, numbered from 0, so a change to the pattern must be made in both.
 */
#include "engine/game/common/castleMenu.h"

#include "engine/base/menu/cMenu.h"
#include "engine/game/gameSingletons.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/script/IScript.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

} // namespace

IScriptComponent* menuItem(const char* id)
{
    cMenu* menu = menuSystem();
    return menu && id ? menu->findItemById(id) : nullptr;
}

IScriptEnvironment* menuItemEnvironment(const char* id)
{
    return environmentOf(menuItem(id));
}

int callMenuItem(const char* id, const char* function, const char* parameters)
{
    return callScript(menuItem(id), function, parameters);
}

int runMenuCommand(const char* command, const char* parameters)
{
    cMenu* menu = menuSystem();
    return menu ? menu->runCommand(command, parameters) : 0;
}

uint8_t steppedVolume(uint8_t volume, const char* step)
{
    // The step is narrowed to int8_t, so it has to lie within -128 to 127. NULL, or text that does
    // not start with a number, counts as 0 and returns the volume unclamped.
    const auto delta = static_cast<int8_t>(step ? std::atoi(step) : 0);
    if (delta == 0)
        return volume;
    // The sum is clamped before it is narrowed: 5 with a step of "-10" gives 0, not 251, and 95
    // with "10" gives 100.
    return static_cast<uint8_t>(clampFloat(static_cast<float>(delta + volume), 0.0f, 100.0f));
}

// Answers 1 for the two names it handles and 0 otherwise. The flag lasts for one click: the first
// "onClickBack" after it is set opens "profile_settings", the next one "main_menu".
int answerScorePageBack(const char* name, bool& comingFromFinalWin)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "comingFromFinalWin") == 0) {
        comingFromFinalWin = true;
        if (auto* settings = parameterOf<int32_t>(menuItemEnvironment("profile_settings"), "isComingFromFinalWin"))
            *settings = 1;
        return 1;
    }
    if (std::strcmp(name, "onClickBack") == 0) {
        const bool back = comingFromFinalWin;
        comingFromFinalWin = false;
        runMenuCommand("setPage", back ? "profile_settings" : "main_menu");
        return 1;
    }
    return 0;
}

IScriptEnvironment* createHighScoresEnvironment(int rows)
{
    IScriptEnvironment* environment = createCastleEnvironment({{IScript::SCRIPT_PARAMETER_POINTER, "level"},
                                                               {IScript::SCRIPT_PARAMETER_POINTER, "profile"},
                                                               {IScript::SCRIPT_PARAMETER_INT32, "isComingFromFinalWin"}});
    for (int n = 0; environment && n < rows; ++n) {
        // Room for any row number: 9 letters, up to 10 digits, "Score" and the end mark take 25
        // bytes.
        char name[32];
        std::snprintf(name, sizeof(name), "highScore%dName", n);
        environment->addParameter(IScript::SCRIPT_PARAMETER_TEXT, name);
        std::snprintf(name, sizeof(name), "highScore%dScore", n);
        environment->addParameter(IScript::SCRIPT_PARAMETER_INT32, name);
    }
    return environment;
}

void fillHighScoreRows(IScriptEnvironment* environment, int rows, uint8_t entries,
                       const std::function<const char*(uint8_t entry, uint32_t* score)>& entryOf)
{
    for (int n = 0; environment && n < rows; ++n) {
        char nameKey[32], scoreKey[32];
        std::snprintf(nameKey, sizeof(nameKey), "highScore%dName", n);
        std::snprintf(scoreKey, sizeof(scoreKey), "highScore%dScore", n);
        uint32_t score = 0;
        // With 10 rows and 3 entries, rows 0 to 2 come from entryOf and rows 3 to 9 show the
        // placeholder name with score 0.
        const char* player = n < entries ? entryOf(static_cast<uint8_t>(n), &score) : localizedText("Anonymous");
        // The name is written straight into the parameter's own memory, hence the size check
        // first; a longer name is cut to fit.
        if (char* text = static_cast<char*>(environment->getParameter(nameKey));
            text && environment->getParameterSize(nameKey) >= IScript::TEXT_PARAMETER_SIZE)
            std::snprintf(text, IScript::TEXT_PARAMETER_SIZE, "%s", player ? player : "");
        setParameter<int32_t>(environment, scoreKey, static_cast<int32_t>(score));
    }
}
