#include "engine/game/common/castleMenu.h"

#include "engine/base/menu/cMenu.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>
#include <cstring>

namespace {

cMenu* menuSystem()
{
    return kernelSingleton<cMenu>(ClassID::MENU);
}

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
    const auto delta = static_cast<int8_t>(step ? std::atoi(step) : 0);
    if (delta == 0)
        return volume;
    return static_cast<uint8_t>(clampFloat(static_cast<float>(delta + volume), 0.0f, 100.0f));
}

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
