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

cBrastel2* brastel2 = nullptr;

template <class T> IScriptResource* makeResource()
{
    return new T();
}
template <class T> NativeStruct* makeStruct()
{
    return new T();
}

// One registration: the registry name, the native struct an environment of the script holds,
// and the resource's maker; the menu pages' scripts have no maker here (the menu pages make
// them), and a name neither knows is registered as a pending script.
struct tScriptRow {
    const char* name;
    const char* structName;
    IScriptResource* (*make)();
};

const tScriptRow SCRIPT_ROWS[cBrastel2::NUM_SCRIPTS] = {
    {"brastel2MenuScript", "cBrastel2MenuScriptNativeStruct", makeResource<cBrastel2MenuScriptResource>},
    {"brastel2CatapultScript", "cBrastel2CatapultScriptNativeStruct", makeResource<cBrastel2CatapultScriptResource>},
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
     makeResource<cBrastel2DragonBlackScriptResource>},
    {"brastel2DragonBoneScript", "cBrastel2DragonBoneScriptNativeStruct",
     makeResource<cBrastel2DragonBoneScriptResource>},
    {"brastel2DragonGreenScript", "cBrastel2DragonGreenScriptNativeStruct",
     makeResource<cBrastel2DragonGreenScriptResource>},
    {"brastel2TowerScript", "cBrastel2TowerScriptNativeStruct", makeResource<cBrastel2TowerScriptResource>},
    {"brastel2TowerDarkScript", "cBrastel2TowerDarkScriptNativeStruct", makeResource<cBrastel2TowerDarkScriptResource>},
    {"brastel2BloodBatScript", "cBrastel2BloodBatScriptNativeStruct", makeResource<cBrastel2BloodBatScriptResource>},
    {"brastel2MenuCastleSelectPageScript", nullptr, nullptr},
    {"brastel2MenuDifficultyButtonScript", nullptr, nullptr},
    {"brastel2BallistaScript", "cBrastel2BallistaScriptNativeStruct", makeResource<cBrastel2BallistaScriptResource>},
    {"brastel2BatcaveScript", "cBrastel2BatcaveScriptNativeStruct", makeResource<cBrastel2BatcaveScriptResource>},
    {"brastel2LevelScript", "cBrastel2GameScriptNativeStruct", makeResource<cBrastel2GameScriptResource>},
    {"brastel2GateDarkScript", "cBrastel2GateDarkScriptNativeStruct", makeResource<cBrastel2GateDarkScriptResource>},
    {"brastel2GateOpeningScript", "cBrastel2GateOpeningScriptNativeStruct",
     makeResource<cBrastel2GateOpeningScriptResource>},
    {"brastel2GateScript", "cBrastel2GateScriptNativeStruct", makeResource<cBrastel2GateScriptResource>},
    {"brastel2GraveScript", "cBrastel2GraveScriptNativeStruct", makeResource<cBrastel2GraveScriptResource>},
    {"brastel2HudScript", "cBrastel2HudScriptNativeStruct", makeResource<cBrastel2HudScriptResource>},
    {"brastel2MenuFinalWinPageScript", "cBrastel2MenuFinalWinPageScriptNativeStruct", nullptr},
    {"brastel2MenuLeaderboardPageScript", "cBrastel2MenuLeaderboardPageScriptNativeStruct", nullptr},
    {"brastel2MagicOrbScript", "cBrastel2MagicOrbScriptNativeStruct", makeResource<cBrastel2MagicOrbScriptResource>},
    {"brastel2MenuBirdScript", "cBrastel2MenuBirdScriptNativeStruct", nullptr},
    {"brastel2MenuMainMenuPageScript", "cBrastel2MenuMainMenuPageScriptNativeStruct", nullptr},
    {"brastel2MapPageScript", "cBrastel2MenuMapPageScriptNativeStruct", nullptr},
    {"brastel2NewLandTypePageScript", nullptr, nullptr},
    {"brastel2MenuOptionsPageScript", "cBrastel2MenuOptionsPageScriptNativeStruct", nullptr},
    {"brastel2MenuOptionsHamsterScript", "cBrastel2MenuOptionsHamsterScriptNativeStruct", nullptr},
    {"brastel2MenuTerritoryButtonScript", "cBrastel2MenuTerritoryButtonScriptNativeStruct", nullptr},
    {"brastel2PatrolScript", "cBrastel2PatrolScriptNativeStruct", makeResource<cBrastel2PatrolScriptResource>},
    {"brastel2PlayerControlScript", "cBrastel2PlayerControlScriptNativeStruct",
     makeResource<cBrastel2PlayerControlScriptResource>},
    {"brastel2TutorialScript", "cBrastel2TutorialScriptNativeStruct", makeResource<cBrastel2TutorialScriptResource>},
    {"brastel2LetsarbScript", "cBrastel2LetsarbScriptNativeStruct", makeResource<cBrastel2LetsarbScriptResource>},
    {"brastel2AchievementScript", "cBrastel2AchievementScriptNativeStruct",
     makeResource<cBrastel2AchievementScriptResource>},
    {"brastel2MenuAchievementsPageScript", "cBrastel2MenuAchievementsPageScriptNativeStruct", nullptr},
    {"brastel2ZombieScript", "cBrastel2ZombieScriptNativeStruct", makeResource<cBrastel2ZombieScriptResource>},
    {"brastel2LevelFlagScript", "cBrastel2LevelFlagScriptNativeStruct", makeResource<cBrastel2LevelFlagScriptResource>},
    {"brastel2BulletScript", nullptr, makeResource<cBrastel2EmptyScriptResource>},
    {"brastel2CannonballScript", nullptr, makeResource<cBrastel2EmptyScriptResource>},
    {"brastel2CaptureScript", nullptr, makeResource<cBrastel2EmptyScriptResource>},
    {"brastel2DeathScript", nullptr, makeResource<cBrastel2EmptyScriptResource>},
    {"brastel2KeyScript", nullptr, makeResource<cBrastel2EmptyScriptResource>},
};

// The native structs in registration order; those of scripts this build does not have yet
// have no maker and are left out.
struct tStructRow {
    const char* name;
    NativeStruct* (*make)();
};

const tStructRow STRUCT_ROWS[cBrastel2::NUM_NATIVE_STRUCTS] = {
    {"cBrastel2CatapultScriptNativeStruct", makeStruct<cBrastel2CatapultScriptNativeStruct>},
    {"cBrastel2DragonBlackScriptNativeStruct", makeStruct<cBrastel2DragonBlackScriptNativeStruct>},
    {"cBrastel2DragonBoneScriptNativeStruct", makeStruct<cBrastel2DragonBoneScriptNativeStruct>},
    {"cBrastel2DragonGreenScriptNativeStruct", makeStruct<cBrastel2DragonGreenScriptNativeStruct>},
    {"cBrastel2TowerScriptNativeStruct", makeStruct<cBrastel2TowerScriptNativeStruct>},
    {"cBrastel2TowerDarkScriptNativeStruct", makeStruct<cBrastel2TowerDarkScriptNativeStruct>},
    {"cBrastel2BloodBatScriptNativeStruct", makeStruct<cBrastel2BloodBatScriptNativeStruct>},
    {"cBrastel2BallistaScriptNativeStruct", makeStruct<cBrastel2BallistaScriptNativeStruct>},
    {"cBrastel2BatcaveScriptNativeStruct", makeStruct<cBrastel2BatcaveScriptNativeStruct>},
    {"cBrastel2GameScriptNativeStruct", makeStruct<cBrastel2GameScriptNativeStruct>},
    {"cBrastel2GateDarkScriptNativeStruct", makeStruct<cBrastel2GateDarkScriptNativeStruct>},
    {"cBrastel2GateOpeningScriptNativeStruct", makeStruct<cBrastel2GateOpeningScriptNativeStruct>},
    {"cBrastel2GateScriptNativeStruct", makeStruct<cBrastel2GateScriptNativeStruct>},
    {"cBrastel2GraveScriptNativeStruct", makeStruct<cBrastel2GraveScriptNativeStruct>},
    {"cBrastel2HudScriptNativeStruct", makeStruct<cBrastel2HudScriptNativeStruct>},
    {"cBrastel2MagicOrbScriptNativeStruct", makeStruct<cBrastel2MagicOrbScriptNativeStruct>},
    {"cBrastel2MenuBirdScriptNativeStruct", nullptr},
    {"cBrastel2MenuFinalWinPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuLeaderboardPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuMainMenuPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuMapPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuOptionsPageScriptNativeStruct", nullptr},
    {"cBrastel2MenuOptionsHamsterScriptNativeStruct", nullptr},
    {"cBrastel2MenuTerritoryButtonScriptNativeStruct", nullptr},
    {"cBrastel2PatrolScriptNativeStruct", makeStruct<cBrastel2PatrolScriptNativeStruct>},
    {"cBrastel2PlayerControlScriptNativeStruct", makeStruct<cBrastel2PlayerControlScriptNativeStruct>},
    {"cBrastel2TutorialScriptNativeStruct", makeStruct<cBrastel2TutorialScriptNativeStruct>},
    {"cBrastel2LetsarbScriptNativeStruct", makeStruct<cBrastel2LetsarbScriptNativeStruct>},
    {"cBrastel2AchievementScriptNativeStruct", makeStruct<cBrastel2AchievementScriptNativeStruct>},
    {"cBrastel2MenuAchievementsPageScriptNativeStruct", nullptr},
    {"cBrastel2ZombieScriptNativeStruct", makeStruct<cBrastel2ZombieScriptNativeStruct>},
    {"cBrastel2LevelFlagScriptNativeStruct", makeStruct<cBrastel2LevelFlagScriptNativeStruct>},
    {"cBrastel2MenuScriptNativeStruct", makeStruct<cBrastel2MenuScriptNativeStruct>},
};

} // namespace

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

cBrastel2::cBrastel2() : cCastleGame("brastel2PlayerControlScript")
{
    classId = ClassID::GAME;
    perspective = nullptr;
    view = nullptr;
    KV_ASSERT_AS(GAME, brastel2 == nullptr, "brastel2 == NULL");
    brastel2 = this;
    registerScripts();
    registerNativeStructs();
}

cBrastel2::~cBrastel2()
{
    kill();
    if (brastel2 == this)
        brastel2 = nullptr;
}

cBrastel2* cBrastel2::getInstance()
{
    return brastel2;
}

bool cBrastel2::isZombieMode()
{
    return brastel2 && brastel2->zombieMode != 0;
}

void cBrastel2::registerScripts()
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (!system)
        return;
    for (const tScriptRow& row : SCRIPT_ROWS) {
        // A game made again in the same run finds its scripts registered: they keep no state.
        if (system->findScriptResource(row.name))
            continue;
        IScriptResource* resource = row.make ? row.make() : makeMenuPageResource(row.name);
        if (!resource)
            resource = new cBrastel2PendingScriptResource(row.name, row.structName);
        registerCastleScript(resource, row.name);
    }
}

void cBrastel2::registerNativeStructs()
{
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    if (!container)
        return;
    for (const tStructRow& row : STRUCT_ROWS) {
        if (container->findStruct(row.name))
            continue;
        if (NativeStruct* made = row.make ? row.make() : makeMenuPageStruct(row.name))
            registerCastleStruct(made, row.name);
    }
}
