/*
 * Runs one territory of the campaign map as a menu item: whether it is open, how it looks, how
 * mouse and keys reach it, its glow and its reveal after a conquest. init reads the outline that
 * the hit test and the sparkles work on, callFunction routes the menu's calls, and step drives two
 * countdowns, fadeInTimer for the reveal and glowTimer for the glow. The buttons share the map
 * page's data through mapData: its territoryId names the selected territory, which stepGlow
 * compares with the button's own, and its territoryFlashMask holds a bit per territory. kill
 * releases the outline and the sparkle objects made by init.
 */
#include "engine/game/brastel2/cBrastel2MenuTerritoryButtonScript.h"

#include "engine/base/ILevel.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cGraph.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"
#include "engine/window/IWindowComponent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One text serves the struct's registration, the creation of the block and its lookup in dataOf,
// so the three cannot drift apart.
constexpr const char* BRASTEL2_MENU_TERRITORY_BUTTON_STRUCT_NAME = "cBrastel2MenuTerritoryButtonScriptNativeStruct";
constexpr uint8_t NUM_TERRITORIES = IBrastel2Profile::NUM_BRASTEL2_TERRITORIES;
constexpr uint8_t BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL = IBrastel2Profile::TUTORIAL_TERRITORY;
constexpr int NUM_POWDERS = tBrastel2MenuTerritoryButtonData::NUM_MAGIC_POWDERS;
// Sparkle frames run from 0 to 7, each an eighth of the texture wide, so 8 lies just past the last
// one. It marks a sparkle that is hidden and free to be placed again.
constexpr uint8_t POWDER_FINISHED = 8;
constexpr float POWDER_Z = 21.0f;
// The territory picture and at most three crowns fade in.
constexpr uint32_t FADE_CAPACITY = 4;
constexpr float GLOW_PERIOD = 2.5f;
// Bit 17, the next one after bits 0 to 16 of the numbered territories. The tutorial's id 254 could
// not be a shift count in a 32-bit mask.
constexpr int32_t TUTORIAL_FLASH_BIT = 0x20000;
// Tries of the sparkle placement before it waits for the next frame.
constexpr int MAX_PLACEMENT_TRIES = 200;

struct tAnchor {
    float x, y;
};
// Indexed by territory id, with y growing downwards from the top edge. The tutorial's id 254 lies
// far outside the table, so its anchor is a constant of its own.
constexpr tAnchor ANCHORS[NUM_TERRITORIES] = {
    {345, 153}, {487, 204}, {299, 269}, {155, 356}, {215, 416}, {289, 481}, {260, 568}, {317, 626}, {460, 537},
    {512, 322}, {568, 464}, {832, 453}, {698, 362}, {917, 519}, {906, 334}, {1069, 369}, {1088, 630}};
constexpr tAnchor TUTORIAL_ANCHOR = {647, 112};

// Up, down, left, right of each territory, the tutorial last; -1 stays.
constexpr int16_t NAVIGATION[NUM_TERRITORIES + 1][4] = {
    {2, 254, -1, 1}, {9, 0, 2, 254}, {3, 0, 3, 1},   {4, 2, -1, 2},  {5, 3, -1, 5},  {6, 4, 4, 10},
    {7, 5, -1, 8},   {-1, 6, -1, 8}, {7, 5, 6, 10},  {10, 1, 2, 12}, {8, 9, 5, 12},  {13, 12, 10, 15},
    {11, -1, 9, 14}, {-1, 11, 10, 15}, {11, -1, 12, 15}, {16, -1, 14, -1}, {-1, 15, -1, -1}, {1, -1, 0, -1}};

template <size_t N> bool isOneOf(int key, const int (&keys)[N])
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The block keeps mapData as a plain void*, so this cast is right only because findMapData fills
// it from the map page's dataOf.
cBrastel2MenuMapPageScript::tData* mapDataOf(void* data)
{
    return static_cast<cBrastel2MenuMapPageScript::tData*>(data);
}

// The result can be null: init reports that and goes on, and alignMouseToTerritory looks again
// when it needs the map. Other users of mapData test it first.
void findMapData(tBrastel2MenuTerritoryButtonData* stmp)
{
    stmp->mapData = cBrastel2MenuMapPageScript::dataOf(menuItemEnvironment("map"));
}

} // namespace

// The entries follow the order in which tBrastel2MenuTerritoryButtonData declares its fields, down
// to the two explicit padding bytes. The type texts are plain strings that nothing checks against
// the fields: territoryBoundaryPoints, for example, is listed as "Vector3 *" but points to
// glm::vec4, so a change of the struct has to be carried over by hand.
cBrastel2MenuTerritoryButtonScriptNativeStruct::cBrastel2MenuTerritoryButtonScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_TERRITORY_BUTTON_STRUCT_NAME, sizeof(tBrastel2MenuTerritoryButtonData))
{
    using T = tBrastel2MenuTerritoryButtonData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, mainRenderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, profile, "IBrastel2Profile *");
    NATIVE_STRUCT_MEMBER(T, fadeInRenderComponents, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, fadeInTimer, "float");
    NATIVE_STRUCT_MEMBER(T, territoryAreaMin, "float[2]");
    NATIVE_STRUCT_MEMBER(T, territoryAreaMax, "float[2]");
    NATIVE_STRUCT_MEMBER(T, territoryBoundaryPoints, "Vector3 *");
    NATIVE_STRUCT_MEMBER(T, nTerritoryBoundaryPoint, "uint32");
    NATIVE_STRUCT_MEMBER(T, magicPowderObjects, "IObject*[NUM_BRASTEL2_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderUvData, "cUvData*[NUM_BRASTEL2_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderFpsValues, "float[NUM_BRASTEL2_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderAnimationTimers, "float[NUM_BRASTEL2_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderActiveFrameIds, "uint8[NUM_BRASTEL2_MAP_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, territoryId, "uint8");
    NATIVE_STRUCT_MEMBER(T, mapData, "void*");
    NATIVE_STRUCT_MEMBER(T, glowObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, glowTimer, "float");
    NATIVE_STRUCT_MEMBER(T, justConquered, "bool");
    NATIVE_STRUCT_MEMBER(T, showConqueringAnimation, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[2]");
    addTailPadding();
}

// Null when the environment yields no such block; the callers here test for that and then do
// nothing or answer 0.
cBrastel2MenuTerritoryButtonScript::tData* cBrastel2MenuTerritoryButtonScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_TERRITORY_BUTTON_STRUCT_NAME);
}

// ---- the campaign's tables ------------------------------------------------------------------

bool cBrastel2MenuTerritoryButtonScript::isTerritoryUnlocked(IBrastel2Profile* profile, uint8_t territoryId)
{
    // Territory 0 and the tutorial are the ways into the campaign, so they are open even without a
    // profile. The rest need one to look up earlier wins.
    if (territoryId == 0 || territoryId == BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL)
        return true;
    if (!profile)
        return false;
    auto won = [profile](uint8_t t) { return profile->getTerritoryCompleted(t); };
    // Each case names the territories that must be won first. Where paths join, both are needed: 7
    // opens after 6 and 3, 8 after 7 and 9, 16 after 15 and 13. The numbers do not follow the
    // order of play, as 11 waits for 14, which waits for 12, which waits for 10. Ids outside the
    // campaign stay locked.
    switch (territoryId) {
    case 1: return won(0);
    case 2: return won(1);
    case 3: case 4: return won(2);
    case 5: return won(4);
    case 6: case 9: return won(5);
    case 7: return won(6) && won(3);
    case 8: return won(7) && won(9);
    case 10: return won(8);
    case 11: return won(14);
    case 12: return won(10);
    case 13: case 15: return won(11);
    case 14: return won(12);
    case 16: return won(15) && won(13);
    default: return false;
    }
}

uint8_t cBrastel2MenuTerritoryButtonScript::neighbourOf(uint8_t territoryId, tDirection direction)
{
    // The tutorial's moves sit in the row after the last territory, so id 254 becomes row 17. From
    // territory 0, for example, UP leads to 2 and DOWN to 254, while LEFT holds -1 and gives 0
    // back. The table is int16_t so that both 254 and -1 fit. Whether the target is unlocked is
    // left to the caller.
    const int row = territoryId == BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL ? NUM_TERRITORIES : territoryId;
    if (row > NUM_TERRITORIES)
        return territoryId;
    const int16_t target = NAVIGATION[row][direction];
    return target < 0 ? territoryId : static_cast<uint8_t>(target);
}

bool cBrastel2MenuTerritoryButtonScript::anchorOf(uint8_t territoryId, float& x, float& y)
{
    // x and y are left as they were when the id is unknown, so a caller must test the result
    // before using them.
    if (territoryId != BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL && territoryId >= NUM_TERRITORIES)
        return false;
    const tAnchor& anchor = territoryId == BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL ? TUTORIAL_ANCHOR : ANCHORS[territoryId];
    x = anchor.x;
    y = anchor.y;
    return true;
}

bool cBrastel2MenuTerritoryButtonScript::readOutline(cGraph* graph, glm::vec4* points, uint32_t maxPoints,
                                                     uint32_t& count)
{
    count = 0;
    const uint32_t nodes = graph ? graph->getNumNodes() : 0;
    // The size is tested before anything is written, so a graph that does not fit leaves points
    // untouched. Later failures can leave part of the outline in points and a partial count, which
    // the caller has to discard.
    if (nodes == 0 || nodes > maxPoints)
        return false;
    IGraphNode* first = graph->getNodes()[0];
    IGraphNode* node = first;
    // The walk stops at the node count, so a graph that never returns to its first node ends.
    do {
        if (count >= nodes || node->getNumLinks() != 1)
            return false;
        node->getPosition(points[count++]);
        node = node->getLinks()[0];
    } while (node != first);
    // A ring that closes too early misses some nodes: with five nodes and a loop of three through
    // the first, count is 3 and the outline is refused.
    return count == nodes;
}

// ---- life ---------------------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuTerritoryButtonScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(BRASTEL2_MENU_TERRITORY_BUTTON_STRUCT_NAME);
    if (tData* stmp = dataOf(environment)) {
        // The list gets its fixed room here and does not grow later; stepReveal checks
        // nAllocatedElem before it adds an object. It belongs to the environment, not to init and
        // kill, and is freed in deleteEnvironment.
        stmp->fadeInRenderComponents.elemSize = sizeof(IObject*);
        stmp->fadeInRenderComponents.nAllocatedElem = FADE_CAPACITY;
        stmp->fadeInRenderComponents.data = std::calloc(FADE_CAPACITY, sizeof(IObject*));
    }
    return environment;
}

void cBrastel2MenuTerritoryButtonScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The array goes first, because the block that holds its pointer belongs to the environment
    // that the base class deletes next.
    if (tData* stmp = dataOf(environment)) {
        std::free(stmp->fadeInRenderComponents.data);
        stmp->fadeInRenderComponents.data = nullptr;
        stmp->fadeInRenderComponents.nAllocatedElem = 0;
    }
    IScript::deleteEnvironment(environment);
}

// Fills the boundary points and their bounding box together, and only after the whole outline has
// proved valid. On a failure neither is set, so the hit test finds no outline to test against and
// the reveal runs without sparkles.
void cBrastel2MenuTerritoryButtonScript::readTerritoryOutline(tData* stmp)
{
    char name[32];
    // The id is padded to four digits: territory 7 reads "graph.0007", the tutorial "graph.0254".
    std::snprintf(name, sizeof(name), "graph.%04d", stmp->territoryId);
    cGraph* graph = stmp->level ? stmp->level->getGraph(name) : nullptr;
    if (!graph) {
        LOG_MSG(GAME, "No graph found for territory %d", stmp->territoryId);
        return;
    }
    const uint32_t nodes = graph->getNumNodes();
    if (!KV_ASSERT_AS(GAME, nodes > 0, "stmp->nTerritoryBoundaryPoint > 0"))
        return;
    // aligned_alloc wants a size that is a multiple of the alignment, which holds because a
    // glm::vec4 takes 16 bytes. Memory obtained this way is released with std::free, as kill does.
    auto* points = static_cast<glm::vec4*>(std::aligned_alloc(16, sizeof(glm::vec4) * nodes));
    uint32_t count = 0;
    if (!points || !readOutline(graph, points, nodes, count)) {
        std::free(points);
        LOG_WRN(GAME, "Graph is not valid. Graph has been ignored.");
        return;
    }
    stmp->territoryBoundaryPoints = points;
    stmp->nTerritoryBoundaryPoint = count;
    // The box starts at the first point and not at zero; otherwise an outline lying wholly on one
    // side of the origin would get a box stretched to include it.
    stmp->territoryAreaMin[0] = stmp->territoryAreaMax[0] = points[0].x;
    stmp->territoryAreaMin[1] = stmp->territoryAreaMax[1] = points[0].y;
    for (uint32_t i = 1; i < count; ++i) {
        stmp->territoryAreaMin[0] = std::min(stmp->territoryAreaMin[0], points[i].x);
        stmp->territoryAreaMin[1] = std::min(stmp->territoryAreaMin[1], points[i].y);
        stmp->territoryAreaMax[0] = std::max(stmp->territoryAreaMax[0], points[i].x);
        stmp->territoryAreaMax[1] = std::max(stmp->territoryAreaMax[1], points[i].y);
    }
}

void cBrastel2MenuTerritoryButtonScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    findMapData(stmp);
    KV_ASSERT_AS(GAME, stmp->mapData != nullptr, "stmp->mapData != NULL");
    // showConqueringAnimation and level have to be set before init runs, since the sparkle objects
    // are created only here. If the resource is not found or an instance fails, the remaining
    // slots get no object and stepMagicPowder passes over empty ones.
    if (stmp->showConqueringAnimation && stmp->level) {
        const int32_t powder = stmp->level->getObject("/Common/magicPowder/magicPowder.kvo");
        for (int i = 0; i < NUM_POWDERS && powder >= 0; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "magicPowder%d", i);
            IObject* object = stmp->level->createInstanceAutoId(powder, name, 1, nullptr);
            if (!object)
                break;
            stmp->magicPowderObjects[i] = object;
            stmp->magicPowderUvData[i] = attachUvData(object);
            // The fifteen sparkles share five texture rows by i % 5, so 0, 5 and 10 use the same
            // one. Row 3, for example, starts at 0.375.
            setUvOffset(stmp->magicPowderUvData[i], 0.0f, static_cast<float>(i % 5) * 0.125f);
            stmp->level->hideObject(object);
            // Starting as finished lets the first step of the reveal give the sparkle a place,
            // with no separate start code.
            stmp->magicPowderActiveFrameIds[i] = POWDER_FINISHED;
        }
    }
    readTerritoryOutline(stmp);
    char name[40];
    std::snprintf(name, sizeof(name), "map_territory_glow%u_0", stmp->territoryId);
    stmp->glowObject = findLevelObject(stmp->level, name);
    // The glow begins invisible; from here on stepGlow sets how strongly it shows.
    if (stmp->glowObject)
        fadeObject(stmp->glowObject, 0.0f);
}

void cBrastel2MenuTerritoryButtonScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    for (int i = 0; i < NUM_POWDERS; ++i) {
        if (!stmp->magicPowderObjects[i])
            continue;
        // The texture data is detached while the object still exists, hence before deleteInstance.
        // Clearing the pointers afterwards keeps a second kill from releasing anything twice.
        detachUvData(stmp->magicPowderObjects[i], stmp->magicPowderUvData[i]);
        if (stmp->level)
            stmp->level->deleteInstance(stmp->magicPowderObjects[i]);
        stmp->magicPowderObjects[i] = nullptr;
    }
    std::free(stmp->territoryBoundaryPoints);
    stmp->territoryBoundaryPoints = nullptr;
    stmp->nTerritoryBoundaryPoint = 0;
}

// Builds names such as "map_crownPerfect5_1" for the second crown of territory 5. The prefix has
// to end right before the id, and a picture without variants uses index 0.
IObject* cBrastel2MenuTerritoryButtonScript::territoryObject(tData* stmp, const char* prefix, int index)
{
    char name[48];
    std::snprintf(name, sizeof(name), "%s%d_%d", prefix, stmp->territoryId, index);
    return findLevelObject(stmp->level, name);
}

// ---- calls --------------------------------------------------------------------------------

void cBrastel2MenuTerritoryButtonScript::onShow(tData* stmp)
{
    IBrastel2Profile* profile = stmp->profile;
    // The tutorial has id 254 and counts as having no castles, so the profile is not asked about
    // it here or below.
    const uint8_t castles = profile && stmp->territoryId < NUM_TERRITORIES ? profile->getNumTerritoryCastles(stmp->territoryId) : 0;
    IObject* picture = territoryObject(stmp, "map_territory", 0);
    IObject* halberd = territoryObject(stmp, "map_halberd", 0);
    auto showCrowns = [stmp, profile, castles](bool byPerfect) {
        // The loop covers the largest number of castles and not just this territory's, so that
        // surplus crown objects get hidden too. The test c < castles comes before getLevelPerfect
        // and keeps it from being asked about a castle the territory does not have.
        for (uint8_t c = 0; c < IBrastel2Profile::MAX_BRASTEL2_CASTLE_PER_TERRITORY; ++c) {
            const bool shown = byPerfect && c < castles && profile->getLevelPerfect(stmp->territoryId, c);
            showLevelObject(stmp->level, territoryObject(stmp, "map_crownPerfect", c), shown);
        }
    };
    // A land about to be revealed is first shown bare, since stepReveal will bring in the picture
    // and crowns. justConquered is cleared so that this happens once; the next onShow takes the
    // normal path below and shows the finished look.
    if (stmp->justConquered && stmp->showConqueringAnimation) {
        showLevelObject(stmp->level, picture, false);
        showLevelObject(stmp->level, halberd, false);
        showCrowns(false);
        stmp->justConquered = false;
        return;
    }
    const bool completed = profile && stmp->territoryId < NUM_TERRITORIES && profile->getTerritoryCompleted(stmp->territoryId);
    showLevelObject(stmp->level, picture, completed);
    showLevelObject(stmp->level, halberd, !completed && isTerritoryUnlocked(profile, stmp->territoryId));
    showCrowns(completed);
    // A tiny positive time makes stepGlow run to the end of a period almost at once. That starts
    // the glow if this territory is selected, and otherwise puts its flash bit in the right state;
    // a value of 0 would let an unselected button return early.
    stmp->glowTimer = 0.01f;
}

bool cBrastel2MenuTerritoryButtonScript::hits(tData* stmp, const char* parameters)
{
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (!parameters || std::sscanf(parameters, "%f, %f", &point[0], &point[1]) != 2)
        return false;
    // A locked territory is not hit even when the cursor lies inside its outline, so neither a
    // click nor hovering can select it.
    if (!isTerritoryUnlocked(stmp->profile, stmp->territoryId) || !stmp->territoryBoundaryPoints || !stmp->mainRenderTarget)
        return false;
    // unproject works in place: point goes in as the cursor position and comes out in the
    // coordinates of the outline.
    stmp->mainRenderTarget->unproject(point);
    return pointInPolygon(glm::vec4(point[0], point[1], 0.0f, 0.0f), stmp->territoryBoundaryPoints,
                          stmp->nTerritoryBoundaryPoint, false);
}

void cBrastel2MenuTerritoryButtonScript::alignMouseToTerritory(tData* stmp, uint8_t territoryId)
{
    float x = 0.0f, y = 0.0f;
    IRenderTarget* target = stmp->mainRenderTarget;
    IWindowComponent* view = stmp->view;
    IInput* input = inputSystem();
    if (anchorOf(territoryId, x, y) && target && view && input && target->getWidth() && target->getHeight()) {
        // The anchor becomes a fraction of the render target with y turned over, as the view
        // counts from the bottom. On a 1280 x 800 target territory 0 at (345, 153) gives about
        // 0.27 and 0.81. A zero width or height has been ruled out above because of these
        // divisions.
        float point[2] = {x / target->getWidth(), 1.0f - y / target->getHeight()};
        view->toPixels(point);
        // The position is clamped before the cast, since converting a float outside the range of
        // uint16_t is undefined. A view partly off the screen could give a negative value.
        const float px = std::clamp(point[0] + view->x, 0.0f, 65535.0f);
        const float py = std::clamp(point[1] + view->y, 0.0f, 65535.0f);
        input->setCursorPosition(static_cast<uint16_t>(px), static_cast<uint16_t>(py));
    }
    if (!stmp->mapData) {
        findMapData(stmp);
        if (!KV_ASSERT_AS(GAME, stmp->mapData != nullptr, "stmp->mapData != NULL"))
            return;
    }
    // The map's selection becomes this button's own territory, not the one passed in. That is why
    // handleKeyEvent asks the target's own item to do the aligning. The selection is taken even if
    // the cursor could not be moved.
    mapDataOf(stmp->mapData)->territoryId = stmp->territoryId;
}

int cBrastel2MenuTerritoryButtonScript::handleKeyEvent(tData* stmp, const char* parameters)
{
    int key = 0, event = 0;
    const int result = parameters ? std::sscanf(parameters, "%d, %d", &key, &event) : 0;
    if (!KV_ASSERT_AS(GAME, result == 2, "result == 2"))
        return -1;
    // Events other than a press are answered with 1, so they count as handled and trigger nothing.
    // Only an unreadable parameter or a key outside the lists below gives -1.
    if (event != IInput::EVENT_PRESS)
        return 1;
    static const int BACK[] = {1, 401, 464, 487};
    static const int ENTER[] = {28, 156, 400, 463, 488};
    // The rows must stay in the order of tDirection, because the loop uses the row number as the
    // direction and neighbourOf uses it as the column of NAVIGATION.
    static const int MOVES[4][4] = {
        {200, 450, 457, 480}, {208, 453, 455, 482}, {203, 452, 454, 483}, {205, 451, 456, 481}};
    if (isOneOf(key, BACK))
        return runMenuCommand("runSequence", "backToMenu");
    if (isOneOf(key, ENTER))
        return runMenuCommand("runFunction", "prepareTerritory");
    for (int direction = UP; direction <= RIGHT; ++direction) {
        if (!isOneOf(key, MOVES[direction]))
            continue;
        const uint8_t target = neighbourOf(stmp->territoryId, static_cast<tDirection>(direction));
        // A move towards a locked territory is swallowed: nothing changes, but the key still
        // answers 1. Where the table says stay, the target is this territory, so the cursor
        // returns to its anchor and no sound is played.
        if (isTerritoryUnlocked(stmp->profile, target)) {
            // The cursor moves and the target's own button takes the map's selection.
            char id[32], parameter[8];
            std::snprintf(id, sizeof(id), "territory%d", target);
            std::snprintf(parameter, sizeof(parameter), "%d", target);
            // The answer 0 means that no item took the call; then this button moves the cursor
            // itself.
            if (callMenuItem(id, "alignMouseToTerritory", parameter) == 0)
                alignMouseToTerritory(stmp, target);
            runMenuCommand("setActiveItem", id);
            if (target != stmp->territoryId)
                playSoundCue("menu_move");
        }
        return 1;
    }
    return -1;
}

// The answers have three values: 1 for yes or done, -1 for no or refused, and 0 for a name this
// script does not know. A missing parameter counts as territory 0 in the two calls that take a
// territory.
int cBrastel2MenuTerritoryButtonScript::callFunction(IScriptEnvironment* environment, const char* name,
                                                     const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "isTerritoryUnlocked") == 0) {
        const int territory = parameters ? std::atoi(parameters) : 0;
        // Only 0 to 16 are accepted here. The tutorial's 254 fails the check and gives -1,
        // although the static function calls it unlocked.
        if (!KV_ASSERT_AS(GAME, territory >= 0 && territory < NUM_TERRITORIES, "territoryId < NUM_BRASTEL2_TERRITORIES"))
            return -1;
        return isTerritoryUnlocked(stmp->profile, static_cast<uint8_t>(territory)) ? 1 : -1;
    }
    if (std::strcmp(name, "alignMouseToTerritory") == 0) {
        alignMouseToTerritory(stmp, static_cast<uint8_t>(parameters ? std::atoi(parameters) : 0));
        return 1;
    }
    if (std::strcmp(name, "handleKeyEvent") == 0)
        return handleKeyEvent(stmp, parameters);
    if (std::strcmp(name, "onMouseClick") == 0)
        return hits(stmp, parameters) ? 1 : -1;
    if (std::strcmp(name, "onMouseEnter") == 0) {
        if (!hits(stmp, parameters))
            return -1;
        // Hovering moves the selection just by writing the id; the next stepGlow of this button
        // sees the match and starts its glow.
        if (stmp->mapData)
            mapDataOf(stmp->mapData)->territoryId = stmp->territoryId;
        return 1;
    }
    if (std::strcmp(name, "onShow") == 0) {
        onShow(stmp);
        return 1;
    }
    return 0;
}

// ---- steps --------------------------------------------------------------------------------

void cBrastel2MenuTerritoryButtonScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    if (stmp->showConqueringAnimation)
        stepReveal(stmp, dt);
    stepGlow(stmp, dt);
}

void cBrastel2MenuTerritoryButtonScript::stepReveal(tData* stmp, float dt)
{
    // The reveal rests while the timer is zero, so a conquered land stays bare after onShow until
    // fadeInTimer is given REVEAL_SECONDS.
    if (stmp->fadeInTimer <= 0.0f)
        return;
    tScriptArray& list = stmp->fadeInRenderComponents;
    auto** faded = static_cast<IObject**>(list.data);
    // The first step is recognised by the timer still being at its full 1.4 seconds. A start value
    // much above that would pass this test again on the next frame, with the list already filled,
    // and trip the check.
    if (stmp->fadeInTimer >= REVEAL_SECONDS && KV_ASSERT_AS(GAME, list.nElem == 0, "stmp->fadeInRenderComponents.nElem == 0")) {
        // Objects beyond the list's room are dropped without a report: they would be shown but not
        // faded. A missing picture or crown is skipped.
        auto add = [&list, faded](IObject* object) {
            if (object && faded && list.nElem < list.nAllocatedElem)
                faded[list.nElem++] = object;
        };
        IObject* picture = territoryObject(stmp, "map_territory", 0);
        add(picture);
        showLevelObject(stmp->level, territoryObject(stmp, "map_halberd", 0), false);
        showLevelObject(stmp->level, picture, true);
        const uint8_t castles = stmp->profile && stmp->territoryId < NUM_TERRITORIES
                                    ? stmp->profile->getNumTerritoryCastles(stmp->territoryId) : 0;
        for (uint8_t c = 0; c < castles; ++c) {
            IObject* crown = territoryObject(stmp, "map_crownPerfect", c);
            const bool perfect = stmp->profile->getLevelPerfect(stmp->territoryId, c);
            showLevelObject(stmp->level, crown, perfect);
            if (perfect)
                add(crown);
        }
        playSoundCue("magicPowder");
    }
    // The clamp holds the land invisible while more than one second is left, so the sparkles have
    // the first 0.4 seconds to themselves. After that the picture and crowns fade in: at 0.25
    // seconds left they stand at 0.75.
    for (uint32_t i = 0; faded && i < list.nElem; ++i)
        fadeObject(faded[i], clampUnit(1.0f - stmp->fadeInTimer));
    stmp->fadeInTimer -= dt;
    if (stmp->territoryBoundaryPoints)
        stepMagicPowder(stmp, dt);
    if (stmp->fadeInTimer < 0.0f) {
        // The fade ends at full whatever the frames: a frame longer than what was left of it
        // (a busy machine's) would leave the conquered land half drawn, or not at all.
        for (uint32_t i = 0; faded && i < list.nElem; ++i)
            fadeObject(faded[i], 1.0f);
        for (IObject* powder : stmp->magicPowderObjects)
            showLevelObject(stmp->level, powder, false);
        stmp->fadeInTimer = 0.0f;
        // The list has to be empty again, because the start of a reveal checks for that.
        list.nElem = 0;
    }
}

void cBrastel2MenuTerritoryButtonScript::stepMagicPowder(tData* stmp, float dt)
{
    // The extents are cut to whole numbers as kvRand's remainder needs an integer; a zero extent
    // would mean a division by zero and is caught before the draw.
    const int rangeX = static_cast<int>(stmp->territoryAreaMax[0] - stmp->territoryAreaMin[0]);
    const int rangeY = static_cast<int>(stmp->territoryAreaMax[1] - stmp->territoryAreaMin[1]);
    for (int i = 0; i < NUM_POWDERS; ++i) {
        IObject* powder = stmp->magicPowderObjects[i];
        if (!powder)
            continue;
        // A reference into the block, so the changes to frame below are kept for the next step.
        uint8_t& frame = stmp->magicPowderActiveFrameIds[i];
        if (frame >= POWDER_FINISHED) {
            // An outline without extent gives the placement nothing to draw from.
            if (stmp->fadeInTimer <= 0.0f || rangeX <= 0 || rangeY <= 0)
                continue;
            bool placed = false;
            glm::vec4 point(0.0f);
            for (int attempt = 0; attempt < MAX_PLACEMENT_TRIES && !placed; ++attempt) {
                // Points are drawn from the bounding box and kept only if they lie inside the
                // outline, which spreads the sparkles over the land whatever its shape. A thin
                // shape wastes many draws, hence the limit on tries.
                point = glm::vec4(stmp->territoryAreaMin[0] + static_cast<float>(kvRand() % rangeX),
                                  stmp->territoryAreaMin[1] + static_cast<float>(kvRand() % rangeY), POWDER_Z, 0.0f);
                placed = pointInPolygon(point, stmp->territoryBoundaryPoints, stmp->nTerritoryBoundaryPoint, false);
            }
            if (!placed)
                continue;
            placeObject(powder, point.x, point.y, POWDER_Z);
            // Speeds run from 20.0 to 39.9 frames a second, so the eight frames last between about
            // 0.2 and 0.4 seconds and the sparkles drift out of step.
            stmp->magicPowderFpsValues[i] = 20.0f + static_cast<float>(kvRand() % 200) * 0.1f;
            frame = 0;
            stmp->magicPowderAnimationTimers[i] = 0.0f;
            setUvOffset(stmp->magicPowderUvData[i], 0.0f, static_cast<float>(i % 5) * 0.125f);
            showLevelObject(stmp->level, powder, true);
        }
        // The speed cannot be zero here, because a sparkle gets past the block above only after it
        // has been placed and given one.
        const float frameTime = 1.0f / stmp->magicPowderFpsValues[i];
        stmp->magicPowderAnimationTimers[i] += dt;
        // Several frames may pass in one step and the rest of the time is kept: at 20 frames a
        // second a step of 0.12 seconds moves on two frames and carries 0.02 over.
        while (frame < POWDER_FINISHED && stmp->magicPowderAnimationTimers[i] >= frameTime) {
            stmp->magicPowderAnimationTimers[i] -= frameTime;
            ++frame;
        }
        if (frame >= POWDER_FINISHED)
            showLevelObject(stmp->level, powder, false);
        else
            setUvOffset(stmp->magicPowderUvData[i], static_cast<float>(frame) * 0.125f, static_cast<float>(i % 5) * 0.125f);
    }
}

// The caller must have checked mapData and the id, since the map is used without a test and the
// shift needs an id from 0 to 16.
void cBrastel2MenuTerritoryButtonScript::setFlashBit(tData* stmp, bool set)
{
    auto* map = mapDataOf(stmp->mapData);
    const int32_t bit = stmp->territoryId == BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL ? TUTORIAL_FLASH_BIT : (1 << stmp->territoryId);
    if (set)
        map->territoryFlashMask |= bit;
    else
        map->territoryFlashMask &= ~bit;
}

void cBrastel2MenuTerritoryButtonScript::stepGlow(tData* stmp, float dt)
{
    if (!stmp->mapData || !stmp->glowObject || !isTerritoryUnlocked(stmp->profile, stmp->territoryId))
        return;
    if (stmp->territoryId != BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL && stmp->territoryId >= NUM_TERRITORIES)
        return;
    const bool selected = mapDataOf(stmp->mapData)->territoryId == stmp->territoryId;
    // An unselected button whose glow has run out has nothing to do. One that loses the selection
    // in mid-glow still passes, so its glow runs to the end and does not break off.
    if (!selected && stmp->glowTimer <= 0.0f)
        return;
    stmp->glowTimer -= dt;
    if (stmp->glowTimer <= 0.0f) {
        if (selected) {
            // Adding the period and not assigning it keeps the overshoot, so the rhythm does not
            // depend on the frame rate: at -0.006 the timer goes on from 2.494.
            stmp->glowTimer += GLOW_PERIOD;
            setFlashBit(stmp, true);
        } else {
            stmp->glowTimer = 0.0f;
            // When the glow ends the flash bit is cleared, except for the tutorial, which keeps
            // its bit set even when it is not selected.
            setFlashBit(stmp, stmp->territoryId == BRASTEL2_MENU_TERRITORY_BUTTON_TUTORIAL);
        }
    }
    // The strength follows a triangle over the period: 0 at 2.5 seconds left, highest at 1.25, and
    // 0 again at the end, so one glow joins the next without a jump.
    fadeObject(stmp->glowObject, stmp->glowTimer < GLOW_PERIOD * 0.5f ? stmp->glowTimer : GLOW_PERIOD - stmp->glowTimer);
}
