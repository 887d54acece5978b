// cBrastel2: the menu system and the data its pages get.

#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>

namespace {

constexpr const char* MENU_FILE = "menu.xml";
// The zombie mode's typed sequences: the code always, and the two letters once achievement 18
// is completed.
constexpr const char* ZOMBIE_CODE = "OTSVQAZEBBEYHPZMYZR";

// The code's argument; the menu keeps the pointer as given, so it lives as long as the program.
char zombieArgument[] = "BNQYNGV";

} // namespace

// Hands the game's script, cursor, view, camera and render target to the menu. The menu belongs to
// the kernel's side and can outlast this object, so whatever is handed over here has to be
// withdrawn in killMenuSystem().
void cBrastel2::initMenuSystem()
{
    cMenu* menu = menuSystem();
    if (!menu)
        return;
    menu->loadMenuXml(MENU_FILE);
    menu->setMenuScript(menuScriptComponent);
    menu->setCursor(cursor);
    menu->setView(view);
    menu->setCamera(camera);
    if (mainRenderTarget)
        menu->addRenderTarget(mainRenderTarget);
    if (cDependencyGraph* graph = dependencyGraph())
        menu->insert(graph, 1);
    // The three sequences share one callback. The long code passes zombieArgument and the single
    // letters pass null, which lets the callback tell them apart.
    menu->addCheat(ZOMBIE_CODE, zombieModeKeyCB, zombieArgument);
    menu->addCheat("Z", zombieModeKeyCB, nullptr);
    menu->addCheat("Y", zombieModeKeyCB, nullptr);
}

void cBrastel2::killMenuSystem()
{
    cMenu* menu = menuSystem();
    // The target goes with this game; a game made later must not find it in the menu.
    if (menu && mainRenderTarget)
        menu->removeRenderTarget(mainRenderTarget);
    // Without a profile only the render target is withdrawn and the other links stay as they are,
    // so the target's removal has to come before this test.
    if (!menu || !profile)
        return;
    if (cDependencyGraph* graph = dependencyGraph())
        menu->remove(graph);
    // The pointers are cleared rather than left, so the menu does not keep addresses of this
    // game's objects.
    menu->setMenuScript(nullptr);
    menu->setCursor(nullptr);
    menu->setView(nullptr);
    menu->setCamera(nullptr);
}

// The counterpart of load() in initMenuPages(). It leaves the links made by initMenuSystem()
// alone, which killMenuSystem() takes back.
void cBrastel2::unloadMenu()
{
    if (cMenu* menu = menuSystem())
        menu->unload();
}

// Null means either that there is no menu or that the lookup found nothing; initMenuPages() treats
// both as a page to skip.
IScriptComponent* cBrastel2::findMenuItem(const char* id)
{
    cMenu* menu = menuSystem();
    return menu ? menu->findItemById(id) : nullptr;
}

void cBrastel2::runMenuSequence(const char* sequence)
{
    if (cMenu* menu = menuSystem())
        menu->runCommand("runSequence", sequence);
}

// Fills the script environments of the menu's items with the data they work on. Each item is
// looked up by its id and passed over when it has no environment, so a menu without some of these
// pages still loads.
void cBrastel2::initMenuPages()
{
    cMenu* menu = menuSystem();
    if (!menu)
        return;
    // The pages are loaded first, since everything below looks for items in the loaded menu.
    menu->load();
    IScriptComponent* achievements = achievementScriptComponent;
    // The lambda captures nothing, so findMenuItem() must remain callable without an object. The
    // fill function runs at once and only with an environment that exists, so the fills need no
    // null check.
    auto give = [](const char* id, auto fill) {
        if (IScriptEnvironment* environment = environmentOf(findMenuItem(id)))
            fill(environment);
    };
    auto giveProfile = [this](IScriptEnvironment* environment) {
        setParameter<IBrastel2Profile*>(environment, "profile", profile);
    };
    give("options", [this, achievements](IScriptEnvironment* environment) {
        setParameter<IBrastel2Profile*>(environment, "profile", profile);
        setParameter<IScriptComponent*>(environment, "achievementScriptComponent", achievements);
        setParameter<cBrastel2*>(environment, "brastel2", this);
    });
    for (const char* id : {"button_new_game", "achievements", "profiles"})
        give(id, giveProfile);
    // At least six fields are served, even with no profile: three players give fields 0 to 5,
    // eight give 0 to 7. Fields without a menu item are passed over by give().
    const uint32_t profileFields = profile && profile->getNumPlayers() > 6 ? profile->getNumPlayers() : 6;
    for (uint32_t i = 0; i < profileFields; ++i) {
        char id[32];
        std::snprintf(id, sizeof(id), "profile_field_%u", i);
        give(id, [this, i](IScriptEnvironment* environment) {
            setParameter<int32_t>(environment, "profileIndex", static_cast<int32_t>(i));
            setParameter<IBrastel2Profile*>(environment, "profile", profile);
        });
    }
    // The territory buttons: the tutorial's first, then 0, 1, 2 ... until one is missing.
    for (int territory = -1; territory < 256; ++territory) {
        char id[32];
        // The pass with -1 stands for TUTORIAL_TERRITORY, whose number takes the place of -1 both
        // in the item's id and in territoryId.
        std::snprintf(id, sizeof(id), "territory%d", territory < 0 ? int(TUTORIAL_TERRITORY) : territory);
        IScriptEnvironment* environment = environmentOf(findMenuItem(id));
        // A missing tutorial button is merely skipped, but the first gap in the numbered ones ends
        // the search: with buttons 0, 1 and 3, button 3 gets no data.
        if (!environment) {
            if (territory < 0)
                continue;
            break;
        }
        setParameter<IWindowComponent*>(environment, "view", view);
        setParameter<IRenderTarget*>(environment, "mainRenderTarget", mainRenderTarget);
        setParameter<IBrastel2Profile*>(environment, "profile", profile);
        // The loop stops at 255, the largest number that fits this one-byte field.
        setParameter<uint8_t>(environment, "territoryId",
                              static_cast<uint8_t>(territory < 0 ? TUTORIAL_TERRITORY : territory));
    }
    // Items 0 to 4 learn their own number here. The later loop over the same ids adds the profile
    // for 0 to 3 only.
    for (int32_t difficulty = 0; difficulty <= 4; ++difficulty) {
        char id[40];
        std::snprintf(id, sizeof(id), "profileSettings_difficulty%d", difficulty);
        give(id, [difficulty](IScriptEnvironment* environment) {
            setParameter<int32_t>(environment, "difficulty", difficulty);
        });
    }
    for (const char* id : {"changeDifficulty", "profile_settings", "high_scores", "leaderboard", "messageBoxSelectTutorial"})
        give(id, giveProfile);
    give("map", [this, achievements](IScriptEnvironment* environment) {
        setParameter<IBrastel2Profile*>(environment, "profile", profile);
        // The map gets the environment of the same script component that initMenuSystem() gave to
        // the menu.
        setParameter<IScriptEnvironment*>(environment, "menuScriptEnvironment", environmentOf(menuScriptComponent));
        setParameter<IScriptComponent*>(environment, "achievementScriptComponent", achievements);
    });
    give("final_win", giveProfile);
    for (int32_t difficulty = 0; difficulty <= 3; ++difficulty) {
        char id[40];
        std::snprintf(id, sizeof(id), "profileSettings_difficulty%d", difficulty);
        give(id, giveProfile);
    }
    for (const char* id : {"castleSelect", "messageBoxDeleteProgress"})
        give(id, giveProfile);
    give("menu_bird", [achievements](IScriptEnvironment* environment) {
        setParameter<IScriptComponent*>(environment, "achievementScriptComponent", achievements);
    });
    // Runs after the pages have been loaded and filled, and is skipped when the kernel has no such
    // container.
    if (auto* lodData = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        lodData->applyModifiers();
}
