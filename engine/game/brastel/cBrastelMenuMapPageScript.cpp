// The map page and its territory buttons: outlines, availability, markers, the conquering
// animation, and the cursor.

#include "engine/game/brastel/cBrastelMenuMapPageScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cNearData.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// The key shared by the struct's registration, the creation of a button's environment and
// dataOf(); all three must use the same string.
constexpr const char* BRASTEL_MENU_MAP_PAGE_STRUCT_NAME = "cBrastelMenuTerritoryButtonScriptNativeStruct";
constexpr int NUM_SPRITES = tBrastelMenuTerritoryButtonScriptData::NUM_BRASTEL_MAP_MAGIC_POWDERS;
// A respawning sprite gives up after this many draws outside the outline (next frame again).
constexpr int MAX_SPRITE_DRAWS = 200;

IScriptEnvironment* menuEnvironment(const char* id)
{
    cMenu* menu = menuSystem();
    return environmentOf(menu ? menu->findItemById(id) : nullptr);
}

// Null when there is no menu or no such item, which callers have to expect.
IScriptComponent* territoryButton(int territory)
{
    char id[32];
    std::snprintf(id, sizeof(id), "territory%d", territory);
    cMenu* menu = menuSystem();
    return menu ? menu->findItemById(id) : nullptr;
}

// The range is checked before the number is narrowed to a byte, since -1 would otherwise ask for
// territory 255. A missing profile counts as nothing completed.
bool completed(cBrastelProfile* profile, int territory)
{
    return profile && territory >= 0 && territory < tBrastelMap::NUM_TERRITORIES &&
           profile->getTerritoryCompleted(static_cast<uint8_t>(territory));
}

// Builds the level object's name from prefix, territory and number: "map_crown" with number 1 on
// territory 4 gives "map_crown4_1". Without a level the answer is null, which show() accepts.
IObject* marker(tBrastelMenuTerritoryButtonScriptData* stmp, const char* prefix, int number)
{
    char name[48];
    std::snprintf(name, sizeof(name), "%s%d_%d", prefix, stmp->territoryId, number);
    return stmp->level ? stmp->level->getObjectByName(name) : nullptr;
}

void show(tBrastelMenuTerritoryButtonScriptData* stmp, IObject* object, bool visible)
{
    if (!stmp->level || !object)
        return;
    if (visible)
        stmp->level->showObject(object);
    else
        stmp->level->hideObject(object);
}

void brastelMenuMapPagePlayCue(const char* cue)
{
    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

// Shows each castle's plain or perfect crown: the perfect ones take the highest numbers.
// Answers the crowns now shown, in castle order.
int showCrowns(tBrastelMenuTerritoryButtonScriptData* stmp, IObject** shown)
{
    const uint8_t castles = cBrastelProfile::getNumTerritoryCastles(stmp->territoryId);
    int perfect = 0;
    // Without a profile the loop never runs, so no castle counts as perfect and the plain crowns
    // are shown.
    for (uint8_t c = 0; c < castles && stmp->profile; ++c)
        perfect += stmp->profile->getLevelPerfect(stmp->territoryId, c) ? 1 : 0;
    for (int c = 0; c < castles; ++c) {
        // Only the count of perfect castles matters, not which ones they are. With three castles
        // and one perfect, 1 >= 3 and 1 >= 2 fail and 1 >= 1 holds, so only crown 2 is the perfect
        // one.
        const bool isPerfect = perfect >= castles - c;
        IObject* crown = marker(stmp, "map_crown", c);
        IObject* perfectCrown = marker(stmp, "map_crownPerfect", c);
        show(stmp, perfectCrown, isPerfect);
        show(stmp, crown, !isPerfect);
        // The caller's array must have room for every castle of the territory; both callers pass
        // three entries.
        shown[c] = isPerfect ? perfectCrown : crown;
    }
    return castles;
}

} // namespace

// ---- the map ---------------------------------------------------------------------------------

const uint8_t tBrastelMap::OUTLINE_COUNTS[NUM_TERRITORIES] = {20, 25, 23, 24, 31, 23, 20, 38, 22, 28, 22, 24};

// Map coordinates, used for hit testing, for the sprites' area and for keeping sprites inside the
// shape. Rows shorter than MAX_OUTLINE_POINTS are filled with zeros by the language, so a point
// added or removed here needs the same change in OUTLINE_COUNTS, or a (0, 0) corner joins the
// outline or a real one is lost.
const float tBrastelMap::OUTLINES[NUM_TERRITORIES][MAX_OUTLINE_POINTS][2] = {
    // 0
    {{214, 71}, {186, 84}, {176, 153}, {141, 194}, {96, 219}, {43, 229}, {81, 266}, {114, 255}, {136, 291},
     {195, 280}, {218, 247}, {255, 258}, {291, 242}, {292, 223}, {318, 205}, {285, 197}, {276, 183}, {255, 186},
     {236, 152}, {236, 83}},
    // 1
    {{384, 183}, {307, 225}, {304, 245}, {254, 266}, {222, 257}, {203, 285}, {183, 294}, {189, 316}, {228, 325},
     {278, 324}, {304, 344}, {331, 337}, {337, 308}, {373, 301}, {386, 323}, {438, 337}, {450, 320}, {484, 337},
     {489, 317}, {503, 305}, {507, 286}, {485, 274}, {480, 252}, {450, 236}, {404, 186}},
    // 2
    {{36, 245}, {34, 340}, {58, 354}, {59, 393}, {50, 415}, {75, 441}, {112, 485}, {154, 483}, {181, 494},
     {190, 531}, {232, 545}, {273, 444}, {257, 422}, {264, 404}, {247, 403}, {241, 383}, {212, 376}, {218, 330},
     {185, 322}, {176, 295}, {130, 297}, {114, 266}, {82, 273}},
    // 3
    {{347, 314}, {340, 343}, {300, 354}, {274, 335}, {229, 334}, {217, 371}, {248, 373}, {254, 396}, {272, 399},
     {268, 423}, {280, 438}, {278, 460}, {311, 443}, {361, 439}, {388, 478}, {426, 474}, {453, 450}, {471, 448},
     {463, 424}, {476, 405}, {477, 371}, {436, 345}, {384, 334}, {371, 313}},
    // 4
    {{495, 254}, {493, 272}, {516, 287}, {514, 308}, {494, 322}, {491, 344}, {484, 345}, {456, 332}, {450, 343},
     {490, 366}, {485, 405}, {473, 427}, {476, 454}, {457, 459}, {444, 474}, {474, 487}, {495, 511}, {520, 502},
     {543, 523}, {601, 513}, {635, 533}, {629, 514}, {643, 465}, {626, 448}, {609, 403}, {580, 371}, {581, 358},
     {601, 339}, {578, 339}, {562, 327}, {538, 268}},
    // 5
    {{516, 513}, {496, 522}, {489, 546}, {502, 561}, {462, 590}, {392, 591}, {357, 609}, {314, 590}, {313, 628},
     {329, 659}, {378, 685}, {418, 678}, {461, 681}, {482, 668}, {510, 696}, {519, 664}, {504, 650}, {520, 635},
     {573, 611}, {566, 584}, {572, 556}, {548, 553}, {541, 530}},
    // 6
    {{642, 597}, {617, 620}, {581, 614}, {575, 623}, {518, 649}, {530, 660}, {523, 700}, {509, 707}, {480, 680},
     {479, 716}, {519, 738}, {539, 737}, {592, 713}, {645, 731}, {657, 723}, {657, 663}, {663, 645}, {691, 608},
     {680, 593}, {655, 604}},
    // 7
    {{750, 427}, {732, 433}, {721, 426}, {697, 442}, {683, 466}, {673, 467}, {654, 448}, {641, 451}, {655, 469},
     {640, 512}, {646, 538}, {629, 541}, {596, 523}, {552, 531}, {554, 544}, {577, 547}, {584, 554}, {575, 584},
     {585, 608}, {615, 611}, {638, 590}, {653, 594}, {675, 584}, {691, 589}, {729, 630}, {784, 618}, {818, 633},
     {826, 604}, {835, 592}, {884, 564}, {880, 501}, {880, 501}, {847, 501}, {807, 481}, {784, 494}, {755, 486},
     {748, 477}, {749, 428}},
    // 8
    {{670, 249}, {621, 300}, {612, 343}, {590, 367}, {619, 404}, {620, 421}, {633, 444}, {657, 437}, {680, 458},
     {696, 430}, {723, 413}, {738, 377}, {775, 385}, {792, 366}, {820, 353}, {826, 325}, {785, 330}, {745, 319},
     {734, 288}, {713, 283}, {699, 265}, {682, 262}},
    // 9
    {{871, 275}, {872, 290}, {858, 316}, {838, 319}, {830, 357}, {797, 375}, {776, 400}, {744, 387}, {732, 420},
     {758, 413}, {756, 474}, {780, 484}, {808, 466}, {852, 492}, {889, 491}, {890, 555}, {931, 498}, {937, 461},
     {971, 441}, {977, 428}, {968, 387}, {989, 338}, {983, 318}, {953, 291}, {942, 313}, {927, 311}, {910, 323},
     {894, 286}},
    // 10
    {{872, 100}, {870, 131}, {860, 144}, {831, 154}, {792, 181}, {771, 214}, {777, 255}, {806, 252}, {818, 256},
     {838, 307}, {854, 307}, {863, 284}, {863, 262}, {897, 273}, {915, 306}, {934, 300}, {948, 279}, {968, 212},
     {978, 177}, {942, 162}, {937, 134}, {906, 112}},
    // 11
    {{369, 40}, {391, 97}, {409, 97}, {449, 114}, {478, 108}, {496, 122}, {486, 147}, {518, 172}, {564, 181},
     {614, 164}, {651, 183}, {687, 173}, {693, 199}, {732, 204}, {724, 168}, {728, 139}, {717, 105}, {685, 96},
     {562, 110}, {513, 90}, {476, 94}, {459, 81}, {428, 36}, {398, 34}},
};

// Not the final pointer positions: alignMouseToTerritory() adds 32 to x and takes 32 from y, so
// territory 0 puts the pointer at (212, 108).
const uint16_t tBrastelMap::CURSOR_ANCHORS[NUM_TERRITORIES][2] = {
    {180, 140}, {335, 279}, {90, 483},  {276, 443}, {540, 461}, {368, 682},
    {565, 711}, {720, 558}, {654, 353}, {819, 450}, {894, 242}, {496, 171},
};

// The columns belong to key codes 200, 208, 203 and 205, in the order neighbourOf() maps them; -1
// means no move. Links need not be one to one: from territory 1 both 208 and 203 lead to 0.
const int8_t tBrastelMap::NEIGHBOURS[NUM_TERRITORIES][4] = {
    {2, -1, -1, 1}, {3, 0, 0, 4},  {-1, 0, -1, 3}, {-1, 1, 2, 4},  {5, 1, 3, 7},    {-1, 4, -1, 6},
    {-1, 7, 5, 7},  {6, 8, 4, 9},  {7, -1, 4, 9},  {7, 10, 8, -1}, {9, 11, 11, -1}, {10, -1, -1, 10},
};

// The order of conquest as a rule per territory. Either 1 or 2 opens 3, but 4 waits for 1, 2 and 3
// together. A territory's own completion plays no part, so a conquered one remains available, and
// without a profile only territory 0 is.
bool tBrastelMap::isAvailable(cBrastelProfile* profile, int territory)
{
    auto c = [profile](int t) { return completed(profile, t); };
    switch (territory) {
    case 0: return true;
    case 1:
    case 2: return c(0);
    case 3: return c(1) || c(2);
    case 4: return c(1) && c(2) && c(3);
    case 5:
    case 7: return c(4);
    case 6: return c(5) || c(7);
    case 8: return c(4) && c(7);
    case 9: return c(5) && c(6) && c(7) && c(8);
    case 10: return c(9);
    case 11: return c(10);
    default: return false;
    }
}

// Copies the outline into the caller's array, which must hold MAX_OUTLINE_POINTS entries because
// no size is passed. An unknown territory gives 0 and leaves the array untouched, so callers have
// to go by the count.
uint32_t tBrastelMap::outlineOf(int territory, glm::vec4* points)
{
    if (territory < 0 || territory >= NUM_TERRITORIES)
        return 0;
    for (int i = 0; i < OUTLINE_COUNTS[territory]; ++i)
        points[i] = glm::vec4(OUTLINES[territory][i][0], OUTLINES[territory][i][1], 0.0f, 0.0f);
    return OUTLINE_COUNTS[territory];
}

// Answers the same territory when there is nowhere to go, be it an unmapped key or a -1 in the
// table, so the caller can tell a move by comparing the two numbers.
int tBrastelMap::neighbourOf(int territory, int keyCode)
{
    if (territory < 0 || territory >= NUM_TERRITORIES)
        return territory;
    int direction;
    switch (keyCode) {
    case 200: direction = 0; break;
    case 208: direction = 1; break;
    case 203: direction = 2; break;
    case 205: direction = 3; break;
    default: return territory;
    }
    const int8_t next = NEIGHBOURS[territory][direction];
    return next < 0 ? territory : next;
}

// ---- the page --------------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuMapPageScript::createEnvironment()
{
    // The buttons write territoryId into the environment of the menu item "map", while this page's
    // callFunction() reads territoryId and justConquered from menuScriptEnvironment instead.
    return createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "territoryId"},
                                    {SCRIPT_PARAMETER_POINTER, "profile"},
                                    {SCRIPT_PARAMETER_POINTER, "menuScriptEnvironment"}});
}

// The lowest territory not yet completed, or the last one when all are. As every lower number is
// then completed, the rules of isAvailable() hold for the result: with 0 to 3 done it is 4, which
// needs just 1, 2 and 3.
int cBrastelMenuMapPageScript::nextTerritory(cBrastelProfile* profile)
{
    for (int t = 0; t < tBrastelMap::NUM_TERRITORIES - 1; ++t)
        if (!completed(profile, t))
            return t;
    return tBrastelMap::NUM_TERRITORIES - 1;
}

int cBrastelMenuMapPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (!environment || !name)
        return 0;
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    auto* menuScript = valueOf<IScriptEnvironment*>(environment, "menuScriptEnvironment");
    auto alignToNext = [profile] {
        const int next = nextTerritory(profile);
        char text[16];
        std::snprintf(text, sizeof(text), "%d", next);
        // Goes through the button's script because the view and render target needed to move the
        // pointer are kept in the button's data.
        callScript(territoryButton(next), "alignMouseToTerritory", text);
    };
    if (std::strcmp(name, "onShow") == 0) {
        // Both values are read once before the loop, since the loop itself clears justConquered in
        // the menu's environment.
        const int32_t justConquered = valueOf<int32_t>(menuScript, "justConquered");
        const int32_t conquered = valueOf<int32_t>(menuScript, "territoryId");
        for (int i = 0; i < tBrastelMap::NUM_TERRITORIES; ++i) {
            IScriptComponent* button = territoryButton(i);
            if (!button)
                continue;
            // The flag moves from the menu to the one button concerned, and must arrive before
            // that button's "onShow", where refreshMarkers() uses it up. Clearing the menu's copy
            // keeps the next showing of the map from hiding the markers again.
            if (justConquered && i == conquered) {
                setParameter<int32_t>(environmentOf(button), "justConquered", 1);
                setParameter<int32_t>(menuScript, "justConquered", 0);
            }
            callScript(button, "onShow");
        }
        alignToNext();
        return 1;
    }
    if (std::strcmp(name, "showStoryIfNeeded") == 0) {
        // The story page is for a player who has not completed territory 0; for others the call
        // counts as handled and changes nothing.
        if (completed(profile, 0))
            return 1;
        auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
        auto* perspective = global ? dynamic_cast<cPerspective*>(global->getActivePerspective()) : nullptr;
        if (perspective)
            if (auto* input = kernelSingleton<IInput>(ClassID::INPUT)) {
                int16_t x = 0, y = 0;
                uint16_t width = 0, height = 0;
                perspective->getViewPosition(static_cast<uint8_t>(0), x, y);
                perspective->getViewSize(static_cast<uint8_t>(0), width, height);
                // The cursor is placed by a fraction of the view, so the spot follows its size: in
                // a view 1024 wide starting at x = 0 the cursor lands at 679.
                input->setCursorPosition(static_cast<uint16_t>(x + static_cast<int>(width * 0.6630859375f)),
                                         static_cast<uint16_t>(y + static_cast<int>(height * 0.6770833f)));
            }
        if (cMenu* menu = menuSystem())
            menu->runCommand("setPage", "'story', false");
        return 1;
    }
    if (std::strcmp(name, "startConqueringAnimation") == 0) {
        const int32_t territory = valueOf<int32_t>(menuScript, "territoryId");
        // Guards against animating a territory that was not won. A missing button also ends the
        // call quietly.
        if (!completed(profile, territory))
            return 1;
        IScriptEnvironment* button = environmentOf(territoryButton(territory));
        if (!button)
            return 1;
        float* timer = parameterOf<float>(button, "fadeInTimer");
        // Setting the timer is all it takes to start: the button's step() recognises the full
        // value as the first frame and does the set-up there.
        if (KV_ASSERT_AS(GAME, timer != nullptr, "fadeInTimer != NULL"))
            *timer = cBrastelMenuTerritoryButtonScript::ANIMATION_SECONDS;
        return 1;
    }
    if (std::strcmp(name, "backButtonOnKey") == 0) {
        // The four direction keys bring the pointer back from the back button to the next
        // territory. Other keys answer -1, distinct from the 0 given for an unknown function name.
        const auto key = static_cast<uint8_t>(parameters ? std::atoi(parameters) : 0);
        if (key != 200 && key != 203 && key != 205 && key != 208)
            return -1;
        alignToNext();
        return 1;
    }
    return 0;
}

// ---- the territory buttons -------------------------------------------------------------------

cBrastelMenuTerritoryButtonScriptNativeStruct::cBrastelMenuTerritoryButtonScriptNativeStruct()
    : NativeStruct(BRASTEL_MENU_MAP_PAGE_STRUCT_NAME, sizeof(tBrastelMenuTerritoryButtonScriptData))
{
    using T = tBrastelMenuTerritoryButtonScriptData;
    // The page reaches justConquered and fadeInTimer by these names, with the types int32_t and
    // float, so renaming or retyping a member here means changing those calls too.
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, mainRenderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, profile, "cBrastelProfile *");
    NATIVE_STRUCT_MEMBER(T, fadeInNearData, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, fadeInTimer, "float");
    NATIVE_STRUCT_MEMBER(T, territoryAreaMin, "float[2]");
    NATIVE_STRUCT_MEMBER(T, territoryAreaMax, "float[2]");
    NATIVE_STRUCT_MEMBER(T, magicPowderObjects, "IObject*[NUM_BRASTEL_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderUvData, "cUvData*[NUM_BRASTEL_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderFpsValues, "float[NUM_BRASTEL_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderAnimationTimers, "float[NUM_BRASTEL_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderActiveFrameIds, "uint8[NUM_BRASTEL_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, territoryId, "uint8");
    NATIVE_STRUCT_MEMBER(T, justConquered, "int32");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    addTailPadding();
}

cBrastelMenuTerritoryButtonScript::tData* cBrastelMenuTerritoryButtonScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelMenuTerritoryButtonScriptData>(environment, BRASTEL_MENU_MAP_PAGE_STRUCT_NAME);
}

IScriptEnvironment* cBrastelMenuTerritoryButtonScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(BRASTEL_MENU_MAP_PAGE_STRUCT_NAME);
    if (tBrastelMenuTerritoryButtonScriptData* stmp = dataOf(environment)) {
        // Room for pointers only, one per marker that can fade. The block belongs to the
        // environment and is released in deleteEnvironment(); the records it points to are not
        // freed there.
        stmp->fadeInNearData.data = std::calloc(tBrastelMenuTerritoryButtonScriptData::MAX_FADE_RECORDS, sizeof(cNearData*));
        stmp->fadeInNearData.nAllocatedElem = tBrastelMenuTerritoryButtonScriptData::MAX_FADE_RECORDS;
        stmp->fadeInNearData.elemSize = sizeof(cNearData*);
    }
    return environment;
}

void cBrastelMenuTerritoryButtonScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The block has to go first, because the base call deletes the environment that holds its
    // address.
    if (tBrastelMenuTerritoryButtonScriptData* stmp = dataOf(environment)) {
        std::free(stmp->fadeInNearData.data);
        stmp->fadeInNearData.data = nullptr;
        stmp->fadeInNearData.nAllocatedElem = 0;
    }
    IScript::deleteEnvironment(environment);
}

// Prepares the box that stepSprites() draws random positions from, then creates the sprites
// hidden. territoryId and level must already be set in the data.
void cBrastelMenuTerritoryButtonScript::init(IScriptEnvironment* environment)
{
    tBrastelMenuTerritoryButtonScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    glm::vec4 outline[tBrastelMap::MAX_OUTLINE_POINTS];
    const uint32_t n = tBrastelMap::outlineOf(stmp->territoryId, outline);
    if (n > 0) {
        // Starting from the first point rather than zero keeps the origin out of the box.
        // Territory 0 ends up with x from 43 to 318 and y from 71 to 291.
        stmp->territoryAreaMin[0] = stmp->territoryAreaMax[0] = outline[0].x;
        stmp->territoryAreaMin[1] = stmp->territoryAreaMax[1] = outline[0].y;
        for (uint32_t i = 1; i < n; ++i) {
            stmp->territoryAreaMin[0] = std::min(stmp->territoryAreaMin[0], outline[i].x);
            stmp->territoryAreaMin[1] = std::min(stmp->territoryAreaMin[1], outline[i].y);
            stmp->territoryAreaMax[0] = std::max(stmp->territoryAreaMax[0], outline[i].x);
            stmp->territoryAreaMax[1] = std::max(stmp->territoryAreaMax[1], outline[i].y);
        }
    }
    ILevel* level = stmp->level;
    // Without a level or template the key is negative and the sprite slots become null; the
    // negative key also keeps the null level from being used below.
    const int32_t templateKey = level ? level->getObject("game/magicPowder.kvo") : -1;
    for (int j = 0; j < NUM_SPRITES; ++j) {
        char name[32];
        std::snprintf(name, sizeof(name), "magicPowder%d", j);
        IObject* sprite = templateKey >= 0 ? level->createInstanceAutoId(templateKey, name, 0, nullptr) : nullptr;
        stmp->magicPowderObjects[j] = sprite;
        stmp->magicPowderUvData[j] = sprite ? attachUvData(sprite) : nullptr;
        // The vertical offset picks one of five rows, so sprite 7 uses row 2 at 0.25. The
        // horizontal offset is the animation frame, moved on by stepSprites().
        setUvOffset(stmp->magicPowderUvData[j], 0.0f, static_cast<float>(j % 5) * 0.125f);
        setObjectHidden(sprite, true);
        // 8 marks a sprite as idle; the visible frames are 0 to 7.
        stmp->magicPowderActiveFrameIds[j] = 8;
    }
}

void cBrastelMenuTerritoryButtonScript::kill(IScriptEnvironment* environment)
{
    tBrastelMenuTerritoryButtonScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    for (int j = 0; j < NUM_SPRITES; ++j) {
        // The UV data is taken off while the object still exists; deleting the instance first
        // would leave nothing to detach it from.
        detachUvData(stmp->magicPowderObjects[j], stmp->magicPowderUvData[j]);
        if (stmp->level && stmp->magicPowderObjects[j])
            stmp->level->deleteInstance(stmp->magicPowderObjects[j]);
        stmp->magicPowderObjects[j] = nullptr;
    }
    // Drops the fade records from the list so that a later step() no longer writes through them.
    stmp->fadeInNearData.nElem = 0;
}

// Sets the markers for one of three states: just conquered (all hidden for now), completed
// (overlay and crowns), or not completed (at most the halberd).
void cBrastelMenuTerritoryButtonScript::refreshMarkers(tBrastelMenuTerritoryButtonScriptData* stmp)
{
    const uint8_t castles = cBrastelProfile::getNumTerritoryCastles(stmp->territoryId);
    IObject* overlay = marker(stmp, "map_territory", 0);
    IObject* halberd = marker(stmp, "map_halberd", 0);
    if (stmp->justConquered) {
        // The conquering animation brings them in.
        show(stmp, overlay, false);
        show(stmp, halberd, false);
        for (int c = 0; c < castles; ++c) {
            show(stmp, marker(stmp, "map_crown", c), false);
            show(stmp, marker(stmp, "map_crownPerfect", c), false);
        }
        // Used up by a single showing. The next "onShow" takes the completed branch and shows the
        // markers, even if the animation was never started.
        stmp->justConquered = 0;
        return;
    }
    if (completed(stmp->profile, stmp->territoryId)) {
        show(stmp, overlay, true);
        show(stmp, halberd, false);
        IObject* shown[3];
        // Called for its effect on the crowns; the list of shown ones is needed only by step(),
        // which fades them in.
        showCrowns(stmp, shown);
        return;
    }
    show(stmp, overlay, false);
    for (int c = 0; c < castles; ++c) {
        show(stmp, marker(stmp, "map_crown", c), false);
        show(stmp, marker(stmp, "map_crownPerfect", c), false);
    }
    // The halberd marks a territory that can be attacked now; a locked one shows no marker at all.
    show(stmp, halberd, tBrastelMap::isAvailable(stmp->profile, stmp->territoryId));
}

bool cBrastelMenuTerritoryButtonScript::hitTest(tBrastelMenuTerritoryButtonScriptData* stmp, float x, float y)
{
    // A locked territory never counts as hit, so neither entering nor clicking it has an effect.
    if (!tBrastelMap::isAvailable(stmp->profile, stmp->territoryId))
        return false;
    float point[3] = {x, y, 0.0f};
    // Turns the pointer position into map coordinates in place, the units of the outline. Without
    // a render target x and y are taken as map coordinates already.
    if (stmp->mainRenderTarget)
        stmp->mainRenderTarget->unproject(point);
    glm::vec4 outline[tBrastelMap::MAX_OUTLINE_POINTS];
    const uint32_t n = tBrastelMap::outlineOf(stmp->territoryId, outline);
    // The exact outline is needed because the boxes of neighbours overlap: (200, 200) is in the
    // box of territory 0 and in that of territory 1.
    return pointInPolygon(glm::vec4(point[0], point[1], 0.0f, 0.0f), outline, n, false);
}

void cBrastelMenuTerritoryButtonScript::alignMouseToTerritory(tBrastelMenuTerritoryButtonScriptData* stmp, int territory)
{
    if (territory >= 0 && territory < tBrastelMap::NUM_TERRITORIES) {
        const glm::vec4 anchor(tBrastelMap::CURSOR_ANCHORS[territory][0] + 32.0f,
                               tBrastelMap::CURSOR_ANCHORS[territory][1] - 32.0f, 0.0f, 0.0f);
        moveSystemPointerTo(stmp->mainRenderTarget, stmp->view, anchor);
    }
    // Stores this button's own number, not the target's, and does so even when the target is out
    // of range. The target's number follows from its own "onMouseEnter" once a hit is reported
    // there.
    setParameter<int32_t>(menuEnvironment("map"), "territoryId", stmp->territoryId);
}

// Each sprite cycles through idle, placed at a random point inside the outline, and eight frames
// of animation, then idle again. New ones start only while the timer runs; those already started
// still play on in the same call.
void cBrastelMenuTerritoryButtonScript::stepSprites(tBrastelMenuTerritoryButtonScriptData* stmp, float dt)
{
    glm::vec4 outline[tBrastelMap::MAX_OUTLINE_POINTS];
    const uint32_t n = tBrastelMap::outlineOf(stmp->territoryId, outline);
    const int spanX = static_cast<int>(stmp->territoryAreaMax[0] - stmp->territoryAreaMin[0]);
    const int spanY = static_cast<int>(stmp->territoryAreaMax[1] - stmp->territoryAreaMin[1]);
    for (int j = 0; j < NUM_SPRITES; ++j) {
        IObject* sprite = stmp->magicPowderObjects[j];
        uint8_t& frame = stmp->magicPowderActiveFrameIds[j];
        if (frame >= 8) {
            // The span tests also protect the modulo below from a division by zero.
            if (stmp->fadeInTimer <= 0.0f || spanX < 1 || spanY < 1 || n == 0)
                continue;
            bool placed = false;
            for (int draw = 0; draw < MAX_SPRITE_DRAWS && !placed; ++draw) {
                // Draws from the bounding box and keeps the first point inside the outline. For
                // territory 0 spanX is 318 - 43 = 275, so x stays below 318.
                const float x = static_cast<float>(kvRand() % spanX) + stmp->territoryAreaMin[0];
                const float y = static_cast<float>(kvRand() % spanY) + stmp->territoryAreaMin[1];
                if (!pointInPolygon(glm::vec4(x, y, 0.0f, 0.0f), outline, n, false))
                    continue;
                placeObject(sprite, x, y, SPRITE_Z);
                placed = true;
            }
            if (!placed)
                continue;
            // Every start gets its own speed so the sprites do not run in step. At 20 frames a
            // second the eight frames last 0.4 s.
            stmp->magicPowderFpsValues[j] = static_cast<float>(kvRand() % 200) * 0.1f + 20.0f;
            frame = 0;
            stmp->magicPowderAnimationTimers[j] = 0.0f;
            if (cUvData* uv = stmp->magicPowderUvData[j])
                uv->offset[0] = 0.0f;
            setObjectHidden(sprite, false);
        }
        stmp->magicPowderAnimationTimers[j] += dt;
        // The speed cannot still be unset here: init() leaves each sprite at frame 8, so it has to
        // pass the placement above, which sets it, before reaching this line.
        const float period = 1.0f / stmp->magicPowderFpsValues[j];
        // A long frame may skip several pictures and the rest is carried over: at 20 a second,
        // 0.12 s moves on two frames and leaves 0.02 s. The bound of 8 ends the loop however large
        // the remainder is.
        while (frame < 8 && stmp->magicPowderAnimationTimers[j] >= period) {
            stmp->magicPowderAnimationTimers[j] -= period;
            ++frame;
            if (frame >= 8)
                setObjectHidden(sprite, true);
            else if (cUvData* uv = stmp->magicPowderUvData[j])
                uv->offset[0] = static_cast<float>(frame) * 0.125f;
        }
    }
}

// The sign of fadeInTimer selects the work: positive runs the animation, negative finishes it
// once, and zero does nothing.
void cBrastelMenuTerritoryButtonScript::step(IScriptEnvironment* environment)
{
    tBrastelMenuTerritoryButtonScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    if (stmp->fadeInTimer > 0.0f) {
        auto** records = static_cast<cNearData**>(stmp->fadeInNearData.data);
        // True only while the timer still has its full value, since it is reduced further down.
        // Setting it to the full value again restarts the animation from here.
        if (stmp->fadeInTimer >= ANIMATION_SECONDS && records) {
            // The first frame: the overlay and the crowns now shown fade in from dark.
            IObject* overlay = marker(stmp, "map_territory", 0);
            // Emptied before the new records are added, so those of an earlier run are not kept
            // and the list cannot grow from run to run.
            stmp->fadeInNearData.nElem = 0;
            if (cNearData* record = attachFadeRecord(overlay, 0.0f))
                records[stmp->fadeInNearData.nElem++] = record;
            show(stmp, marker(stmp, "map_halberd", 0), false);
            show(stmp, overlay, true);
            IObject* shown[3];
            const int castles = showCrowns(stmp, shown);
            // The overlay's record may have taken the first slot, so the crowns stop at the
            // allocated size instead of assuming that all of them fit.
            for (int c = 0; c < castles && stmp->fadeInNearData.nElem < stmp->fadeInNearData.nAllocatedElem; ++c)
                if (cNearData* record = attachFadeRecord(shown[c], 0.0f))
                    records[stmp->fadeInNearData.nElem++] = record;
            brastelMenuMapPagePlayCue("magicPowder");
        }
        // The markers stay dark until the last second and then brighten evenly: 2 s left clamps to
        // 0, and 0.4 s left gives 0.6.
        const float brightness = clampFloat(1.0f - stmp->fadeInTimer, 0.0f, 1.0f);
        for (uint32_t i = 0; records && i < stmp->fadeInNearData.nElem; ++i)
            records[i]->factor = brightness;
        // Reduced before the sprites are stepped, so the frame that uses up the timer starts no
        // new ones.
        stmp->fadeInTimer -= dt;
        stepSprites(stmp, dt);
    } else if (stmp->fadeInTimer < 0.0f) {
        // The markers end at full brightness whatever the frames: a frame longer than what was
        // left of the fade (a busy machine's) would leave them dim, or dark.
        auto** records = static_cast<cNearData**>(stmp->fadeInNearData.data);
        for (uint32_t i = 0; records && i < stmp->fadeInNearData.nElem; ++i)
            records[i]->factor = 1.0f;
        // stepSprites() is no longer called from here on, so a sprite caught in mid-animation
        // would otherwise stay on the map.
        for (IObject* sprite : stmp->magicPowderObjects)
            setObjectHidden(sprite, true);
        // Leaves both branches idle until the page sets the timer again.
        stmp->fadeInTimer = 0.0f;
    }
}

int cBrastelMenuTerritoryButtonScript::handleKeyEvent(tBrastelMenuTerritoryButtonScriptData* stmp, const char* parameters)
{
    int key = 0, type = 0;
    const int read = parameters ? std::sscanf(parameters, "%d, %d", &key, &type) : 0;
    // Expects "key, type". Malformed text and events other than a press are answered as handled,
    // without any action.
    if (!KV_ASSERT_AS(GAME, read == 2, "result == 2") || type != IInput::EVENT_PRESS)
        return 1;
    switch (key) {
    case 1:
        moveSystemPointerTo(stmp->mainRenderTarget, stmp->view, glm::vec4(937.0f, 748.0f, 0.0f, 0.0f));
        return 1;
    case 28:
    case 156:
        // The sequence gets no territory number; which one is meant is kept in the territoryId
        // parameters.
        if (cMenu* menu = menuSystem())
            menu->runCommand("runSequence", "startTerritory");
        return 1;
    case 200:
    case 203:
    case 205:
    case 208: {
        const int target = tBrastelMap::neighbourOf(stmp->territoryId, key);
        // The key counts as handled even if the neighbour is locked, and the pointer stays where
        // it is.
        if (!tBrastelMap::isAvailable(stmp->profile, target))
            return 1;
        alignMouseToTerritory(stmp, target);
        // Without a neighbour in that direction the target is this territory: the pointer returns
        // to its anchor, but no sound suggests a move.
        if (target != stmp->territoryId)
            brastelMenuMapPagePlayCue("menu_move");
        return 1;
    }
    default:
        return -1;
    }
}

int cBrastelMenuTerritoryButtonScript::callFunction(IScriptEnvironment* environment, const char* name,
                                                     const char* parameters)
{
    tBrastelMenuTerritoryButtonScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        refreshMarkers(stmp);
        return 1;
    }
    // Entering and clicking share the text format and the hit test. -1 says the point is not on
    // this territory, or could not be read.
    const bool enter = std::strcmp(name, "onMouseEnter") == 0;
    if (enter || std::strcmp(name, "onMouseClick") == 0) {
        float x = 0.0f, y = 0.0f;
        if (!parameters || std::sscanf(parameters, "%f, %f", &x, &y) != 2 || !hitTest(stmp, x, y))
            return -1;
        // Only entering records the territory; a click relies on the number stored when the
        // pointer came in.
        if (enter)
            setParameter<int32_t>(menuEnvironment("map"), "territoryId", stmp->territoryId);
        return 1;
    }
    if (std::strcmp(name, "alignMouseToTerritory") == 0) {
        // The cast turns a negative number into a large one, such as -1 into 255, which
        // alignMouseToTerritory() rejects as a target.
        alignMouseToTerritory(stmp, static_cast<uint8_t>(parameters ? std::atoi(parameters) : 0));
        return 1;
    }
    if (std::strcmp(name, "handleKeyEvent") == 0)
        return handleKeyEvent(stmp, parameters);
    return 0;
}
