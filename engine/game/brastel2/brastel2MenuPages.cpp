#include "engine/game/brastel2/brastel2MenuPages.h"

#include "engine/game/brastel2/cBrastel2MenuAchievementsPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuCastleSelectPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuFinalWinPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuLeaderboardPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMsgBoxScripts.h"
#include "engine/game/brastel2/cBrastel2MenuOptionsPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuProfilePageScript.h"
#include "engine/game/brastel2/cBrastel2MenuProfileSettingsPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuTerritoryButtonScript.h"

#include <cstring>

namespace {

template <class T> IScriptResource* makeResource()
{
    return new T();
}
template <class T> NativeStruct* makeStruct()
{
    return new T();
}

struct tResourceRow {
    const char* name;
    IScriptResource* (*make)();
};

const tResourceRow RESOURCES[] = {
    {"brastel2MenuProfilePageScript", makeResource<cBrastel2MenuProfilePageScriptResource>},
    {"brastel2MenuProfileFieldScript", makeResource<cBrastel2MenuProfileFieldScriptResource>},
    {"brastel2MenuProfileDetailsButtonScript", makeResource<cBrastel2MenuProfileDetailsButtonScriptResource>},
    {"brastel2MenuGenderCheckboxScript", makeResource<cBrastel2MenuGenderCheckboxScriptResource>},
    {"brastel2MenuMsgBoxSelectTutorialScript", makeResource<cBrastel2MenuMsgBoxSelectTutorialScriptResource>},
    {"brastel2MenuMsgBoxDeleteProgressScript", makeResource<cBrastel2MenuMsgBoxDeleteProgressScriptResource>},
    {"brastel2MenuMsgBoxDeleteProfileScript", makeResource<cBrastel2MenuMsgBoxDeleteProfileScriptResource>},
    {"brastel2MapPageScript", makeResource<cBrastel2MenuMapPageScriptResource>},
    {"brastel2MenuTerritoryButtonScript", makeResource<cBrastel2MenuTerritoryButtonScriptResource>},
    {"brastel2MenuMainMenuPageScript", makeResource<cBrastel2MenuMainMenuPageScriptResource>},
    {"brastel2MenuBirdScript", makeResource<cBrastel2MenuBirdScriptResource>},
    {"brastel2MenuNewGameButtonScript", makeResource<cBrastel2MenuNewGameButtonScriptResource>},
    {"brastel2MenuOptionsPageScript", makeResource<cBrastel2MenuOptionsPageScriptResource>},
    {"brastel2MenuOptionsHamsterScript", makeResource<cBrastel2MenuOptionsHamsterScriptResource>},
    {"brastel2MenuFullScreenButtonScript", makeResource<cBrastel2MenuFullScreenButtonScriptResource>},
    {"brastel2MenuProfileSettingsPageScript", makeResource<cBrastel2MenuProfileSettingsPageScriptResource>},
    {"brastel2MenuDifficultyButtonScript", makeResource<cBrastel2MenuDifficultyButtonScriptResource>},
    {"brastel2MenuChangeDifficultyPageScript", makeResource<cBrastel2MenuChangeDifficultyPageScriptResource>},
    {"brastel2MenuCastleSelectPageScript", makeResource<cBrastel2MenuCastleSelectPageScriptResource>},
    {"brastel2NewLandTypePageScript", makeResource<cBrastel2MenuNewLandTypePageScriptResource>},
    {"brastel2MenuFinalWinPageScript", makeResource<cBrastel2MenuFinalWinPageScriptResource>},
    {"brastel2MenuAchievementsPageScript", makeResource<cBrastel2MenuAchievementsPageScriptResource>},
    {"brastel2MenuLeaderboardPageScript", makeResource<cBrastel2MenuLeaderboardPageScriptResource>},
    {"brastel2MenuHighScoresPageScript", makeResource<cBrastel2MenuHighScoresPageScriptResource>},
};

struct tStructRow {
    const char* name;
    NativeStruct* (*make)();
};

const tStructRow STRUCTS[] = {
    {"cBrastel2MenuMapPageScriptNativeStruct", makeStruct<cBrastel2MenuMapPageScriptNativeStruct>},
    {"cBrastel2MenuTerritoryButtonScriptNativeStruct", makeStruct<cBrastel2MenuTerritoryButtonScriptNativeStruct>},
    {"cBrastel2MenuMainMenuPageScriptNativeStruct", makeStruct<cBrastel2MenuMainMenuPageScriptNativeStruct>},
    {"cBrastel2MenuBirdScriptNativeStruct", makeStruct<cBrastel2MenuBirdScriptNativeStruct>},
    {"cBrastel2MenuOptionsPageScriptNativeStruct", makeStruct<cBrastel2MenuOptionsPageScriptNativeStruct>},
    {"cBrastel2MenuOptionsHamsterScriptNativeStruct", makeStruct<cBrastel2MenuOptionsHamsterScriptNativeStruct>},
    {"cBrastel2MenuFinalWinPageScriptNativeStruct", makeStruct<cBrastel2MenuFinalWinPageScriptNativeStruct>},
    {"cBrastel2MenuAchievementsPageScriptNativeStruct", makeStruct<cBrastel2MenuAchievementsPageScriptNativeStruct>},
    {"cBrastel2MenuLeaderboardPageScriptNativeStruct", makeStruct<cBrastel2MenuLeaderboardPageScriptNativeStruct>},
};

} // namespace

IScriptResource* makeMenuPageResource(const char* name)
{
    for (const tResourceRow& row : RESOURCES)
        if (name && std::strcmp(row.name, name) == 0)
            return row.make();
    return nullptr;
}

NativeStruct* makeMenuPageStruct(const char* name)
{
    for (const tStructRow& row : STRUCTS)
        if (name && std::strcmp(row.name, name) == 0)
            return row.make();
    return nullptr;
}
