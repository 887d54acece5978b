#include "engine/game/common/castleMenu.h"

#include "engine/base/menu/cMenu.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cKernel.h"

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
