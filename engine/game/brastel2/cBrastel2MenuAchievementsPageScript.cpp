/*
 * Drives a two-page achievements screen in which one block holds the current page, the achievement
 * under focus and its texts. callFunction() receives the menu's named events: showing or turning a
 * page redraws the icons through showPage(), and entering an achievement moves the highlight and
 * fills the texts. Arrow keys are answered from two constant tables, one for moves between
 * achievements and one for the three buttons. An achievement's table entry may also name a button,
 * and then the focus is handed to the menu instead of being moved here.
 */
#include "engine/game/brastel2/cBrastel2MenuAchievementsPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using tPage = cBrastel2MenuAchievementsPageScript;
constexpr const char* BRASTEL2_MENU_ACHIEVEMENTS_PAGE_PAGE_STRUCT = "cBrastel2MenuAchievementsPageScriptNativeStruct";
// Short names that keep the navigation table readable. All three values have to be negative,
// because onAchievementKey() takes any target below zero for a button and the rest for achievement
// numbers.
constexpr int8_t P = tPage::PREV;
constexpr int8_t N = tPage::NEXT;
constexpr int8_t B = tPage::BACK;
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_ENTER = 28;
constexpr int KEY_PAD_ENTER = 156;
constexpr int KEY_UP = 200;
constexpr int KEY_LEFT = 203;
constexpr int KEY_RIGHT = 205;
constexpr int KEY_DOWN = 208;
constexpr int EVENT_PRESSED = 1;

// The second page's achievements; all others are on the first.
constexpr bool ON_SECOND_PAGE[tPage::NUM_ACHIEVEMENTS] = {
    false, true,  false, false, false, false, false, false, false, false, false, true, false,
    true,  true,  false, false, false, true,  false, true,  true,  true,  true,  true};

// Left, down, right, up from each achievement.
constexpr int8_t NAVIGATION[tPage::NUM_ACHIEVEMENTS][4] = {
    {17, 8, 2, 4},   {14, 23, 11, 23}, {0, B, 5, 10},   {16, 7, 9, 5},   {12, 0, 10, 8},
    {2, 3, 6, 7},    {5, 9, 17, 15},   {P, 5, 15, 3},   {19, 4, 16, 0},  {3, 15, 19, 6},
    {4, 2, N, 16},   {1, 18, 13, 18},  {15, 17, 4, 19}, {11, 20, 24, B}, {24, 22, 1, 22},
    {7, 6, 12, 9},   {8, 10, 3, B},    {6, 19, 0, 12},  {23, 11, 20, 11}, {9, 12, 8, 17},
    {18, B, N, 13},  {P, 24, 22, 24},  {21, 14, 23, 14}, {22, 1, 18, 1},  {13, 21, 14, 21},
};

// Keys of the page's three buttons: where each key leads on page 0 and page 1; NULL answers
// what the row's `other` says.
struct tButtonKeys {
    // The name of the call the menu makes for this button; callFunction() and onButtonKey() both
    // find the row by it.
    const char* button;
    // The answer given when Escape is pressed on this button.
    int escape;
    // In this and the three arrays below the index is pageId, so each needs exactly one entry per
    // page.
    const char* up[2];
    const char* down[2];
    const char* left[2];
    const char* right[2];
    int other;
};
// Left on the next-page button, for instance, leads to achi_10 on page 0 and to achi_20 on page 1,
// so that the focus lands on an icon of the page being shown.
const tButtonKeys BUTTON_KEYS[] = {
    {"onBackKey", -1, {"achi_02", "achi_20"}, {"achi_16", "achi_13"},
     {"achievements_prevPage", "achievements_prevPage"}, {"achievements_nextPage", "achievements_nextPage"}, -1},
    {"onPrevPageKey", 0, {"achievements_back", "achievements_back"}, {"achievements_back", "achievements_back"},
     {"achievements_nextPage", "achievements_nextPage"}, {"achi_07", "achi_21"}, 1},
    {"onNextPageKey", 0, {"achievements_back", "achievements_back"}, {"achievements_back", "achievements_back"},
     {"achi_10", "achi_20"}, {"achievements_prevPage", "achievements_prevPage"}, 1},
};

// Buttons come back as literals, but an achievement's name is written into the caller's buffer, so
// the result must not outlive that buffer. Numbers get two digits: 7 becomes achi_07.
const char* itemOf(int8_t target, char* buffer, size_t size)
{
    switch (target) {
    case P:
        return "achievements_prevPage";
    case N:
        return "achievements_nextPage";
    case B:
        return "achievements_back";
    default:
        std::snprintf(buffer, size, "achi_%02d", target);
        return buffer;
    }
}

// Expects two numbers such as "203, 1", the key and the event. Null or incomplete text trips the
// assertion and gives false, and the callers then answer -1 without using the values.
bool readKey(const char* parameters, int& key, int& event)
{
    const int result = parameters ? std::sscanf(parameters, "%d, %d", &key, &event) : 0;
    return KV_ASSERT_AS(GAME, result == 2, "result == 2");
}

} // namespace

cBrastel2MenuAchievementsPageScriptNativeStruct::cBrastel2MenuAchievementsPageScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_ACHIEVEMENTS_PAGE_PAGE_STRUCT, sizeof(tBrastel2MenuAchievementsPageData))
{
    using T = tBrastel2MenuAchievementsPageData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, profile, "IBrastel2Profile*");
    NATIVE_STRUCT_MEMBER(T, highlightObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, achievementId, "int8");
    NATIVE_STRUCT_MEMBER(T, pageId, "uint8");
    // Two bytes of ids and these two make four, matching the layout in the struct, before the text
    // arrays begin.
    NATIVE_STRUCT_MEMBER(T, padding, "char[2]");
    NATIVE_STRUCT_MEMBER(T, achiName, "char[128]");
    NATIVE_STRUCT_MEMBER(T, achiDesc0, "char[128]");
    NATIVE_STRUCT_MEMBER(T, achiDesc1, "char[128]");
    addTailPadding();
}

tPage::tData* cBrastel2MenuAchievementsPageScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_ACHIEVEMENTS_PAGE_PAGE_STRUCT);
}

// The range is checked before the table is read, so a number outside it falls on page 0.
uint8_t cBrastel2MenuAchievementsPageScript::pageOf(int achievement)
{
    return achievement >= 0 && achievement < NUM_ACHIEVEMENTS && ON_SECOND_PAGE[achievement] ? 1 : 0;
}

// The direction is used directly as the table's column, so the order of the enum and of the
// columns must agree. From achievement 0, left leads to 17, down to 8, right to 2 and up to 4. A
// number outside the table leads to itself.
int8_t cBrastel2MenuAchievementsPageScript::neighbourOf(int achievement, tDirection direction)
{
    if (achievement < 0 || achievement >= NUM_ACHIEVEMENTS)
        return static_cast<int8_t>(achievement);
    return NAVIGATION[achievement][direction];
}

IScriptEnvironment* cBrastel2MenuAchievementsPageScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(BRASTEL2_MENU_ACHIEVEMENTS_PAGE_PAGE_STRUCT);
    // Zero is a real achievement, so "none" has to be set explicitly, and before any key can
    // arrive.
    if (tData* stmp = dataOf(environment))
        stmp->achievementId = -1;
    return environment;
}

void cBrastel2MenuAchievementsPageScript::init(IScriptEnvironment* environment)
{
    // The highlight is looked up once and kept, so the level must be in the block before init()
    // runs.
    if (tData* stmp = dataOf(environment))
        stmp->highlightObject = findLevelObject(stmp->level, "achi_hlight");
}

// Brings every icon into line with pageId, so callers set the page first. Icons of the other page
// are switched off as well as the right ones on, which makes it fit for both the first showing and
// a turn of the page.
void cBrastel2MenuAchievementsPageScript::showPage(tData* stmp)
{
    // The highlight may still stand over an icon of the page being left, so it goes until an
    // achievement is entered again.
    showLevelObject(stmp->level, stmp->highlightObject, false);
    char name[40];
    for (uint8_t page = 0; page < 2; ++page) {
        std::snprintf(name, sizeof(name), "achievement_notearned%02u", unsigned(page));
        showLevelObject(stmp->level, findLevelObject(stmp->level, name), page == stmp->pageId);
    }
    for (int i = 0; i < NUM_ACHIEVEMENTS; ++i) {
        std::snprintf(name, sizeof(name), "achi_%02d", i);
        IObject* otmp = findLevelObject(stmp->level, name);
        KV_ASSERT_AS(GAME, otmp != nullptr, "otmp != NULL");
        const bool here = pageOf(i) == stmp->pageId;
        const bool earned = stmp->profile && stmp->profile->getAchievementCompleted(static_cast<uint8_t>(i));
        // The icon shows only when earned, but the item is enabled by page alone, so an unearned
        // achievement can still be entered and read. Without a profile none counts as earned.
        showLevelObject(stmp->level, otmp, here && earned);
        callMenuItem(name, "setEnabled", here ? "true" : "false");
    }
}

void cBrastel2MenuAchievementsPageScript::enterAchievement(tData* stmp, const char* parameters)
{
    int id = 0;
    char rest = 0;
    // The extra character in the format catches trailing text: "7" converts one value and passes,
    // "7x" converts two and is refused. Numbers outside the table are refused too, before they can
    // be used as an index.
    if (!parameters || std::sscanf(parameters, "%d %c", &id, &rest) != 1 || id < 0 || id >= NUM_ACHIEVEMENTS) {
        LOG_WRN(GAME, "Invalid argument: %s", parameters ? parameters : "");
        // Forgetting the old achievement makes onAchievementKey() answer -1 instead of moving on
        // from a stale place.
        stmp->achievementId = -1;
        LOG_ASSERT_TEXT(GAME, "false");
        return;
    }
    stmp->achievementId = static_cast<int8_t>(id);
    char name[40];
    std::snprintf(name, sizeof(name), "achi_%02u", unsigned(id));
    IObject* icon = findLevelObject(stmp->level, name);
    // Without a highlight or an icon that can be drawn, only the marker is skipped; the texts
    // below are still filled.
    if (stmp->highlightObject && renderComponentOf(icon)) {
        showLevelObject(stmp->level, stmp->highlightObject, true);
        const glm::vec4 at = worldPositionOf(icon);
        placeObject(stmp->highlightObject, at.x, at.y, 7.0f);
    }
    // Achievements 18 and 20 show a question mark and no description until completed, and without
    // a profile they stay hidden. The id and the highlight are already set by now, so the keys
    // still work from them.
    const bool secret = (id == 18 || id == 20) && !(stmp->profile && stmp->profile->getAchievementCompleted(id));
    if (secret) {
        copyText(stmp->achiName, sizeof(stmp->achiName), "?");
        copyText(stmp->achiDesc0, sizeof(stmp->achiDesc0), "");
        copyText(stmp->achiDesc1, sizeof(stmp->achiDesc1), "");
        return;
    }
    // The text's key is built from the argument as it was passed, not from the parsed number. "7"
    // looks up achiName7, while the icon above is achi_07, so callers must pass the number without
    // a leading zero where the texts are named so.
    std::snprintf(name, sizeof(name), "achiName%s", parameters);
    copyText(stmp->achiName, sizeof(stmp->achiName), localizedText(name));
    std::snprintf(name, sizeof(name), "achiDesc%s_0", parameters);
    copyText(stmp->achiDesc0, sizeof(stmp->achiDesc0), localizedText(name));
    std::snprintf(name, sizeof(name), "achiDesc%s_1", parameters);
    copyText(stmp->achiDesc1, sizeof(stmp->achiDesc1), localizedText(name));
}

int cBrastel2MenuAchievementsPageScript::onAchievementKey(tData* stmp, const char* parameters)
{
    int key = 0, event = 0;
    // With no achievement entered there is no place to move from, so the key is not handled here.
    if (stmp->achievementId < 0)
        return -1;
    if (!readKey(parameters, key, event))
        return -1;
    // Only presses move the focus. Other events answer 1 and change nothing, so one keystroke does
    // not count twice.
    if (event != EVENT_PRESSED)
        return 1;
    if (key == KEY_ESCAPE)
        return 0;
    tDirection direction;
    switch (key) {
    case KEY_LEFT:
        direction = LEFT;
        break;
    case KEY_DOWN:
        direction = DOWN;
        break;
    case KEY_RIGHT:
        direction = RIGHT;
        break;
    case KEY_UP:
        direction = UP;
        break;
    default:
        return 1;
    }
    const int8_t target = neighbourOf(stmp->achievementId, direction);
    char buffer[40];
    // A negative target is a button, so the menu is asked to make that item active: down from
    // achievement 2 gives achievements_back.
    if (target < 0)
        return runMenuCommand("setActiveItem", itemOf(target, buffer, sizeof(buffer)));
    std::snprintf(buffer, sizeof(buffer), "%u", unsigned(target));
    // Between achievements the move goes through the same routine as the menu's own enter event,
    // so highlight, texts and achievementId change together.
    enterAchievement(stmp, buffer);
    return 1;
}

int cBrastel2MenuAchievementsPageScript::onButtonKey(tData* stmp, const char* button, const char* parameters)
{
    const tButtonKeys* row = nullptr;
    for (const tButtonKeys& keys : BUTTON_KEYS)
        if (std::strcmp(keys.button, button) == 0)
            row = &keys;
    int key = 0, event = 0;
    // An unknown button, unreadable parameters and events other than a press all answer -1, unlike
    // onAchievementKey(), which answers 1 for the latter.
    if (!row || !readKey(parameters, key, event) || event != EVENT_PRESSED)
        return -1;
    const char* const* targets = nullptr;
    switch (key) {
    case KEY_ESCAPE:
        return row->escape;
    case KEY_ENTER:
    case KEY_PAD_ENTER:
        return -1;
    case KEY_UP:
        targets = row->up;
        break;
    case KEY_DOWN:
        targets = row->down;
        break;
    case KEY_LEFT:
        targets = row->left;
        break;
    case KEY_RIGHT:
        targets = row->right;
        break;
    default:
        return row->other;
    }
    // The target arrays have two entries, so the page is checked before it becomes an index.
    if (stmp->pageId > 1)
        return 1;
    return runMenuCommand("setActiveItem", targets[stmp->pageId]);
}

int cBrastel2MenuAchievementsPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        showPage(stmp);
        return 1;
    }
    if (std::strcmp(name, "changePage") == 0) {
        const int step = parameters ? std::atoi(parameters) : 0;
        // Only single steps are taken. Missing or non-numeric text reads as 0 and is turned away
        // here.
        if (!KV_ASSERT_AS(GAME, step == -1 || step == 1, "newPageId == -1 || newPageId == 1"))
            return 1;
        // The sum is an int, so going back from page 0 gives -1 rather than wrapping to 255. A
        // step past either end leaves the page as it was and skips the redraw.
        const int page = stmp->pageId + step;
        if (page >= 0 && page <= 1) {
            stmp->pageId = static_cast<uint8_t>(page);
            showPage(stmp);
        }
        return 1;
    }
    if (std::strcmp(name, "onAchievementEnter") == 0) {
        enterAchievement(stmp, parameters);
        return 1;
    }
    if (std::strcmp(name, "onAchievementLeave") == 0) {
        showLevelObject(stmp->level, stmp->highlightObject, false);
        stmp->achiName[0] = stmp->achiDesc0[0] = stmp->achiDesc1[0] = '\0';
        // From here until the next enter event, onAchievementKey() answers -1.
        stmp->achievementId = -1;
        return 1;
    }
    if (std::strcmp(name, "onAchievementKey") == 0)
        return onAchievementKey(stmp, parameters);
    // The rows themselves decide which calls are button keys, so a new row in BUTTON_KEYS is
    // picked up without a change here.
    for (const tButtonKeys& keys : BUTTON_KEYS)
        if (std::strcmp(name, keys.button) == 0)
            return onButtonKey(stmp, name, parameters);
    return 0;
}
