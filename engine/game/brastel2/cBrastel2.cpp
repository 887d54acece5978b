/*
 * Ties the names of scripts and native structs to the code that makes them, and registers both
 * when the game object is constructed. Two constant tables drive this: a row gives a name and,
 * where the class is known here, a maker; a row without one is looked up by name among the menu
 * pages' makers. The registration loops first ask the script system or the struct container for
 * the name, so a second game in the same run adds nothing twice. Static functions reach the
 * running game through one pointer kept here, beside the table of level files by territory and
 * castle.
 */
#include "engine/game/brastel2/cBrastel2.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IRenderTarget.h"

#include "engine/game/brastel2/brastel2MenuPages.h"
#include "engine/game/brastel2/cBrastel2ActorScripts.h"
#include "engine/game/brastel2/cBrastel2EmptyScript.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2AchievementScript.h"
#include "engine/game/brastel2/cBrastel2HudScript.h"
#include "engine/game/brastel2/cBrastel2TutorialScript.h"
#include "engine/game/brastel2/cBrastel2LevelFlagScript.h"
#include "engine/game/brastel2/cBrastel2MenuScript.h"
#include "engine/game/brastel2/cBrastel2PendingScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptSystem.h"

namespace {

// Set by the constructor and cleared by the destructor. It is null outside a game's lifetime, so
// the static functions that read it have to cope with null.
cBrastel2* brastel2 = nullptr;

// Wraps new in a plain function, because the table needs a function pointer and C++ gives no
// address for a constructor. Each call returns a separate object, so the five rows that name
// cBrastel2EmptyScriptResource still get one resource each.
template <class T> IScriptResource* brastel2MakeResource()
{
    return new T();
}
// The same wrapper for the struct table; T needs a default constructor and must derive from
// NativeStruct for the returned pointer to convert.
template <class T> NativeStruct* brastel2MakeStruct()
{
    return new T();
}

// One registration: the registry name, the native struct an environment of the script holds,
// and the resource's maker; the menu pages' scripts have no maker here (the menu pages make
// them), and a name neither knows is registered as a pending script.
struct tScriptRow {
    // The key for findScriptResource and for the menu pages' lookup. It must be unique in the
    // table, as a second row with the same name would be skipped as already registered.
    const char* name;
    // Read by registerScripts only when the row ends as a pending script. It need not resemble the
    // script's name: brastel2LevelScript goes with cBrastel2GameScriptNativeStruct.
    const char* structName;
    // Null sends the name to makeMenuPageResource instead.
    IScriptResource* (*make)();
};

// NUM_SCRIPTS sizes the array, so a new row needs that constant raised too. Too many rows do not
// compile; with too few the rest are filled with zeros, and registerScripts would walk into rows
// whose name is null.
const tScriptRow SCRIPT_ROWS[cBrastel2::NUM_SCRIPTS] = {
    {"brastel2MenuScript", "cBrastel2MenuScriptNativeStruct", brastel2MakeResource<cBrastel2MenuScriptResource>},
    {"brastel2CatapultScript", "cBrastel2CatapultScriptNativeStruct", brastel2MakeResource<cBrastel2CatapultScriptResource>},
    {"brastel2MenuNewGameButtonScript", nullptr, nullptr},
    {"brastel2MenuProfileDetailsButtonScript", nullptr, nullptr},
    {"brastel2MenuProfileFieldScript", nullptr, nullptr},
    {"brastel2MenuProfilePageScript", nullptr, nullptr},
    {"brastel2MenuChangeDifficultyPageScript", nullptr, nullptr},
    {"brastel2MenuProfileSettingsPageScript", nullptr, nullptr},
    {"brastel2MenuFullScreenButtonScript", nullptr, nullptr},
    {"brastel2MenuMsgBoxDeleteProfileScript", nullptr, nullptr},
    {"brastel2MenuMsgBoxDeleteProgressScript", nullptr, nullptr},
    {"brastel2MenuHighScoresPageScript", nullptr, nullptr},
    {"brastel2MenuGenderCheckboxScript", nullptr, nullptr},
    {"brastel2MenuMsgBoxSelectTutorialScript", nullptr, nullptr},
    {"brastel2DragonBlackScript", "cBrastel2DragonBlackScriptNativeStruct",
     brastel2MakeResource<cBrastel2DragonBlackScriptResource>},
    {"brastel2DragonBoneScript", "cBrastel2DragonBoneScriptNativeStruct",
     brastel2MakeResource<cBrastel2DragonBoneScriptResource>},
    {"brastel2DragonGreenScript", "cBrastel2DragonGreenScriptNativeStruct",
     brastel2MakeResource<cBrastel2DragonGreenScriptResource>},
    {"brastel2TowerScript", "cBrastel2TowerScriptNativeStruct", brastel2MakeResource<cBrastel2TowerScriptResource>},
    {"brastel2TowerDarkScript", "cBrastel2TowerDarkScriptNativeStruct", brastel2MakeResource<cBrastel2TowerDarkScriptResource>},
    {"brastel2BloodBatScript", "cBrastel2BloodBatScriptNativeStruct", brastel2MakeResource<cBrastel2BloodBatScriptResource>},
    {"brastel2MenuCastleSelectPageScript", nullptr, nullptr},
    {"brastel2MenuDifficultyButtonScript", nullptr, nullptr},
    {"brastel2BallistaScript", "cBrastel2BallistaScriptNativeStruct", brastel2MakeResource<cBrastel2BallistaScriptResource>},
    {"brastel2BatcaveScript", "cBrastel2BatcaveScriptNativeStruct", brastel2MakeResource<cBrastel2BatcaveScriptResource>},
    {"brastel2LevelScript", "cBrastel2GameScriptNativeStruct", brastel2MakeResource<cBrastel2GameScriptResource>},
    {"brastel2GateDarkScript", "cBrastel2GateDarkScriptNativeStruct", brastel2MakeResource<cBrastel2GateDarkScriptResource>},
    {"brastel2GateOpeningScript", "cBrastel2GateOpeningScriptNativeStruct",
     brastel2MakeResource<cBrastel2GateOpeningScriptResource>},
    {"brastel2GateScript", "cBrastel2GateScriptNativeStruct", brastel2MakeResource<cBrastel2GateScriptResource>},
    {"brastel2GraveScript", "cBrastel2GraveScriptNativeStruct", brastel2MakeResource<cBrastel2GraveScriptResource>},
    {"brastel2HudScript", "cBrastel2HudScriptNativeStruct", brastel2MakeResource<cBrastel2HudScriptResource>},
    {"brastel2MenuFinalWinPageScript", "cBrastel2MenuFinalWinPageScriptNativeStruct", nullptr},
    {"brastel2MenuLeaderboardPageScript", "cBrastel2MenuLeaderboardPageScriptNativeStruct", nullptr},
    {"brastel2MagicOrbScript", "cBrastel2MagicOrbScriptNativeStruct", brastel2MakeResource<cBrastel2MagicOrbScriptResource>},
    {"brastel2MenuBirdScript", "cBrastel2MenuBirdScriptNativeStruct", nullptr},
    {"brastel2MenuMainMenuPageScript", "cBrastel2MenuMainMenuPageScriptNativeStruct", nullptr},
    {"brastel2MapPageScript", "cBrastel2MenuMapPageScriptNativeStruct", nullptr},
    {"brastel2NewLandTypePageScript", nullptr, nullptr},
    {"brastel2MenuOptionsPageScript", "cBrastel2MenuOptionsPageScriptNativeStruct", nullptr},
    {"brastel2MenuOptionsHamsterScript", "cBrastel2MenuOptionsHamsterScriptNativeStruct", nullptr},
    {"brastel2MenuTerritoryButtonScript", "cBrastel2MenuTerritoryButtonScriptNativeStruct", nullptr},
    {"brastel2PatrolScript", "cBrastel2PatrolScriptNativeStruct", brastel2MakeResource<cBrastel2PatrolScriptResource>},
    {"brastel2PlayerControlScript", "cBrastel2PlayerControlScriptNativeStruct",
     brastel2MakeResource<cBrastel2PlayerControlScriptResource>},
    {"brastel2TutorialScript", "cBrastel2TutorialScriptNativeStruct", brastel2MakeResource<cBrastel2TutorialScriptResource>},
    {"brastel2LetsarbScript", "cBrastel2LetsarbScriptNativeStruct", brastel2MakeResource<cBrastel2LetsarbScriptResource>},
    {"brastel2AchievementScript", "cBrastel2AchievementScriptNativeStruct",
     brastel2MakeResource<cBrastel2AchievementScriptResource>},
    {"brastel2MenuAchievementsPageScript", "cBrastel2MenuAchievementsPageScriptNativeStruct", nullptr},
    {"brastel2ZombieScript", "cBrastel2ZombieScriptNativeStruct", brastel2MakeResource<cBrastel2ZombieScriptResource>},
    {"brastel2LevelFlagScript", "cBrastel2LevelFlagScriptNativeStruct", brastel2MakeResource<cBrastel2LevelFlagScriptResource>},
    {"brastel2BulletScript", nullptr, brastel2MakeResource<cBrastel2EmptyScriptResource>},
    {"brastel2CannonballScript", nullptr, brastel2MakeResource<cBrastel2EmptyScriptResource>},
    {"brastel2CaptureScript", nullptr, brastel2MakeResource<cBrastel2EmptyScriptResource>},
    {"brastel2DeathScript", nullptr, brastel2MakeResource<cBrastel2EmptyScriptResource>},
    {"brastel2KeyScript", nullptr, brastel2MakeResource<cBrastel2EmptyScriptResource>},
};

// The native structs in registration order; those of scripts this build does not have yet
// have no maker and are left out.
struct tBrastel2StructRow {
    // Has to equal the name the script's own code uses: the achievement script, for one, creates
    // its environment and finds its data block under this text.
    const char* name;
    // Null means that makeMenuPageStruct is asked for the name; the row is left out only when that
    // returns null as well.
    NativeStruct* (*make)();
};

// Of the 53 script rows 20 name no struct, which leaves the 33 rows here. NUM_NATIVE_STRUCTS and
// the rows have to change together, as with the script table.
const tBrastel2StructRow STRUCT_ROWS[cBrastel2::NUM_NATIVE_STRUCTS] = {
    {"cBrastel2CatapultScriptNativeStruct", brastel2MakeStruct<cBrastel2CatapultScriptNativeStruct>},
    {"cBrastel2DragonBlackScriptNativeStruct", brastel2MakeStruct<cBrastel2DragonBlackScriptNativeStruct>},
    {"cBrastel2DragonBoneScriptNativeStruct", brastel2MakeStruct<cBrastel2DragonBoneScriptNativeStruct>},
    {"cBrastel2DragonGreenScriptNativeStruct", brastel2MakeStruct<cBrastel2DragonGreenScriptNativeStruct>},
    {"cBrastel2TowerScriptNativeStruct", brastel2MakeStruct<cBrastel2TowerScriptNativeStruct>},
    {"cBrastel2TowerDarkScriptNativeStruct", brastel2MakeStruct<cBrastel2TowerDarkScriptNativeStruct>},
    {"cBrastel2BloodBatScriptNativeStruct", brastel2MakeStruct<cBrastel2BloodBatScriptNativeStruct>},
    {"cBrastel2BallistaScriptNativeStruct", brastel2MakeStruct<cBrastel2BallistaScriptNativeStruct>},
    {"cBrastel2BatcaveScriptNativeStruct", brastel2MakeStruct<cBrastel2BatcaveScriptNativeStruct>},
    {"cBrastel2GameScriptNativeStruct", brastel2MakeStruct<cBrastel2GameScriptNativeStruct>},
    {"cBrastel2GateDarkScriptNativeStruct", brastel2MakeStruct<cBrastel2GateDarkScriptNativeStruct>},
    {"cBrastel2GateOpeningScriptNativeStruct", brastel2MakeStruct<cBrastel2GateOpeningScriptNativeStruct>},
    {"cBrastel2GateScriptNativeStruct", brastel2MakeStruct<cBrastel2GateScriptNativeStruct>},
    {"cBrastel2GraveScriptNativeStruct", brastel2MakeStruct<cBrastel2GraveScriptNativeStruct>},
    {"cBrastel2HudScriptNativeStruct", brastel2MakeStruct<cBrastel2HudScriptNativeStruct>},
    {"cBrastel2MagicOrbScriptNativeStruct", brastel2MakeStruct<cBrastel2MagicOrbScriptNativeStruct>},
    {"cBrastel2MenuBirdScriptNativeStruct", nullptr},
    {"cBrastel2MenuFinalWinPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuLeaderboardPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuMainMenuPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuMapPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuOptionsPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuOptionsHamsterScriptNativeStruct", nullptr},
    {"cBrastel2MenuTerritoryButtonScriptNativeStruct", nullptr},
    {"cBrastel2PatrolScriptNativeStruct", brastel2MakeStruct<cBrastel2PatrolScriptNativeStruct>},
    {"cBrastel2PlayerControlScriptNativeStruct", brastel2MakeStruct<cBrastel2PlayerControlScriptNativeStruct>},
    {"cBrastel2TutorialScriptNativeStruct", brastel2MakeStruct<cBrastel2TutorialScriptNativeStruct>},
    {"cBrastel2LetsarbScriptNativeStruct", brastel2MakeStruct<cBrastel2LetsarbScriptNativeStruct>},
    {"cBrastel2AchievementScriptNativeStruct", brastel2MakeStruct<cBrastel2AchievementScriptNativeStruct>},
    {"cBrastel2MenuAchievementsPageScriptNativeStruct", nullptr},
    {"cBrastel2ZombieScriptNativeStruct", brastel2MakeStruct<cBrastel2ZombieScriptNativeStruct>},
    {"cBrastel2LevelFlagScriptNativeStruct", brastel2MakeStruct<cBrastel2LevelFlagScriptNativeStruct>},
    {"cBrastel2MenuScriptNativeStruct", brastel2MakeStruct<cBrastel2MenuScriptNativeStruct>},
};

} // namespace

// The first index is the territory, the second the castle, and each row is filled from the left.
// Entry [7][1] is green level 10, and row 12 holds orc levels 02, 06 and 07, so the number in a
// file name says nothing about its place. Moving a row changes the meaning of territory numbers
// elsewhere: the achievement script tests some of them directly, such as 8, 10, 12 and 14, which
// are the orc rows here.
const char* const cBrastel2::levelFileNamesWithPath[NUM_TERRITORIES][MAX_CASTLES] = {
    {"levels/green/12/green_level_12.kvl", nullptr, nullptr},
    {"levels/green/13/green_level_13.kvl", nullptr, nullptr},
    {"levels/green/02/green_level_02.kvl", nullptr, nullptr},
    {"levels/green/08/green_level_08.kvl", nullptr, nullptr},
    {"levels/green/14/green_level_14.kvl", nullptr, nullptr},
    {"levels/green/01/green_level_01.kvl", nullptr, nullptr},
    {"levels/green/03/green_level_03.kvl", nullptr, nullptr},
    {"levels/green/05/green_level_05.kvl", "levels/green/10/green_level_10.kvl", nullptr},
    {"levels/orc/01/orc_level_01.kvl", "levels/orc/05/orc_level_05.kvl", nullptr},
    {"levels/green/09/green_level_09.kvl", "levels/green/06/green_level_06.kvl", nullptr},
    {"levels/orc/03/orc_level_03.kvl", "levels/orc/04/orc_level_04.kvl", nullptr},
    {"levels/dark/01/dark_level_01.kvl", "levels/dark/02/dark_level_02.kvl", nullptr},
    {"levels/orc/02/orc_level_02.kvl", "levels/orc/06/orc_level_06.kvl", "levels/orc/07/orc_level_07.kvl"},
    {"levels/dark/03/dark_level_03.kvl", "levels/dark/04/dark_level_04.kvl", "levels/dark/05/dark_level_05.kvl"},
    {"levels/orc/08/orc_level_08.kvl", "levels/orc/09/orc_level_09.kvl", "levels/orc/10/orc_level_10.kvl"},
    {"levels/dark/06/dark_level_06.kvl", "levels/dark/07/dark_level_07.kvl", "levels/dark/08/dark_level_08.kvl"},
    {"levels/dark/09/dark_level_09.kvl", nullptr, nullptr},
};

// Hands the base class the name of the player control script, the same text that SCRIPT_ROWS
// registers. After that only the instance pointer and the registrations are set up, so a
// constructed game has no level, menu or profile until later calls make them.
cBrastel2::cBrastel2() : cCastleGame("brastel2PlayerControlScript")
{
    classId = ClassID::GAME;
    perspective = nullptr;
    view = nullptr;
    // Only one game may exist at a time. The test has to stand before the assignment below, which
    // would otherwise make it fail on each construction.
    KV_ASSERT_AS(GAME, brastel2 == nullptr, "brastel2 == NULL");
    brastel2 = this;
    registerScripts();
    registerNativeStructs();
}

cBrastel2::~cBrastel2()
{
    // Inside a destructor this call resolves to this class's own kill, even if a derived class
    // overrides it. It runs before the pointer is cleared, so code reached from it can still find
    // the game through getInstance.
    kill();
    // A game constructed in the meantime would have taken the pointer over; clearing it without
    // this test would cut that game off.
    if (brastel2 == this)
        brastel2 = nullptr;
}

cBrastel2* cBrastel2::getInstance()
{
    return brastel2;
}

// Without a running game the answer is false, so callers need no test of their own.
bool cBrastel2::isZombieMode()
{
    return brastel2 && brastel2->zombieMode != 0;
}

// A name takes the first source that yields a resource: its maker, then the menu pages, then a
// pending script. No row is dropped for want of a class.
void cBrastel2::registerScripts()
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    // Without a script system no script is registered, and the constructor simply goes on to the
    // structs.
    if (!system)
        return;
    for (const tScriptRow& row : SCRIPT_ROWS) {
        // A game made again in the same run finds its scripts registered: they keep no state.
        if (system->findScriptResource(row.name))
            continue;
        // Made only after the lookup above found nothing, so no resource is built that would then
        // have to be freed.
        IScriptResource* resource = row.make ? row.make() : makeMenuPageResource(row.name);
        // For example, brastel2NewLandTypePageScript has no maker; should the menu pages return
        // null for it too, it becomes a pending script with a null struct name.
        if (!resource)
            resource = new cBrastel2PendingScriptResource(row.name, row.structName);
        registerCastleScript(resource, row.name);
    }
}

// Works like registerScripts but has no last resort: a struct that neither its maker nor the menu
// pages can make stays absent from the container.
void cBrastel2::registerNativeStructs()
{
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    if (!container)
        return;
    for (const tBrastel2StructRow& row : STRUCT_ROWS) {
        if (container->findStruct(row.name))
            continue;
        // The declaration inside the condition lets only a non-null struct through to the
        // registration; a null result moves on to the next row.
        if (NativeStruct* made = row.make ? row.make() : makeMenuPageStruct(row.name))
            registerCastleStruct(made, row.name);
    }
}
