/*
 * Builds the game object and ties it to the engine. Two tables pair the name of each script and
 * native struct with the function that makes it, and the constructor hands both tables to the
 * shared castle registration helpers. SCRIPT_NAMES repeats the names of the script table for use
 * outside this source. The constructor also puts the object in a file-local pointer, which
 * getInstance returns and the destructor clears once kill has run. Nothing is loaded here:
 * run-long set-up and levels belong to init and the other methods of the class.
 */
#include "engine/game/brastel/cBrastel.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IRenderTarget.h"
#include "engine/game/brastel/cBrastelAchievementScript.h"
#include "engine/game/brastel/cBrastelBloodBatScript.h"
#include "engine/game/brastel/cBrastelCatapultScript.h"
#include "engine/game/brastel/cBrastelDragonBlackScript.h"
#include "engine/game/brastel/cBrastelDragonBoneScript.h"
#include "engine/game/brastel/cBrastelDragonGreenScript.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelHudScript.h"
#include "engine/game/brastel/cBrastelLetsarbScript.h"
#include "engine/game/brastel/cBrastelMenuHighScoresPageScript.h"
#include "engine/game/brastel/cBrastelMenuMainMenuPageScript.h"
#include "engine/game/brastel/cBrastelMenuMapPageScript.h"
#include "engine/game/brastel/cBrastelMenuNewGameButtonScript.h"
#include "engine/game/brastel/cBrastelMenuOptionsPageScript.h"
#include "engine/game/brastel/cBrastelMenuProfilePageScript.h"
#include "engine/game/brastel/cBrastelMenuScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelTowerScript.h"
#include "engine/game/brastel/cBrastelTutorialScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

namespace {

// The one running game, not owned here: the constructor sets it and the destructor clears it.
// Static call-backs have no object of their own and need it to reach the game.
cBrastel* brastel = nullptr;

// The scripts in registration order; those this build does not have yet have no maker.
const tCastleScriptRow SCRIPT_ROWS[cBrastel::NUM_SCRIPTS] = {
    {"brastelMenuScript", nullptr, makeCastleResource<cBrastelMenuScriptResource>},
    {"brastelAchievementScript", nullptr, makeCastleResource<cBrastelAchievementScriptResource>},
    {"brastelCatapultScript", nullptr, makeCastleResource<cBrastelCatapultScriptResource>},
    {"brastelMenuNewGameButtonScript", nullptr, makeCastleResource<cBrastelMenuNewGameButtonScriptResource>},
    {"brastelMenuProfileFieldScript", nullptr, makeCastleResource<cBrastelMenuProfileFieldScriptResource>},
    {"brastelMenuProfilePageScript", nullptr, makeCastleResource<cBrastelMenuProfilePageScriptResource>},
    {"brastelMenuAchievementScirpt", nullptr, makeCastleResource<cBrastelMenuAchievementsPageScriptResource>},
    {"brastelMenuChangeDifficultyPageScript", nullptr, makeCastleResource<cBrastelMenuChangeDifficultyPageScriptResource>},
    {"brastelMenuProfileSettingsPageScript", nullptr, makeCastleResource<cBrastelMenuProfileSettingsPageScriptResource>},
    {"brastelMenuFullScreenButtonScript", nullptr, makeCastleResource<cBrastelMenuFullScreenButtonScriptResource>},
    {"brastelMenuMsgBoxDeleteProfileScript", nullptr, makeCastleResource<cBrastelMenuMsgBoxDeleteProfileScriptResource>},
    {"brastelMenuHighScoresPageScript", nullptr, makeCastleResource<cBrastelMenuHighScoresPageScriptResource>},
    {"brastelMenuGenderCheckboxScript", nullptr, makeCastleResource<cBrastelMenuGenderCheckboxScriptResource>},
    {"brastelMenuMsgBoxSelectTutorialScript", nullptr, makeCastleResource<cBrastelMenuMsgBoxSelectTutorialScriptResource>},
    {"brastelDragonBlackScript", nullptr, makeCastleResource<cBrastelDragonBlackScriptResource>},
    {"brastelDragonBoneScript", nullptr, makeCastleResource<cBrastelDragonBoneScriptResource>},
    {"brastelDragonGreenScript", nullptr, makeCastleResource<cBrastelDragonGreenScriptResource>},
    {"brastelTowerScript", nullptr, makeCastleResource<cBrastelTowerScriptResource>},
    {"brastelBloodBatScript", nullptr, makeCastleResource<cBrastelBloodBatScriptResource>},
    {"brastelMenuDifficultyButtonScript", nullptr, makeCastleResource<cBrastelMenuDifficultyButtonScriptResource>},
    {"brastelGameScript", nullptr, makeCastleResource<cBrastelGameScriptResource>},
    {"brastelHudScript", nullptr, makeCastleResource<cBrastelHudScriptResource>},
    {"brastelMenuFinalWinPageScript", nullptr, makeCastleResource<cBrastelMenuFinalWinPageScriptResource>},
    {"brastelMenuLeaderboardPageScript", nullptr, makeCastleResource<cBrastelMenuLeaderboardPageScriptResource>},
    {"brastelMenuMainMenuPageScript", nullptr, makeCastleResource<cBrastelMenuMainMenuPageScriptResource>},
    {"brastelMapPageScript", nullptr, makeCastleResource<cBrastelMenuMapPageScriptResource>},
    {"brastelMenuOptionsPageScript", nullptr, makeCastleResource<cBrastelMenuOptionsPageScriptResource>},
    {"brastelTerritoryButtonScript", nullptr, makeCastleResource<cBrastelMenuTerritoryButtonScriptResource>},
    {"brastelTutorialScript", nullptr, makeCastleResource<cBrastelTutorialScriptResource>},
    {"brastelPlayerControlScript", nullptr, makeCastleResource<cBrastelPlayerControlScriptResource>},
    {"brastelLetsarbScript", nullptr, makeCastleResource<cBrastelLetsarbScriptResource>},
};

// The native structs in registration order.
const tCastleStructRow STRUCT_ROWS[cBrastel::NUM_NATIVE_STRUCTS] = {
    {"cBrastelAchievementScriptNativeStruct", makeCastleStruct<cBrastelAchievementScriptNativeStruct>},
    {"cBrastelCatapultScriptNativeStruct", makeCastleStruct<cBrastelCatapultScriptNativeStruct>},
    {"cBrastelDragonBlackScriptNativeStruct", makeCastleStruct<cBrastelDragonBlackScriptNativeStruct>},
    {"cBrastelDragonBoneScriptNativeStruct", makeCastleStruct<cBrastelDragonBoneScriptNativeStruct>},
    {"cBrastelDragonGreenScriptNativeStruct", makeCastleStruct<cBrastelDragonGreenScriptNativeStruct>},
    {"cBrastelTowerScriptNativeStruct", makeCastleStruct<cBrastelTowerScriptNativeStruct>},
    {"cBrastelBloodBatScriptNativeStruct", makeCastleStruct<cBrastelBloodBatScriptNativeStruct>},
    {"cBrastelGameScriptNativeStruct", makeCastleStruct<cBrastelGameScriptNativeStruct>},
    {"cBrastelHudScriptNativeStruct", makeCastleStruct<cBrastelHudScriptNativeStruct>},
    {"cBrastelMenuTerritoryButtonScriptNativeStruct", makeCastleStruct<cBrastelMenuTerritoryButtonScriptNativeStruct>},
    {"cBrastelPlayerControlScriptNativeStruct", makeCastleStruct<cBrastelPlayerControlScriptNativeStruct>},
    {"cBrastelTutorialScriptNativeStruct", makeCastleStruct<cBrastelTutorialScriptNativeStruct>},
    {"cBrastelLetsarbScriptNativeStruct", makeCastleStruct<cBrastelLetsarbScriptNativeStruct>},
};

} // namespace

// Written out entry by entry, so adding or removing a script means changing SCRIPT_ROWS,
// NUM_SCRIPTS and this list together. An entry forgotten here still compiles and leaves a null
// name at the end. Reordering the rows needs no edit, because each index follows its row. The
// definition has to stay below SCRIPT_ROWS, since objects in one source file are initialised in
// the order they are defined.
const char* const cBrastel::SCRIPT_NAMES[NUM_SCRIPTS] = {
    SCRIPT_ROWS[0].name,  SCRIPT_ROWS[1].name,  SCRIPT_ROWS[2].name,  SCRIPT_ROWS[3].name,  SCRIPT_ROWS[4].name,
    SCRIPT_ROWS[5].name,  SCRIPT_ROWS[6].name,  SCRIPT_ROWS[7].name,  SCRIPT_ROWS[8].name,  SCRIPT_ROWS[9].name,
    SCRIPT_ROWS[10].name, SCRIPT_ROWS[11].name, SCRIPT_ROWS[12].name, SCRIPT_ROWS[13].name, SCRIPT_ROWS[14].name,
    SCRIPT_ROWS[15].name, SCRIPT_ROWS[16].name, SCRIPT_ROWS[17].name, SCRIPT_ROWS[18].name, SCRIPT_ROWS[19].name,
    SCRIPT_ROWS[20].name, SCRIPT_ROWS[21].name, SCRIPT_ROWS[22].name, SCRIPT_ROWS[23].name, SCRIPT_ROWS[24].name,
    SCRIPT_ROWS[25].name, SCRIPT_ROWS[26].name, SCRIPT_ROWS[27].name, SCRIPT_ROWS[28].name, SCRIPT_ROWS[29].name,
    SCRIPT_ROWS[30].name,
};

// The object is usable for lookups and registrations after this, but not for play: the perspective
// and the view arrive only as arguments of init, so both start as null.
cBrastel::cBrastel() : cCastleGame("brastelPlayerControlScript")
{
    classId = ClassID::GAME;
    perspective = nullptr;
    view = nullptr;
    // One game at a time is the rule. The result of the check is not used, so where the assertion
    // lets execution go on, the newer object takes over the pointer.
    KV_ASSERT_AS(GAME, brastel == nullptr, "brastel == NULL");
    // Set before the registrations, so that getInstance already finds this object if anything asks
    // for it while they run.
    brastel = this;
    registerScripts();
    registerNativeStructs();
}

// Tears down whatever init and the levels left behind, then withdraws the object from getInstance.
cBrastel::~cBrastel()
{
    // Runs while the pointer is still set, so teardown code that goes through getInstance still
    // finds the game. A virtual call in a destructor resolves to this class's own version, never
    // to one of a derived class.
    kill();
    // An object that is no longer the registered one must leave the pointer alone, or it would
    // unregister the newer game.
    if (brastel == this)
        brastel = nullptr;
}

// The caller borrows the pointer and has to test it. It is non-null from construction on, so a
// non-null result does not show that init has run.
cBrastel* cBrastel::getInstance()
{
    return brastel;
}

void cBrastel::registerScripts()
{
    // The count is passed apart from the table, so NUM_SCRIPTS must equal the number of rows: a
    // larger value would leave empty rows with null names at the end, and a smaller one does not
    // compile.
    registerCastleScripts(SCRIPT_ROWS, NUM_SCRIPTS);
}

void cBrastel::registerNativeStructs()
{
    // The names in these rows must match those the scripts use for their blocks. The achievement
    // script, for example, creates and finds its block by "cBrastelAchievementScriptNativeStruct".
    registerCastleStructs(STRUCT_ROWS, NUM_NATIVE_STRUCTS);
}
