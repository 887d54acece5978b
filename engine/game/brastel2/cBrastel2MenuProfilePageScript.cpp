/*
 * Runs the menu page where a player profile is picked, created or deleted, together with its
 * profile fields, its details arrow and the two gender boxes. The scripts keep their state in
 * script environments, read and written by parameter name, and reach one another through
 * callFunction with a command name and a text parameter. Choosing a field ends in selectProfile,
 * which either makes that player current or, on the field after the last player, opens a name
 * input. While hasActiveInput is set, handleKeyEvent edits the name in place, and the input ends
 * through inputFieldConfirm or inputFieldCanceled. Fields and arrow hold pointers to the page's
 * own parameters, so the page's environment has to exist when they are initialised.
 */
#include "engine/game/brastel2/cBrastel2MenuProfilePageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IText.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IXmlProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t MAX_PROFILES = cBrastel2MenuProfilePageScript::MAX_PROFILES;
constexpr const char* NEW_PROFILE_TEXT = "(create a new profile)";
// Both times are in seconds and are compared with sums of frameSeconds in handleKeyEvent: a held
// key waits for the delay once and then repeats at the interval.
constexpr float KEY_REPEAT_DELAY = 0.5f;
constexpr float KEY_REPEAT_INTERVAL = 0.05f;
// One full blink in seconds: the underscore shows for the first 0.6 and a space for the other 0.6.
constexpr float CURSOR_PERIOD = 1.2f;

// Builds the name that serves both as the menu item's name and as the level object's name, so
// index 2 gives "profile_field_2" for either lookup.
std::string fieldId(int32_t index)
{
    return "profile_field_" + std::to_string(index);
}

IBrastel2Profile* brastel2MenuProfilePageProfileOf(IScriptEnvironment* environment)
{
    return valueOf<IBrastel2Profile*>(environment, "profile");
}

ILevel* levelOf(IScriptEnvironment* environment)
{
    return valueOf<ILevel*>(environment, "level");
}

// The page's "hasActiveInput" or "selectedProfile", found through the menu.
void* pageParameter(const char* name)
{
    // The result is the address of the parameter, not a copy. The field and the arrow store it in
    // init and read through it later, which is how they see the page's current value. It is null
    // if the page is not found, so they test it before use.
    IScriptEnvironment* page = menuItemEnvironment("profiles");
    if (!page) {
        LOG_WRN(GAME, "Profiles page script component not found!");
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return nullptr;
    }
    return page->getParameter(name);
}

// The value -1 means that no field is selected; the upper bound keeps the index within the fields
// that the page manages.
bool selectedIsValid(int32_t selected)
{
    return selected != -1 && selected < MAX_PROFILES;
}

float worldY(IObject* object)
{
    return worldPositionOf(object).y;
}

} // namespace

// ---- the page -----------------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuProfilePageScript::createEnvironment()
{
    // Each index below MAX_PROFILES needs its own profileName entry here, because nameText builds
    // the name from the index. The names are text parameters, which are edited in place while the
    // player types.
    IScriptEnvironment* environment = createPlainEnvironment(
        {{IScript::SCRIPT_PARAMETER_INT32, "selectedProfile"}, {IScript::SCRIPT_PARAMETER_INT32, "gender"},          {IScript::SCRIPT_PARAMETER_INT32, "nLabel"},        {IScript::SCRIPT_PARAMETER_INT32, "hasActiveInput"},
         {IScript::SCRIPT_PARAMETER_FLOAT, "cursorTimer"},     {IScript::SCRIPT_PARAMETER_FLOAT, "repeatTimer"},     {IScript::SCRIPT_PARAMETER_FLOAT, "delayTimer"},    {IScript::SCRIPT_PARAMETER_POINTER, "profile"},
         {IScript::SCRIPT_PARAMETER_POINTER, "level"},         {IScript::SCRIPT_PARAMETER_POINTER, "labelNodes"},    {IScript::SCRIPT_PARAMETER_POINTER, "labelTexts"},  {IScript::SCRIPT_PARAMETER_POINTER, "genderSirSC"},
         {IScript::SCRIPT_PARAMETER_POINTER, "genderLadySC"},  {IScript::SCRIPT_PARAMETER_POINTER, "genderSirObj"},  {IScript::SCRIPT_PARAMETER_POINTER, "genderLadyObj"}, {IScript::SCRIPT_PARAMETER_TEXT, "profileName0"},
         {IScript::SCRIPT_PARAMETER_TEXT, "profileName1"},     {IScript::SCRIPT_PARAMETER_TEXT, "profileName2"},     {IScript::SCRIPT_PARAMETER_TEXT, "profileName3"},   {IScript::SCRIPT_PARAMETER_TEXT, "profileName4"},
         {IScript::SCRIPT_PARAMETER_TEXT, "profileName5"},     {IScript::SCRIPT_PARAMETER_TEXT, "profileName6"}});
    setParameter<int32_t>(environment, "selectedProfile", -1);
    return environment;
}

void cBrastel2MenuProfilePageScript::init(IScriptEnvironment* environment)
{
    setParameter<int32_t>(environment, "selectedProfile", -1);
    IScriptComponent* sir = cBrastel2::findMenuItem("profiles_sir");
    IScriptComponent* lady = cBrastel2::findMenuItem("profiles_lady");
    setParameter<IScriptComponent*>(environment, "genderSirSC", sir);
    setParameter<IScriptComponent*>(environment, "genderLadySC", lady);
    IObject* sirObject = findLevelObject(levelOf(environment), "genderSir");
    IObject* ladyObject = findLevelObject(levelOf(environment), "genderLady");
    setParameter<IObject*>(environment, "genderSirObj", sirObject);
    setParameter<IObject*>(environment, "genderLadyObj", ladyObject);
    // These checks report a missing item or object but do not stop init; the parameters have been
    // stored by then, null or not.
    KV_ASSERT_AS(GAME, sir != nullptr, "*genderSirSC != NULL");
    KV_ASSERT_AS(GAME, lady != nullptr, "*genderLadySC != NULL");
    KV_ASSERT_AS(GAME, sirObject != nullptr, "*genderSirObj != NULL");
    KV_ASSERT_AS(GAME, ladyObject != nullptr, "*genderLadyObj != NULL");
}

// Gives direct access to the text buffer of one field. The size check accepts nothing but a
// parameter of the full text size, so writers may rely on TEXT_PARAMETER_SIZE bytes; otherwise the
// result is null and callers that index into the text have to test for it.
char* cBrastel2MenuProfilePageScript::nameText(IScriptEnvironment* environment, int32_t index)
{
    const std::string name = "profileName" + std::to_string(index);
    return environment && environment->getParameterSize(name.c_str()) == IScript::TEXT_PARAMETER_SIZE
               ? static_cast<char*>(environment->getParameter(name.c_str()))
               : nullptr;
}

// Blinks the cursor of the name being typed. The cursor is a real character at the end of the
// stored name, so the name always has to carry one extra character while hasActiveInput is set;
// without it this would overwrite the last letter.
void cBrastel2MenuProfilePageScript::step(IScriptEnvironment* environment)
{
    if (!valueOf<int32_t>(environment, "hasActiveInput"))
        return;
    auto* timer = parameterOf<float>(environment, "cursorTimer");
    if (!timer)
        return;
    *timer += frameSeconds();
    if (*timer > CURSOR_PERIOD)
        *timer = 0.0f;
    char* text = nameText(environment, valueOf<int32_t>(environment, "selectedProfile", -1));
    const size_t length = text ? std::strlen(text) : 0;
    // With "ab " the length is 3, so index 2 is rewritten: an underscore while the timer is below
    // 0.6, a space after that. An empty text is left alone, as it has no last character.
    if (length > 0)
        text[length - 1] = *timer < CURSOR_PERIOD / 2.0f ? '_' : ' ';
}

// Finds labels by the id of their XML node. labelNodes and labelTexts are parallel arrays of
// nLabel entries, so a match at i in the first means the text at i in the second. Every label with
// that id is changed, and a null position alters the alpha but leaves the place as it is.
void cBrastel2MenuProfilePageScript::setLabelPlacement(IScriptEnvironment* environment, const char* id, float alpha,
                                                       const float* position)
{
    const int32_t count = valueOf<int32_t>(environment, "nLabel");
    auto** nodes = valueOf<IXmlProcessor::IXmlNode**>(environment, "labelNodes");
    auto** texts = valueOf<IText**>(environment, "labelTexts");
    for (int32_t i = 0; nodes && texts && i < count; ++i) {
        const char* labelId = nodes[i] ? nodes[i]->getPropertyString("id") : nullptr;
        if (!labelId || std::strcmp(labelId, id) != 0 || !texts[i])
            continue;
        texts[i]->setAlpha(alpha);
        if (position)
            placeCastleText(texts[i], position[0], position[1], position[2]);
    }
}

// Undoes what startNameInput shows: the gender labels turn transparent, the boxes are disabled and
// hidden, and the delete and back items return. It leaves hasActiveInput untouched, so each caller
// clears that flag itself.
void cBrastel2MenuProfilePageScript::hideGenderChoice(IScriptEnvironment* environment)
{
    setLabelPlacement(environment, "profile_text_sir", 0.0f, nullptr);
    setLabelPlacement(environment, "profile_text_lady", 0.0f, nullptr);
    callMenuItem("profiles_sir", "disable");
    callMenuItem("profiles_lady", "disable");
    callMenuItem("profiles_delete", "setVisible", "true");
    callMenuItem("profiles_back", "setVisible", "true");
    ILevel* level = levelOf(environment);
    showLevelObject(level, valueOf<IObject*>(environment, "genderSirObj"), false);
    showLevelObject(level, valueOf<IObject*>(environment, "genderLadyObj"), false);
}

// Opens the name input on the field at index. It does not set selectedProfile; selectProfile does
// so afterwards, and step and handleKeyEvent depend on that value to find the name being edited.
void cBrastel2MenuProfilePageScript::startNameInput(IScriptEnvironment* environment, int32_t index)
{
    ILevel* level = levelOf(environment);
    IObject* sirObject = valueOf<IObject*>(environment, "genderSirObj");
    IObject* ladyObject = valueOf<IObject*>(environment, "genderLadyObj");
    showLevelObject(level, sirObject, true);
    showLevelObject(level, ladyObject, true);
    callMenuItem("profiles_sir", "enable");
    callMenuItem("profiles_lady", "enable");
    callMenuItem("profiles_delete", "setVisible", "false");
    callMenuItem("profiles_back", "setVisible", "false");
    // The boxes have to be enabled first, since setGender changes nothing while "profiles_sir" is
    // disabled. This makes male the starting choice for each new name.
    setGender(environment, "0");
    // The cursor alone.
    copyText(nameText(environment, index), IScript::TEXT_PARAMETER_SIZE, " ");
    // Written before selectProfile sends "select" to the field, because that command passes the
    // field's difficulty on to the details arrow.
    setParameter<int32_t>(menuItemEnvironment(fieldId(index).c_str()), "difficulty", 0);
    // The gender row hangs on the field's own height, so it follows whichever field offers the new
    // profile. Each label stands 16 units to the right of its box: 278 and 294 for the first, 374
    // and 390 for the second.
    const float y = worldY(findLevelObject(level, fieldId(index).c_str())) - 33.5f;
    const float sirText[3] = {294.0f, y, 10.0f};
    const float ladyText[3] = {390.0f, y, 10.0f};
    setLabelPlacement(environment, "profile_text_sir", 1.0f, sirText);
    setLabelPlacement(environment, "profile_text_lady", 1.0f, ladyText);
    placeObject(sirObject, 278.0f, y, 10.0f);
    placeObject(ladyObject, 374.0f, y, 10.0f);
    setParameter<int32_t>(environment, "hasActiveInput", 1);
}

// Keeps the two boxes exclusive by selecting one and unselecting the other. "0" is male and "1" is
// female; other text gives -1. While the boxes are disabled the call counts as handled and the
// stored gender stays as it was.
int cBrastel2MenuProfilePageScript::setGender(IScriptEnvironment* environment, const char* text)
{
    if (!valueOf<int32_t>(menuItemEnvironment("profiles_sir"), "enabled"))
        return 1;
    if (std::strcmp(text, "0") == 0) {
        setParameter<int32_t>(environment, "gender", IBrastel2Profile::GENDER_MALE);
        callMenuItem("profiles_sir", "select");
        callMenuItem("profiles_lady", "unselect");
        return 1;
    }
    if (std::strcmp(text, "1") == 0) {
        setParameter<int32_t>(environment, "gender", IBrastel2Profile::GENDER_FEMALE);
        callMenuItem("profiles_lady", "select");
        callMenuItem("profiles_sir", "unselect");
        return 1;
    }
    return -1;
}

// Rebuilds the page from the profile each time it is shown. The selection and the input flag are
// cleared before selectProfile runs, so that call takes its branch for a page with no input and
// has no older field to unselect.
int cBrastel2MenuProfilePageScript::onShow(IScriptEnvironment* environment)
{
    IBrastel2Profile* profile = brastel2MenuProfilePageProfileOf(environment);
    if (!profile)
        return 1;
    const auto count = static_cast<int32_t>(profile->getNumPlayers());
    for (int32_t i = 0; i < MAX_PROFILES; ++i) {
        // With two players, fields 0 and 1 get their names, field 2 offers a new profile and the
        // rest are emptied. If the players fill all the fields, no index equals count and the
        // offer does not appear.
        const char* name = i < count ? profile->getName(static_cast<uint32_t>(i)) : i == count ? localizedText(NEW_PROFILE_TEXT) : "";
        copyText(nameText(environment, i), IScript::TEXT_PARAMETER_SIZE, name);
    }
    // Each field shows the difficulty its player plays at.
    const int32_t current = profile->getCurrentPlayer();
    for (int32_t i = 0; i < count; ++i)
        if (IScriptEnvironment* field = menuItemEnvironment(fieldId(i).c_str())) {
            // The difficulty is read for whichever player is current, so each player is made
            // current in turn. The index saved above is put back after the loop; without that the
            // last player would stay current.
            profile->setCurrentPlayer(i);
            setParameter<int32_t>(field, "difficulty", profile->getDifficulty());
        }
    profile->setCurrentPlayer(current);
    ILevel* level = levelOf(environment);
    // Hiding starts at count + 1 because the field at count is the one that offers a new profile.
    for (int32_t i = count + 1; i < MAX_PROFILES; ++i)
        showLevelObject(level, findLevelObject(level, fieldId(i).c_str()), false);

    hideGenderChoice(environment);
    for (int32_t i = 0; i < MAX_PROFILES; ++i)
        callMenuItem(fieldId(i).c_str(), "unselect");
    setParameter<int32_t>(environment, "selectedProfile", -1);
    setParameter<int32_t>(environment, "hasActiveInput", 0);
    // If the current index equals the number of players, this opens a name input at once, as a
    // click on the offering field would.
    selectProfile(environment, current);
    const int32_t selected = valueOf<int32_t>(environment, "selectedProfile", -1);
    KV_ASSERT_AS(GAME, selectedIsValid(selected), "*selectedProfile != -1 && *selectedProfile < MAX_PROFILES");
    // Selecting a field also leaves it highlighted. The active item is about to become
    // "profiles_back", so the field goes back to its selected look without the highlight.
    callMenuItem(fieldId(selected).c_str(), "unhighlight");
    runMenuCommand("setActiveItem", "profiles_back");
    return 1;
}

// The central step for each choice of a field. Without an input it moves the selection, opening an
// input on the offering field. During an input, choosing the same field tries to confirm the name
// and choosing another one cancels it. All of these paths then select the field and store the
// index.
int cBrastel2MenuProfilePageScript::selectProfile(IScriptEnvironment* environment, int32_t index)
{
    IBrastel2Profile* profile = brastel2MenuProfilePageProfileOf(environment);
    if (!profile)
        return 1;
    const auto count = static_cast<int32_t>(profile->getNumPlayers());
    // Index count is allowed, as that field creates a profile. With three players the indices 0 to
    // 3 pass; once all fields are taken the limit is MAX_PROFILES - 1, which is below count, so no
    // input can start.
    if (index < 0 || index > std::min(count, MAX_PROFILES - 1))
        return 1;
    const int32_t selected = valueOf<int32_t>(environment, "selectedProfile", -1);
    if (!valueOf<int32_t>(environment, "hasActiveInput")) {
        if (index == count)
            startNameInput(environment, index);
        // The old field is unselected before the new one is selected below. In the other order,
        // choosing the already selected field again would leave it unselected.
        if (selected != -1)
            callMenuItem(fieldId(selected).c_str(), "unselect");
    } else if (index == selected) {
        inputFieldConfirm(environment);
    } else {
        KV_ASSERT_AS(GAME, index != -1, "profileIndex != -1");
        inputFieldCanceled(environment, index);
    }
    callMenuItem(fieldId(index).c_str(), "select");
    setParameter<int32_t>(environment, "selectedProfile", index);
    // The field that offers a new player leaves no current player until the name is confirmed.
    profile->setCurrentPlayer(index);
    return 1;
}

// Creates a profile from the typed name and the chosen gender, then closes the input. It returns
// false and leaves the input open if the name is empty; callers such as handleKeyEvent then cancel
// instead.
bool cBrastel2MenuProfilePageScript::inputFieldConfirm(IScriptEnvironment* environment)
{
    const int32_t selected = valueOf<int32_t>(environment, "selectedProfile", -1);
    if (!KV_ASSERT_AS(GAME, selectedIsValid(selected), "selectedProfile != -1 && selectedProfile < MAX_PROFILES"))
        return false;
    char* text = nameText(environment, selected);
    const size_t length = text ? std::strlen(text) : 0;
    // The cursor counts as one character, so a length of 1 is an empty name.
    if (length < 2)
        return false;
    // Cuts the cursor off before the name reaches the profile: "ab_" has length 3, index 2 becomes
    // the terminator and "ab" is stored.
    text[length - 1] = '\0';
    if (IBrastel2Profile* profile = brastel2MenuProfilePageProfileOf(environment))
        profile->createProfile(text, valueOf<int32_t>(environment, "gender") == 1 ? IBrastel2Profile::GENDER_FEMALE
                                                                                   : IBrastel2Profile::GENDER_MALE);
    // The field just filled was the offering one, so the next field takes over the offer and
    // becomes visible. The last field has no successor.
    if (selected < MAX_PROFILES - 1) {
        copyText(nameText(environment, selected + 1), IScript::TEXT_PARAMETER_SIZE, localizedText(NEW_PROFILE_TEXT));
        ILevel* level = levelOf(environment);
        showLevelObject(level, findLevelObject(level, fieldId(selected + 1).c_str()), true);
    }
    hideGenderChoice(environment);
    setParameter<int32_t>(environment, "hasActiveInput", 0);
    return true;
}

// Drops the typed name, restores the offer text and moves the selection to the field at index. An
// input on field 0 stays open, since it means there is no player to go back to.
void cBrastel2MenuProfilePageScript::inputFieldCanceled(IScriptEnvironment* environment, int32_t index)
{
    const int32_t selected = valueOf<int32_t>(environment, "selectedProfile", -1);
    // With no player at all the input cannot be left.
    if (!valueOf<int32_t>(environment, "hasActiveInput") || selected == 0)
        return;
    if (!KV_ASSERT_AS(GAME, selectedIsValid(selected), "*selectedProfile != -1 && *selectedProfile < MAX_PROFILES"))
        return;
    callMenuItem(fieldId(selected).c_str(), "unselect");
    copyText(nameText(environment, selected), IScript::TEXT_PARAMETER_SIZE, localizedText(NEW_PROFILE_TEXT));
    hideGenderChoice(environment);
    callMenuItem(fieldId(index).c_str(), "select");
    setParameter<int32_t>(environment, "selectedProfile", index);
    if (IBrastel2Profile* profile = brastel2MenuProfilePageProfileOf(environment))
        profile->setCurrentPlayer(index);
    // Keeps the menu's active item in step with the selection, which has just moved away from the
    // field that was being typed in.
    runMenuCommand("setActiveItem", fieldId(index).c_str());
    setParameter<int32_t>(environment, "hasActiveInput", 0);
}

// Turns a key code into the character it types, or 0 if it types none. Codes run along the
// keyboard rows, so the offset into a row picks the letter: 18 is index 2 of the top row, 'e'.
// Digits and space return early and ignore upper; letters do not.
char cBrastel2MenuProfilePageScript::characterOf(int key, bool upper)
{
    static const char TOP_ROW[] = "qwertyuiop";
    static const char MIDDLE_ROW[] = "asdfghjkl";
    static const char BOTTOM_ROW[] = "zxcvbnm";
    // The numeric pad's 1 to 9 and 0.
    static const int PAD[] = {79, 80, 81, 75, 76, 77, 71, 72, 73, 82};
    char letter = 0;
    if (key >= 2 && key <= 10)
        return static_cast<char>('1' + key - 2);
    if (key == 11)
        return '0';
    for (int i = 0; i < 10; ++i)
        if (key == PAD[i])
            return static_cast<char>(i == 9 ? '0' : '1' + i);
    if (key == 57)
        return ' ';
    if (key >= 16 && key <= 25)
        letter = TOP_ROW[key - 16];
    else if (key >= 30 && key <= 38)
        letter = MIDDLE_ROW[key - 30];
    else if (key >= 44 && key <= 50)
        letter = BOTTOM_ROW[key - 44];
    return letter && upper ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Edits the name while an input is open and returns -1 otherwise. A press passes straight on to
// the editing below, a release resets both timers, and a held key passes once both timers have run
// long enough.
int cBrastel2MenuProfilePageScript::handleKeyEvent(IScriptEnvironment* environment, const char* text)
{
    if (!valueOf<int32_t>(environment, "hasActiveInput"))
        return -1;
    int key = 0, event = 0, modifiers = 0;
    const int result = text ? std::sscanf(text, "%d, %d, %d", &key, &event, &modifiers) : 0;
    KV_ASSERT_AS(GAME, result == 3, "result == 3");
    const int32_t selected = valueOf<int32_t>(environment, "selectedProfile", -1);
    if (!KV_ASSERT_AS(GAME, selectedIsValid(selected), "selectedProfile != -1 && selectedProfile < MAX_PROFILES"))
        return -1;
    float* repeat = parameterOf<float>(environment, "repeatTimer");
    float* delay = parameterOf<float>(environment, "delayTimer");
    if (!repeat || !delay)
        return -1;
    if (event == IInput::EVENT_HELD) {
        // A held key types once, then again after the delay and at every interval.
        if (*repeat < KEY_REPEAT_INTERVAL || *delay < KEY_REPEAT_DELAY) {
            const float dt = frameSeconds();
            *repeat += dt;
            *delay += dt;
            return 1;
        }
    } else if (event == IInput::EVENT_RELEASE) {
        *repeat = *delay = 0.0f;
        return 1;
    }
    char* name = nameText(environment, selected);
    const size_t length = name ? std::strlen(name) : 0;
    // The third number counts as a plain yes or no: with any modifier set, letters come out as
    // capitals.
    if (const char typed = characterOf(key, modifiers != 0)) {
        // The character takes the cursor's place and a new cursor follows; a name holds at most
        // ten characters.
        if (name && length >= 1 && length < MAX_NAME_LENGTH + 1) {
            // For "ab " and a typed c, index 2 becomes 'c', index 3 the new cursor and index 4 the
            // terminator, giving "abc ". The buffer therefore needs room for the longest name plus
            // two characters.
            name[length - 1] = typed;
            name[length] = ' ';
            name[length + 1] = '\0';
        }
        *repeat = 0.0f;
        return 1;
    }
    switch (key) {
    case 14:
        // Removes the last letter by moving the cursor over it: "ab_" becomes "a_". A length of 1
        // is the cursor alone, which has to stay.
        if (name && length > 1) {
            name[length - 2] = name[length - 1];
            name[length - 1] = '\0';
        }
        *repeat = 0.0f;
        return 1;
    case 28:
    case 156:
        // An empty name cannot be confirmed, so the input is cancelled and field 0 is selected. If
        // field 0 is itself being typed in, the cancel does nothing and the input stays open.
        if (!inputFieldConfirm(environment))
            inputFieldCanceled(environment, 0);
        return 1;
    case 1:
        inputFieldCanceled(environment, 0);
        return 1;
    case 200:
    case 203:
    case 205:
    case 208:
        // These keys are reported as handled without any effect on the name, whereas unknown keys
        // below return -1.
        return 1;
    default:
        return -1;
    }
}

int cBrastel2MenuProfilePageScript::callFunction(IScriptEnvironment* environment, const char* name,
                                                 const char* parameters)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0)
        return onShow(environment);
    if (std::strcmp(name, "selectProfile") == 0)
        return selectProfile(environment, parameters ? std::atoi(parameters) : -1);
    if (std::strcmp(name, "onProfilesOK") == 0) {
        // An open input is confirmed first, and the settings page follows if that succeeds or if
        // nothing was being typed. With an empty name the input is cancelled and the page does not
        // change.
        if (!valueOf<int32_t>(environment, "hasActiveInput") || inputFieldConfirm(environment))
            runMenuCommand("setPage", "'profile_settings'");
        else
            inputFieldCanceled(environment, 0);
        return 1;
    }
    if (std::strcmp(name, "setGender") == 0)
        return parameters && *parameters ? setGender(environment, parameters) : -1;
    if (std::strcmp(name, "deleteSelectedProfile") == 0) {
        if (IBrastel2Profile* profile = brastel2MenuProfilePageProfileOf(environment))
            profile->deleteProfile(static_cast<uint32_t>(valueOf<int32_t>(environment, "selectedProfile", -1)));
        return 1;
    }
    if (std::strcmp(name, "handleKeyEvent") == 0)
        return handleKeyEvent(environment, parameters);
    return 0;
}

// ---- a field ------------------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuProfileFieldScript::createEnvironment()
{
    IScriptEnvironment* environment = createPlainEnvironment(
        {{IScript::SCRIPT_PARAMETER_INT32, "profileIndex"}, {IScript::SCRIPT_PARAMETER_INT32, "isSelected"},    {IScript::SCRIPT_PARAMETER_INT32, "difficulty"}, {IScript::SCRIPT_PARAMETER_POINTER, "hasActiveInputPtr"},
         {IScript::SCRIPT_PARAMETER_POINTER, "level"},      {IScript::SCRIPT_PARAMETER_POINTER, "object"},      {IScript::SCRIPT_PARAMETER_POINTER, "leafObject"}, {IScript::SCRIPT_PARAMETER_POINTER, "uvData"},
         {IScript::SCRIPT_PARAMETER_POINTER, "profile"},    {IScript::SCRIPT_PARAMETER_POINTER, "text"}});
    setParameter<int32_t>(environment, "profileIndex", -1);
    return environment;
}

void cBrastel2MenuProfileFieldScript::init(IScriptEnvironment* environment)
{
    setParameter<void*>(environment, "hasActiveInputPtr", pageParameter("hasActiveInput"));
    const int32_t index = valueOf<int32_t>(environment, "profileIndex", -1);
    ILevel* level = valueOf<ILevel*>(environment, "level");
    // A profileIndex of -1 is the default from createEnvironment and means that the field belongs
    // to no profile, so there is no button to look up.
    if (index != -1) {
        IObject* button = findLevelObject(level, fieldId(index).c_str());
        KV_ASSERT_AS(GAME, button != nullptr, "*button != NULL");
        setParameter<IObject*>(environment, "object", button);
        itemUvData(environment);
    }
    setParameter<IObject*>(environment, "leafObject", findLevelObject(level, "profile_leaf"));
}

void cBrastel2MenuProfileFieldScript::kill(IScriptEnvironment* environment)
{
    releaseItemUvData(environment);
}

int cBrastel2MenuProfileFieldScript::callFunction(IScriptEnvironment* environment, const char* name,
                                                  const char* parameters)
{
    if (!environment || !name)
        return 0;
    // Read once before the command runs. Commands that change isSelected therefore pass the new
    // state to the helpers below themselves instead of using this value.
    const bool selected = valueOf<int32_t>(environment, "isSelected") != 0;
    IText* text = valueOf<IText*>(environment, "text");
    auto uv = [environment](float u, float v) { setUvOffset(itemUvData(environment), u, v); };
    // The picture has three rows, one step of 0.12890625 apart: plain at 0, selected at one step
    // and highlighted at two. The highlight looks the same for selected and unselected fields, but
    // a selected one switches its text from gold to brown.
    auto highlight = [&](bool isSelected) {
        if (isSelected)
            colourTextBrown(text);
        uv(0.0f, 0.2578125f);
    };
    auto unhighlight = [&](bool isSelected) {
        if (isSelected) {
            uv(0.0f, 0.12890625f);
            colourTextGold(text);
        } else {
            uv(0.0f, 0.0f);
        }
    };
    if (std::strcmp(name, "select") == 0) {
        setParameter<int32_t>(environment, "isSelected", 1);
        // The leaf and the details arrow are shared by the fields, so selecting a field pulls both
        // to its height.
        const float y = worldY(valueOf<IObject*>(environment, "object"));
        placeObject(valueOf<IObject*>(environment, "leafObject"), 447.5f, y, 15.0f);
        char position[64];
        // The arrow parses this text in updatePositionAndColor, so both formats have to match. A
        // height of 120 and difficulty 2 give "120.000000, 2".
        std::snprintf(position, sizeof(position), "%f, %d", y, valueOf<int32_t>(environment, "difficulty"));
        if (cBrastel2::findMenuItem("profile_details"))
            callMenuItem("profile_details", "updatePositionAndColor", position);
        else
            LOG_DBG(GAME, 0, "profile_details not found!");
        highlight(true);
        return 1;
    }
    if (std::strcmp(name, "highlight") == 0) {
        highlight(selected);
        return 1;
    }
    if (std::strcmp(name, "unhighlight") == 0) {
        unhighlight(selected);
        return 1;
    }
    if (std::strcmp(name, "unselect") == 0) {
        setParameter<int32_t>(environment, "isSelected", 0);
        colourTextBrown(text);
        unhighlight(false);
        return 1;
    }
    if (std::strcmp(name, "onMouseEnter") == 0) {
        IBrastel2Profile* profile = valueOf<IBrastel2Profile*>(environment, "profile");
        const int32_t index = valueOf<int32_t>(environment, "profileIndex", -1);
        const auto count = profile ? static_cast<int32_t>(profile->getNumPlayers()) : 0;
        // The field at count still gives 1, as it offers a new profile. With two players, fields 0
        // to 2 return 1 and field 3 returns -1.
        return count < index ? -1 : 1;
    }
    if (std::strcmp(name, "handleKeyEvent") == 0) {
        int key = 0, event = 0;
        const int result = parameters ? std::sscanf(parameters, "%d, %d", &key, &event) : 0;
        KV_ASSERT_AS(GAME, result == 2, "result == 2");
        // Reads the page's live flag, so that this key does not move the menu to the arrow while a
        // name is being typed.
        const auto* typing = valueOf<int32_t*>(environment, "hasActiveInputPtr");
        if (typing && *typing == 0 && key == 205 && event == IInput::EVENT_PRESS)
            return runMenuCommand("setActiveItem", "profile_details");
        return 0;
    }
    return 0;
}

// ---- the details arrow --------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuProfileDetailsButtonScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_INT32, "difficulty"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "selectedProfilePtr"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "level"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "object"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "uvData"}});
}

void cBrastel2MenuProfileDetailsButtonScript::init(IScriptEnvironment* environment)
{
    IObject* button = findLevelObject(valueOf<ILevel*>(environment, "level"), "profile_details");
    KV_ASSERT_AS(GAME, button != nullptr, "*button != NULL");
    setParameter<IObject*>(environment, "object", button);
    itemUvData(environment);
    setParameter<void*>(environment, "selectedProfilePtr", pageParameter("selectedProfile"));
}

void cBrastel2MenuProfileDetailsButtonScript::kill(IScriptEnvironment* environment)
{
    releaseItemUvData(environment);
}

int cBrastel2MenuProfileDetailsButtonScript::callFunction(IScriptEnvironment* environment, const char* name,
                                                          const char* parameters)
{
    if (!environment || !name)
        return 0;
    // The arrow's colour tells the player's difficulty; the highlight has its own.
    auto setU = [environment](float u) {
        if (cUvData* uv = itemUvData(environment))
            uv->offset[0] = u;
    };
    // Each difficulty is one step of 0.1640625 along the picture, so difficulty 2 gives 0.328125.
    // The highlight at 0.65625 is exactly four steps, which keeps it apart from difficulties 0 to
    // 3.
    const float difficultyU = static_cast<float>(valueOf<int32_t>(environment, "difficulty")) * 0.1640625f;
    if (std::strcmp(name, "highlight") == 0) {
        playSoundCue("menu_move");
        setU(0.65625f);
        return 1;
    }
    if (std::strcmp(name, "unhighlight") == 0) {
        setU(difficultyU);
        return 1;
    }
    if (std::strcmp(name, "updatePositionAndColor") == 0) {
        float y = 0.0f;
        int difficulty = 0;
        const int result = parameters ? std::sscanf(parameters, "%f, %d", &y, &difficulty) : 0;
        KV_ASSERT_AS(GAME, result == 2, "result == 2");
        setParameter<int32_t>(environment, "difficulty", difficulty);
        placeObject(valueOf<IObject*>(environment, "object"), 501.5f, y, 15.0f);
        // Computed from the number just parsed, because difficultyU above still holds the
        // difficulty from before this call.
        setU(static_cast<float>(difficulty) * 0.1640625f);
        return 1;
    }
    if (std::strcmp(name, "handleKeyEvent") == 0) {
        int key = 0, event = 0;
        const int result = parameters ? std::sscanf(parameters, "%d, %d", &key, &event) : 0;
        KV_ASSERT_AS(GAME, result == 2, "result == 2");
        // These two keys return 0 here and are not passed on to the page, whose handler uses them
        // to confirm a name.
        if (key == 28 || key == 156)
            return 0;
        const auto* selected = valueOf<int32_t*>(environment, "selectedProfilePtr");
        // Goes back to the field the arrow stands beside. The page's selectedProfile is read at
        // this moment, so the target is right even after the selection has moved; -1 names no
        // field and falls through.
        if (key == 203 && event == IInput::EVENT_PRESS && selected && *selected != -1)
            return runMenuCommand("setActiveItem", fieldId(*selected).c_str());
        // Other keys go to the page with the text unchanged. The page reads three numbers from it,
        // while this handler needs the first two.
        return callMenuItem("profiles", "handleKeyEvent", parameters);
    }
    return 0;
}

// ---- the gender boxes ---------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuGenderCheckboxScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_INT32, "enabled"}, {IScript::SCRIPT_PARAMETER_INT32, "selected"}, {IScript::SCRIPT_PARAMETER_POINTER, "object"}, {IScript::SCRIPT_PARAMETER_POINTER, "uvData"}});
}

void cBrastel2MenuGenderCheckboxScript::kill(IScriptEnvironment* environment)
{
    releaseItemUvData(environment);
}

// Handles one gender box. It does not know about the other box: the page's setGender keeps them
// exclusive. The enabled flag and the selected flag are independent, so disabling a box keeps its
// choice and its picture.
int cBrastel2MenuGenderCheckboxScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    const bool selected = valueOf<int32_t>(environment, "selected") != 0;
    auto setV = [environment](float v) {
        if (cUvData* uv = itemUvData(environment))
            uv->offset[1] = v;
    };
    if (std::strcmp(name, "onMouseEnter") == 0)
        return valueOf<int32_t>(environment, "enabled") ? 1 : -1;
    if (std::strcmp(name, "enable") == 0 || std::strcmp(name, "disable") == 0) {
        // The two names differ in their first letter, which is enough to tell them apart here.
        setParameter<int32_t>(environment, "enabled", name[0] == 'e' ? 1 : 0);
    } else if (std::strcmp(name, "select") == 0) {
        setV(0.24609375f);
        setParameter<int32_t>(environment, "selected", 1);
    } else if (std::strcmp(name, "unselect") == 0) {
        setV(0.0f);
        setParameter<int32_t>(environment, "selected", 0);
    } else if (std::strcmp(name, "highlight") == 0) {
        // A selected box keeps its own picture under the highlight, and no sound plays for it. The
        // matching test in "unhighlight" keeps the selected picture from being reset to the plain
        // one.
        if (!selected) {
            setV(0.12109375f);
            playSoundCue("menu_move");
        }
    } else if (std::strcmp(name, "unhighlight") == 0) {
        if (!selected)
            setV(0.0f);
    } else {
        return 0;
    }
    return 1;
}
