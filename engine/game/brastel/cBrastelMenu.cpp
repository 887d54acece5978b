// cBrastel: what the menu's pages and items get when the menu starts.

#include "engine/game/brastel/cBrastel.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/cBrastelMenuMapPageScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cstdio>

namespace {

// The environment of the menu's page or item of that id; NULL (and so skipped) when missing.
IScriptEnvironment* itemEnvironment(const char* id)
{
    cMenu* menu = menuSystem();
    return menu ? environmentOf(menu->findItemById(id)) : nullptr;
}

} // namespace

// Hands the menu's items the profile and the other pointers they work with. The menu must be
// loaded first, because items are found by id, and an item missing from the menu is simply passed
// over.
void cBrastel::initMenu()
{
    cMenu* menu = menuSystem();
    if (!menu)
        return;
    menu->load();
    if (IScriptEnvironment* environment = itemEnvironment("options")) {
        setParameter<cBrastelProfile*>(environment, "profile", profile);
        setParameter<IGame*>(environment, "brastel", this);
    }
    for (const char* id : {"button_new_game", "profiles", "achievements"})
        setParameter<cBrastelProfile*>(itemEnvironment(id), "profile", profile);
    // At least 7 fields are set up however few profiles exist: 3 profiles give fields 0 to 6, and
    // 9 give 0 to 8.
    const uint32_t fields = std::max<uint32_t>(7, profile ? profile->getNumProfiles() : 0);
    for (uint32_t i = 0; i < fields; ++i) {
        char id[32];
        std::snprintf(id, sizeof(id), "profile_field_%u", i);
        IScriptEnvironment* environment = itemEnvironment(id);
        setParameter<int32_t>(environment, "profileIndex", static_cast<int32_t>(i));
        setParameter<cBrastelProfile*>(environment, "profile", profile);
    }
    // Stops at the first missing id, so the buttons must be numbered without gaps from territory0.
    // The limit of 255 also lets the uint8_t counter end the loop; with <= it would wrap to 0 and
    // never finish.
    for (uint8_t territory = 0; territory < 255; ++territory) {
        char id[32];
        std::snprintf(id, sizeof(id), "territory%u", territory);
        auto* button = cBrastelMenuTerritoryButtonScript::dataOf(itemEnvironment(id));
        if (!button)
            break;
        button->view = view;
        button->mainRenderTarget = mainRenderTarget;
        button->profile = profile;
        button->territoryId = territory;
    }
    // Unlike the territories, a missing number doesn't end this loop; the other items still get
    // their difficulty.
    for (int32_t difficulty = 0; difficulty <= 4; ++difficulty) {
        char id[32];
        std::snprintf(id, sizeof(id), "changeDifficulty%d", difficulty);
        setParameter<int32_t>(itemEnvironment(id), "difficulty", difficulty);
    }
    for (const char* id : {"changeDifficulty", "profile_settings", "fullscreenOnOff", "high_scores", "leaderboard",
                           "messageBoxSelectTutorial", "map", "final_win"})
        setParameter<cBrastelProfile*>(itemEnvironment(id), "profile", profile);
    // The map page reaches the menu script's environment through this pointer, so
    // menuScriptComponent must be set up before initMenu runs.
    setParameter<IScriptEnvironment*>(itemEnvironment("map"), "menuScriptEnvironment",
                                      environmentOf(menuScriptComponent));
    if (auto* lodData = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        lodData->applyModifiers();
}

void cBrastel::killMenu()
{
    if (cMenu* menu = menuSystem())
        menu->unload();
}
