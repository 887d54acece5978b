/*
 * Turns a registry name into a newly created script resource or native struct. Two constant tables
 * pair each name with a small factory function, and the two lookup functions at the end scan their
 * table and call the factory of the matching row. Adding a page script therefore means including
 * its header and adding a row; the lookups themselves stay unchanged.
 */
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

// A constructor has no address to store in a table, so each instantiation wraps one in a plain
// function. T must derive from IScriptResource and be constructible without arguments.
template <class T> IScriptResource* brastel2MenuPagesMakeResource()
{
    return new T();
}
// Kept apart from the resource version because the return type is part of a function pointer's
// type; one table could not hold both kinds.
template <class T> NativeStruct* brastel2MenuPagesMakeStruct()
{
    return new T();
}

// Holds only pointers to a literal and a function, so setting up the table creates no resource;
// that happens when make is called.
struct tResourceRow {
    const char* name;
    IScriptResource* (*make)();
};

// The names are lookup keys and do not all follow the class names: "brastel2MapPageScript" makes a
// cBrastel2MenuMapPageScriptResource, and "brastel2NewLandTypePageScript" also lacks the "Menu" of
// its class. Changing one to look regular would make lookups by the present name return null.
const tResourceRow RESOURCES[] = {
    {"brastel2MenuProfilePageScript", brastel2MenuPagesMakeResource<cBrastel2MenuProfilePageScriptResource>},
    {"brastel2MenuProfileFieldScript", brastel2MenuPagesMakeResource<cBrastel2MenuProfileFieldScriptResource>},
    {"brastel2MenuProfileDetailsButtonScript", brastel2MenuPagesMakeResource<cBrastel2MenuProfileDetailsButtonScriptResource>},
    {"brastel2MenuGenderCheckboxScript", brastel2MenuPagesMakeResource<cBrastel2MenuGenderCheckboxScriptResource>},
    {"brastel2MenuMsgBoxSelectTutorialScript", brastel2MenuPagesMakeResource<cBrastel2MenuMsgBoxSelectTutorialScriptResource>},
    {"brastel2MenuMsgBoxDeleteProgressScript", brastel2MenuPagesMakeResource<cBrastel2MenuMsgBoxDeleteProgressScriptResource>},
    {"brastel2MenuMsgBoxDeleteProfileScript", brastel2MenuPagesMakeResource<cBrastel2MenuMsgBoxDeleteProfileScriptResource>},
    {"brastel2MapPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuMapPageScriptResource>},
    {"brastel2MenuTerritoryButtonScript", brastel2MenuPagesMakeResource<cBrastel2MenuTerritoryButtonScriptResource>},
    {"brastel2MenuMainMenuPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuMainMenuPageScriptResource>},
    {"brastel2MenuBirdScript", brastel2MenuPagesMakeResource<cBrastel2MenuBirdScriptResource>},
    {"brastel2MenuNewGameButtonScript", brastel2MenuPagesMakeResource<cBrastel2MenuNewGameButtonScriptResource>},
    {"brastel2MenuOptionsPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuOptionsPageScriptResource>},
    {"brastel2MenuOptionsHamsterScript", brastel2MenuPagesMakeResource<cBrastel2MenuOptionsHamsterScriptResource>},
    {"brastel2MenuFullScreenButtonScript", brastel2MenuPagesMakeResource<cBrastel2MenuFullScreenButtonScriptResource>},
    {"brastel2MenuProfileSettingsPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuProfileSettingsPageScriptResource>},
    {"brastel2MenuDifficultyButtonScript", brastel2MenuPagesMakeResource<cBrastel2MenuDifficultyButtonScriptResource>},
    {"brastel2MenuChangeDifficultyPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuChangeDifficultyPageScriptResource>},
    {"brastel2MenuCastleSelectPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuCastleSelectPageScriptResource>},
    {"brastel2NewLandTypePageScript", brastel2MenuPagesMakeResource<cBrastel2MenuNewLandTypePageScriptResource>},
    {"brastel2MenuFinalWinPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuFinalWinPageScriptResource>},
    {"brastel2MenuAchievementsPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuAchievementsPageScriptResource>},
    {"brastel2MenuLeaderboardPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuLeaderboardPageScriptResource>},
    {"brastel2MenuHighScoresPageScript", brastel2MenuPagesMakeResource<cBrastel2MenuHighScoresPageScriptResource>},
};

// Differs from tResourceRow only in what make returns.
struct tBrastel2MenuPagesStructRow {
    const char* name;
    NativeStruct* (*make)();
};

// A script with a resource row need not have a struct row. The high scores page, for example,
// appears only in the table above, so asking for its struct by name gives null.
const tBrastel2MenuPagesStructRow STRUCTS[] = {
    {"cBrastel2MenuMapPageScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuMapPageScriptNativeStruct>},
    {"cBrastel2MenuTerritoryButtonScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuTerritoryButtonScriptNativeStruct>},
    {"cBrastel2MenuMainMenuPageScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuMainMenuPageScriptNativeStruct>},
    {"cBrastel2MenuBirdScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuBirdScriptNativeStruct>},
    {"cBrastel2MenuOptionsPageScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuOptionsPageScriptNativeStruct>},
    {"cBrastel2MenuOptionsHamsterScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuOptionsHamsterScriptNativeStruct>},
    {"cBrastel2MenuFinalWinPageScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuFinalWinPageScriptNativeStruct>},
    {"cBrastel2MenuAchievementsPageScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuAchievementsPageScriptNativeStruct>},
    {"cBrastel2MenuLeaderboardPageScriptNativeStruct", brastel2MenuPagesMakeStruct<cBrastel2MenuLeaderboardPageScriptNativeStruct>},
};

} // namespace

// Every successful call builds a new object, so asking twice for one name gives two separate
// resources. No pointer to them is kept here.
IScriptResource* makeMenuPageResource(const char* name)
{
    // The null test has to come before strcmp, which must not be given a null pointer. A null name
    // matches no row and ends at the null return below.
    for (const tResourceRow& row : RESOURCES)
        if (name && std::strcmp(row.name, name) == 0)
            return row.make();
    // An unknown name is reported by the null result alone, without a log entry, so the caller has
    // to test for it.
    return nullptr;
}

// Works like makeMenuPageResource but expects the struct's own name:
// "cBrastel2MenuBirdScriptNativeStruct" is found, "brastel2MenuBirdScript" is not.
NativeStruct* makeMenuPageStruct(const char* name)
{
    // The comparison is exact, including case, and the first match wins, so a second row with the
    // same name would never be reached.
    for (const tBrastel2MenuPagesStructRow& row : STRUCTS)
        if (name && std::strcmp(row.name, name) == 0)
            return row.make();
    return nullptr;
}
