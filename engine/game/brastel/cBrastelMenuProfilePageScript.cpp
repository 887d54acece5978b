// The profile page, its fields and check boxes, the delete confirmation and the
// profile-settings page.

#include "engine/game/brastel/cBrastelMenuProfilePageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IText.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/brastelMenuPages.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IXmlProcessor.h"
#include "engine/render/cRenderComponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using P = cBrastelMenuProfilePageScript;
// This text is the key given to localizedText. The translated caption fills the first free field
// and comes back whenever typing is cancelled.
constexpr const char* NEW_PROFILE = "(create a new profile)";
constexpr const char* CHECKBOX_OBJECTS[4] = {"genderSir", "genderLady", "genderSir_checked", "genderLady_checked"};
// This is the capacity of the component array. collectCheckboxes stores one entry per name above
// without comparing against it, so both must grow together.
constexpr uint32_t NUM_CHECKBOXES = 4;

// The text parameter "profileName<i>" (128 characters), or NULL.
char* fieldName(IScriptEnvironment* environment, int field)
{
    // The longest valid name, "profileName6", takes 13 bytes with its terminator.
    char name[16];
    std::snprintf(name, sizeof(name), "profileName%d", field);
    // The size test lets callers write up to TEXT_PARAMETER_SIZE bytes through the result. They
    // must still handle null.
    return environment && environment->getParameterSize(name) >= IScript::TEXT_PARAMETER_SIZE
               ? static_cast<char*>(environment->getParameter(name))
               : nullptr;
}

// The text goes through "%s", so a percent sign in a player's name stays plain text, and an
// overlong text is cut to fit the parameter. A missing parameter is skipped silently.
void setFieldName(IScriptEnvironment* environment, int field, const char* text)
{
    if (char* name = fieldName(environment, field))
        std::snprintf(name, IScript::TEXT_PARAMETER_SIZE, "%s", text);
}

// Returns the caller's own buffer so that the call can stand as an argument, and the result lives
// only as long as that buffer. The same id names both the menu item and the level object of a
// field.
const char* fieldId(int field, char* id, size_t size)
{
    std::snprintf(id, size, "profile_field_%d", field);
    return id;
}

// -1 is the value of selectedProfile while no field is chosen.
bool validField(int32_t field)
{
    return field != -1 && field < P::MAX_PROFILES;
}

// labelTexts and labelNodes run in parallel: index i means the same label in both, and nLabel
// bounds both.
IText* labelText(IScriptEnvironment* environment, int index)
{
    auto** texts = valueOf<IText**>(environment, "labelTexts");
    return texts && index >= 0 && index < intOf(environment, "nLabel") ? texts[index] : nullptr;
}

// The caption labels "profile_text_sir" and "profile_text_lady".
void setCaptionAlpha(IScriptEnvironment* environment, float alpha)
{
    // The captions are found by their id, so they may stand at any position in the label list.
    // Without nodes the loop does not run at all.
    auto** nodes = valueOf<IXmlProcessor::IXmlNode**>(environment, "labelNodes");
    for (int i = 0; nodes && i < intOf(environment, "nLabel"); ++i) {
        const char* id = nodes[i] ? nodes[i]->getPropertyString("id") : nullptr;
        if (id && (std::strcmp(id, "profile_text_sir") == 0 || std::strcmp(id, "profile_text_lady") == 0))
            setCastleTextAlpha(labelText(environment, i), alpha);
    }
}

// The name label of a field at its camera frame, moved left for typing.
void placeNameLabel(IScriptEnvironment* environment, int field, bool typing)
{
    // The field number serves directly as the label index, so the name labels must be the first
    // seven labels, in field order.
    IText* text = labelText(environment, field);
    ILevel* level = valueOf<ILevel*>(environment, "level");
    if (!text || !level)
        return;
    char frame[32];
    std::snprintf(frame, sizeof(frame), "profile_text_%d", field);
    float position[4], rotation[12];
    level->getCameraFrame(frame, position, rotation, nullptr);
    // While typing, the text is anchored at its left end, 87 units left of the frame, so it grows
    // to the right and the blinking cursor does not shift it. Otherwise it is centred on the
    // frame.
    alignCastleText(text, typing ? IText::ALIGN_LEFT : IText::ALIGN_MIDDLE);
    placeCastleText(text, position[0] - (typing ? 87.0f : 0.0f), position[1], position[2]);
}

void setObjectShown(IScriptEnvironment* environment, const char* name, bool shown)
{
    setObjectHidden(menuLevelObject(environment, name), !shown);
}

} // namespace

// ---- the profile page ------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuProfilePageScript::createEnvironment()
{
    // The parameters "profileName0" to "profileName6" must match MAX_PROFILES, because fieldName
    // builds these names from the field number.
    IScriptEnvironment* environment = createCastleEnvironment({
        {SCRIPT_PARAMETER_ARRAY, "checkboxRenderComponents"},
        {SCRIPT_PARAMETER_INT32, "selectedProfile"},
        {SCRIPT_PARAMETER_INT32, "gender"},
        {SCRIPT_PARAMETER_INT32, "nLabel"},
        {SCRIPT_PARAMETER_INT32, "profileState"},
        {SCRIPT_PARAMETER_FLOAT, "cursorTimer"},
        {SCRIPT_PARAMETER_FLOAT, "repeatTimer"},
        {SCRIPT_PARAMETER_FLOAT, "delayTimer"},
        {SCRIPT_PARAMETER_POINTER, "profile"},
        {SCRIPT_PARAMETER_POINTER, "level"},
        {SCRIPT_PARAMETER_POINTER, "labelNodes"},
        {SCRIPT_PARAMETER_POINTER, "labelTexts"},
        {SCRIPT_PARAMETER_TEXT, "profileName0"},
        {SCRIPT_PARAMETER_TEXT, "profileName1"},
        {SCRIPT_PARAMETER_TEXT, "profileName2"},
        {SCRIPT_PARAMETER_TEXT, "profileName3"},
        {SCRIPT_PARAMETER_TEXT, "profileName4"},
        {SCRIPT_PARAMETER_TEXT, "profileName5"},
        {SCRIPT_PARAMETER_TEXT, "profileName6"},
    });
    // The array storage belongs to this environment and is released in deleteEnvironment. The
    // components it will point to are only borrowed. calloc makes the entries start out as null.
    if (auto* array = parameterOf<tArray>(environment, "checkboxRenderComponents")) {
        array->data = std::calloc(NUM_CHECKBOXES, sizeof(cRenderComponent*));
        array->nAllocatedElem = NUM_CHECKBOXES;
        array->elemSize = sizeof(cRenderComponent*);
    }
    // With -1 the first selectProfile finds no previous field to unselect.
    intOf(environment, "selectedProfile") = -1;
    return environment;
}

void cBrastelMenuProfilePageScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The storage has to go before the base class deletes the environment, since the array can no
    // longer be reached afterwards. Clearing the record leaves no stale pointer or count behind.
    if (auto* array = parameterOf<tArray>(environment, "checkboxRenderComponents")) {
        std::free(array->data);
        *array = {};
    }
    IScript::deleteEnvironment(environment);
}

void cBrastelMenuProfilePageScript::collectCheckboxes(IScriptEnvironment* environment)
{
    auto* array = parameterOf<tArray>(environment, "checkboxRenderComponents");
    if (!array || !array->data)
        return;
    auto** components = static_cast<cRenderComponent**>(array->data);
    // Counting restarts at zero, so calling this again from every onShow replaces the entries
    // instead of running past the capacity.
    array->nElem = 0;
    for (const char* name : CHECKBOX_OBJECTS)
        components[array->nElem++] = renderComponentOf(menuLevelObject(environment, name));
}

void cBrastelMenuProfilePageScript::init(IScriptEnvironment* environment)
{
    collectCheckboxes(environment);
}

void cBrastelMenuProfilePageScript::selectField(IScriptEnvironment* environment, int field, bool select)
{
    // selectedProfile is set to the field even when it is being unselected. A caller that
    // unselects must therefore select the new field afterwards, as cancelTyping does.
    char id[32];
    callMenuItem(fieldId(field, id, sizeof(id)), select ? "select" : "unselect");
    intOf(environment, "selectedProfile") = field;
}

void cBrastelMenuProfilePageScript::onShow(IScriptEnvironment* environment)
{
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    const uint32_t count = profile ? profile->getNumProfiles() : 0;
    // With 3 profiles, fields 0 to 2 get their names, field 3 gets the "new profile" caption, and
    // fields 4 to 6 are emptied and hidden. With 7 profiles no field is left for a new one.
    for (int i = 0; i < MAX_PROFILES; ++i) {
        if (static_cast<uint32_t>(i) < count)
            setFieldName(environment, i, profile->getName(static_cast<uint32_t>(i)));
        else
            setFieldName(environment, i, static_cast<uint32_t>(i) == count ? localizedText(NEW_PROFILE) : "");
        char id[32];
        setObjectShown(environment, fieldId(i, id, sizeof(id)), static_cast<uint32_t>(i) <= count);
    }
    // The components are fetched again first because endTyping hides the check boxes through this
    // array.
    collectCheckboxes(environment);
    // This returns the page to choosing mode without moving a label. It must precede
    // selectProfile, which acts differently while profileState is 1.
    endTyping(environment, -1, false);
    for (int i = 0; i < MAX_PROFILES; ++i) {
        char id[32];
        callMenuItem(fieldId(i, id, sizeof(id)), "unselect");
    }
    // The loop above has already unselected every field, so the previous selection is forgotten
    // here.
    intOf(environment, "selectedProfile") = -1;
    // If there are no profiles, field 0 is also the free field, so choosing it starts typing at
    // once.
    selectProfile(environment, profile ? profile->getCurrentProfile() : 0);
    const int32_t selected = intOf(environment, "selectedProfile");
    if (KV_ASSERT_AS(GAME, validField(selected), "*selectedProfile != -1 && *selectedProfile < MAX_PROFILES")) {
        char id[32];
        // "select" leaves the field at v 0.25, the highlighted look. "unhighlight" then moves a
        // selected field on to 0.5, the selected look.
        callMenuItem(fieldId(selected, id, sizeof(id)), "unhighlight");
    }
}

int cBrastelMenuProfilePageScript::selectProfile(IScriptEnvironment* environment, int field)
{
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    const int count = profile ? static_cast<int>(profile->getNumProfiles()) : 0;
    // The allowed fields are the existing profiles plus the first free one: 0 to 3 with 3
    // profiles, but 0 to 6 with 7. A field outside is ignored, yet the call still counts as
    // handled.
    if (field < 0 || field > std::min(count, MAX_PROFILES - 1))
        return 1;
    const int32_t previous = intOf(environment, "selectedProfile");
    if (intOf(environment, "profileState") == 0) {
        // Choosing the free field starts typing a new name. startTyping does not set
        // selectedProfile, which step and handleKeyEvent rely on; selectField at the end does.
        if (field == count)
            startTyping(environment, field);
        // Unselecting comes before the final select, so choosing the same field twice still leaves
        // it selected.
        if (validField(previous)) {
            char id[32];
            callMenuItem(fieldId(previous, id, sizeof(id)), "unselect");
        }
    } else if (field == previous) {
        // Choosing the field being typed in acts as a confirmation. If nothing has been typed,
        // confirmName changes nothing and typing goes on.
        confirmName(environment);
    } else {
        // Choosing another field drops the new name and moves the selection there.
        cancelTyping(environment, field);
    }
    selectField(environment, field, true);
    return 1;
}

void cBrastelMenuProfilePageScript::startTyping(IScriptEnvironment* environment, int field)
{
    // The check boxes must be enabled before setGender runs, since it returns without any change
    // while "profiles_sir" is disabled.
    callMenuItem("profiles_sir", "enable");
    callMenuItem("profiles_lady", "enable");
    // Delete and back stay hidden until endTyping shows them again, so neither can be chosen
    // through its item halfway through a name.
    callMenuItem("profiles_delete", "setVisible", "false");
    callMenuItem("profiles_back", "setVisible", "false");
    setGender(environment, "0");
    // The last character of the typed text is always the cursor cell. A single space therefore
    // means an empty name with the cursor after it.
    setFieldName(environment, field, " ");
    setCaptionAlpha(environment, 1.0f);
    placeNameLabel(environment, field, true);
    intOf(environment, "profileState") = 1;
}

void cBrastelMenuProfilePageScript::endTyping(IScriptEnvironment* environment, int field, bool placeLabel)
{
    setCaptionAlpha(environment, 0.0f);
    callMenuItem("profiles_sir", "disable");
    callMenuItem("profiles_lady", "disable");
    callMenuItem("profiles_delete", "setVisible", "true");
    callMenuItem("profiles_back", "setVisible", "true");
    // All four pictures are hidden, whichever gender was chosen. Null entries stand for objects
    // without a render component.
    if (auto* array = parameterOf<tArray>(environment, "checkboxRenderComponents"))
        for (uint32_t i = 0; array->data && i < array->nElem; ++i)
            if (auto* component = static_cast<cRenderComponent**>(array->data)[i])
                component->setHidden(true);
    // onShow passes -1 and false, because no field was being typed in then.
    if (placeLabel && field >= 0)
        placeNameLabel(environment, field, false);
    intOf(environment, "profileState") = 0;
}

bool cBrastelMenuProfilePageScript::confirmName(IScriptEnvironment* environment)
{
    const int32_t field = intOf(environment, "selectedProfile");
    if (!KV_ASSERT_AS(GAME, validField(field), "selectedProfile != -1 && selectedProfile < MAX_PROFILES"))
        return false;
    char* typed = fieldName(environment, field);
    // The length includes the cursor cell, so anything below 2 means that no character was typed.
    // In that case nothing has changed yet, and the caller decides whether to cancel.
    const size_t length = typed ? std::strlen(typed) : 0;
    if (length < 2)
        return false;
    // The cursor cell is cut off before the name is stored: "Bob_" has length 4 and becomes "Bob".
    // Without this the name would end in an underscore or a space, depending on the blink.
    typed[length - 1] = '\0';
    if (auto* profile = valueOf<cBrastelProfile*>(environment, "profile"))
        profile->createProfile(typed, intOf(environment, "gender") == 1 ? cBrastelProfile::GENDER_FEMALE
                                                                       : cBrastelProfile::GENDER_MALE);
    // The next field becomes the new free one. After field 6 there is none.
    if (field + 1 < MAX_PROFILES) {
        setFieldName(environment, field + 1, localizedText(NEW_PROFILE));
        char id[32];
        setObjectShown(environment, fieldId(field + 1, id, sizeof(id)), true);
    }
    endTyping(environment, field, true);
    return true;
}

void cBrastelMenuProfilePageScript::cancelTyping(IScriptEnvironment* environment, int newSelection)
{
    if (intOf(environment, "profileState") != 1)
        return;
    const int32_t field = intOf(environment, "selectedProfile");
    if (!KV_ASSERT_AS(GAME, validField(field), "*selectedProfile != -1 && *selectedProfile < MAX_PROFILES"))
        return;
    // The first profile cannot be left unnamed: typing goes on.
    if (field == 0)
        return;
    // This order matters: the old field is unselected and gets its caption back while it is still
    // the selection, then typing ends, and only then does the new field become selectedProfile.
    selectField(environment, field, false);
    setFieldName(environment, field, localizedText(NEW_PROFILE));
    endTyping(environment, field, true);
    selectField(environment, newSelection, true);
    char id[32];
    // The menu's active item has to follow the selection, which was changed here and not by the
    // menu itself.
    runMenuCommand("setActiveItem", fieldId(newSelection, id, sizeof(id)));
}

int cBrastelMenuProfilePageScript::setGender(IScriptEnvironment* environment, const char* parameters)
{
    // The enabled flag of the Sir box stands for both boxes. While it is 0 the request counts as
    // handled but changes nothing.
    IScriptEnvironment* sir = menuItemEnvironment("profiles_sir");
    if (sir && valueOf<int32_t>(sir, "enabled") == 0)
        return 1;
    if (!parameters || (std::strcmp(parameters, "0") != 0 && std::strcmp(parameters, "1") != 0))
        return -1;
    const bool lady = parameters[0] == '1';
    intOf(environment, "gender") = lady ? 1 : 0;
    // Each gender has a plain and a checked picture, and one of each pair is shown. For "1" these
    // are genderSir and genderLady_checked, for "0" genderSir_checked and genderLady.
    setObjectShown(environment, "genderSir", lady);
    setObjectShown(environment, "genderLady_checked", lady);
    setObjectShown(environment, "genderSir_checked", !lady);
    setObjectShown(environment, "genderLady", !lady);
    return 1;
}

char cBrastelMenuProfilePageScript::characterOf(int keyCode, bool shift)
{
    static const char DIGITS[] = "1234567890";
    static const char KEYPAD[][2] = {{79, '1'}, {80, '2'}, {81, '3'}, {75, '4'}, {76, '5'},
                                     {77, '6'}, {71, '7'}, {72, '8'}, {73, '9'}, {82, '0'}};
    static const char TOP[] = "qwertyuiop";
    static const char MIDDLE[] = "asdfghjkl";
    static const char BOTTOM[] = "zxcvbnm";
    // Each row of keys has consecutive codes, so the code minus the row's first code is the index.
    // Code 2 gives '1', code 11 gives '0', and code 18 gives TOP[2], which is 'e'.
    if (keyCode >= 2 && keyCode <= 11)
        return DIGITS[keyCode - 2];
    for (const auto& key : KEYPAD)
        if (key[0] == keyCode)
            return key[1];
    char letter = 0;
    if (keyCode >= 16 && keyCode <= 25)
        letter = TOP[keyCode - 16];
    else if (keyCode >= 30 && keyCode <= 38)
        letter = MIDDLE[keyCode - 30];
    else if (keyCode >= 44 && keyCode <= 50)
        letter = BOTTOM[keyCode - 44];
    else if (keyCode == 57)
        return ' ';
    // Shift changes letters only: 'e' - 'a' + 'A' is 'E'. Digits and the space have returned
    // before this point, and a code outside the rows leaves 0.
    return letter && shift ? static_cast<char>(letter - 'a' + 'A') : letter;
}

int cBrastelMenuProfilePageScript::handleKeyEvent(IScriptEnvironment* environment, const char* parameters)
{
    int key = 0, type = 0, shift = 0;
    // The parameters are key, event type and shift as text: "18, 0, 1" gives key 18, type 0 and
    // shift 1. Fewer than three numbers are refused with -1.
    const int read = parameters ? std::sscanf(parameters, "%d, %d, %d", &key, &type, &shift) : 0;
    if (!KV_ASSERT_AS(GAME, read == 3, "result == 3"))
        return -1;
    if (intOf(environment, "profileState") != 1)
        return -1;
    // Both timers live in the environment and so last from event to event. A repeated character
    // resets only repeat, while delay keeps its value until release. The first repetition thus
    // waits for KEY_DELAY and later ones only for KEY_REPEAT. With frames of 0.02 seconds, three
    // held events bring repeat to 0.06 and the fourth acts.
    float& repeat = floatOf(environment, "repeatTimer");
    float& delay = floatOf(environment, "delayTimer");
    if (type == IInput::EVENT_RELEASE) {
        repeat = delay = 0.0f;
        return 1;
    }
    if (type == IInput::EVENT_HELD && (repeat < KEY_REPEAT || delay < KEY_DELAY)) {
        // A held key acts again after half a second, then every twentieth of one.
        const float dt = frameSeconds();
        repeat += dt;
        delay += dt;
        return 1;
    }
    const int32_t field = intOf(environment, "selectedProfile");
    char* typed = validField(field) ? fieldName(environment, field) : nullptr;
    const size_t length = typed ? std::strlen(typed) : 0;
    if (const char character = characterOf(key, shift != 0)) {
        // The limit counts the cursor cell: at length 10 there are nine characters and a tenth
        // fits, at length 11 the key is swallowed without effect.
        if (typed && length > 0 && length < MAX_TYPED_LENGTH) {
            // The new character takes the cursor's place and a fresh cursor cell follows it, so
            // "Bo_" and 'b' become "Bob ".
            typed[length - 1] = character;
            typed[length] = ' ';
            typed[length + 1] = '\0';
        }
        repeat = 0.0f;
        return 1;
    }
    switch (key) {
    case 14:
        // The cursor cell moves back over the last character: "Bob_" becomes "Bo_". At length 1
        // only the cursor is left, and it must stay.
        if (typed && length > 1) {
            typed[length - 2] = typed[length - 1];
            typed[length - 1] = '\0';
        }
        repeat = 0.0f;
        return 1;
    case 28:
    case 156:
        // An empty name cancels typing and goes to the first profile. On field 0 cancelTyping
        // refuses, so typing simply continues.
        if (!confirmName(environment))
            cancelTyping(environment, 0);
        return 1;
    case 1:
        cancelTyping(environment, 0);
        return 1;
    // These keys are reported as handled though they do nothing here, unlike unknown keys, which
    // give -1.
    case 200:
    case 203:
    case 205:
    case 208:
        return 1;
    default:
        return -1;
    }
}

void cBrastelMenuProfilePageScript::step(IScriptEnvironment* environment)
{
    if (intOf(environment, "profileState") != 1)
        return;
    const int32_t field = intOf(environment, "selectedProfile");
    if (!KV_ASSERT_AS(GAME, validField(field), "selectedProfile != -1 && selectedProfile < MAX_PROFILES"))
        return;
    float& timer = floatOf(environment, "cursorTimer");
    timer += frameSeconds();
    // The cursor shows '_' for the first 0.6 seconds of each 1.2 second period and a space for the
    // rest.
    if (timer > CURSOR_PERIOD)
        timer = 0.0f;
    char* typed = fieldName(environment, field);
    const size_t length = typed ? std::strlen(typed) : 0;
    // Only the cursor cell is overwritten. This holds as long as every change to the typed text
    // keeps that extra last character.
    if (length > 0)
        typed[length - 1] = timer < CURSOR_PERIOD * 0.5f ? '_' : ' ';
}

int cBrastelMenuProfilePageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        onShow(environment);
        return 1;
    }
    if (std::strcmp(name, "selectProfile") == 0)
        return selectProfile(environment, parameters ? std::atoi(parameters) : 0);
    if (std::strcmp(name, "onProfilesOK") == 0) {
        // In choosing mode the selection is accepted as it is. In typing mode confirmName must
        // first succeed in creating the profile.
        if (intOf(environment, "profileState") != 1 || confirmName(environment)) {
            if (auto* profile = valueOf<cBrastelProfile*>(environment, "profile")) {
                // The current profile is set and saved before the page changes, because the
                // profile-settings page reads the current record when it is shown.
                profile->setCurrentProfile(intOf(environment, "selectedProfile"));
                profile->save();
            }
            runMenuCommand("setPage", "'profile_settings'");
        } else {
            // With nothing typed the page stays open and the selection returns to the first
            // profile, except on field 0, where typing goes on.
            cancelTyping(environment, 0);
        }
        return 1;
    }
    if (std::strcmp(name, "setGender") == 0)
        return setGender(environment, parameters);
    if (std::strcmp(name, "deleteSelectedProfile") == 0) {
        // The index comes from this page's own selection. The field names and their visibility are
        // rebuilt only by the next onShow.
        if (auto* profile = valueOf<cBrastelProfile*>(environment, "profile"))
            profile->deleteProfile(static_cast<uint32_t>(intOf(environment, "selectedProfile")));
        return 1;
    }
    if (std::strcmp(name, "handleKeyEvent") == 0)
        return handleKeyEvent(environment, parameters);
    return 0;
}

// ---- the fields, the check boxes and the delete confirmation ---------------------------------

IScriptEnvironment* cBrastelMenuProfileFieldScript::createEnvironment()
{
    IScriptEnvironment* environment = createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "profileIndex"},
                                                               {SCRIPT_PARAMETER_INT32, "isSelected"},
                                                               {SCRIPT_PARAMETER_POINTER, "level"},
                                                               {SCRIPT_PARAMETER_POINTER, "object"},
                                                               {SCRIPT_PARAMETER_POINTER, "uvData"},
                                                               {SCRIPT_PARAMETER_POINTER, "profile"}});
    // The real index must be in place before init, which derives the object's name from it.
    intOf(environment, "profileIndex") = -1;
    return environment;
}

void cBrastelMenuProfileFieldScript::init(IScriptEnvironment* environment)
{
    char name[32];
    fieldId(intOf(environment, "profileIndex"), name, sizeof(name));
    IObject* object = menuLevelObject(environment, name);
    // The object is remembered because kill needs it together with the texture record to undo the
    // attachment.
    setParameter<IObject*>(environment, "object", object);
    setParameter<cUvData*>(environment, "uvData", attachUvData(object));
}

void cBrastelMenuProfileFieldScript::kill(IScriptEnvironment* environment)
{
    cUvData* uvData = valueOf<cUvData*>(environment, "uvData");
    detachUvData(valueOf<IObject*>(environment, "object"), uvData);
    // Clearing the pointer keeps later calls from using the detached record.
    setParameter<cUvData*>(environment, "uvData", nullptr);
}

int cBrastelMenuProfileFieldScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    // The flag outlives the hover, so "unhighlight" knows whether to return to the selected look
    // or to the normal one.
    int32_t& selected = intOf(environment, "isSelected");
    if (std::strcmp(name, "select") == 0) {
        selected = 1;
        setUvV(uvData, 0.25f);
    } else if (std::strcmp(name, "unselect") == 0) {
        selected = 0;
        setUvV(uvData, 0.0f);
    } else if (std::strcmp(name, "highlight") == 0) {
        setUvV(uvData, 0.25f);
    } else if (std::strcmp(name, "unhighlight") == 0) {
        setUvV(uvData, selected ? 0.5f : 0.0f);
    } else if (std::strcmp(name, "onMouseEnter") == 0) {
        // Compared unsigned: a field of index -1 never takes the hover.
        auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
        const uint32_t count = profile ? profile->getNumProfiles() : 0;
        // With 3 profiles, index 3 is accepted as the free field and index 4 gets -1.
        return count < static_cast<uint32_t>(intOf(environment, "profileIndex")) ? -1 : 1;
    } else {
        return 0;
    }
    return 1;
}

IScriptEnvironment* cBrastelMenuGenderCheckboxScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "enabled"}});
}

int cBrastelMenuGenderCheckboxScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onMouseEnter") == 0)
        return intOf(environment, "enabled") ? 1 : -1;
    if (std::strcmp(name, "enable") == 0 || std::strcmp(name, "disable") == 0) {
        // The names were compared in full above, so the first letter is enough to tell them apart.
        // The profile page switches this flag when typing starts and ends, and its setGender reads
        // it.
        intOf(environment, "enabled") = name[0] == 'e' ? 1 : 0;
        return 1;
    }
    return 0;
}

IScriptEnvironment* cBrastelMenuMsgBoxDeleteProfileScript::createEnvironment()
{
    return createCastleEnvironment({});
}

int cBrastelMenuMsgBoxDeleteProfileScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "deleteProfile") == 0) {
        // The selection is known only to the profile page, so the deletion is passed on to the
        // item "profiles".
        callMenuItem("profiles", "deleteSelectedProfile");
        return 1;
    }
    if (std::strcmp(name, "select") == 0 || std::strcmp(name, "unselect") == 0) {
        // Only a box that has a texture record changes its look.
        setUvV(valueOf<cUvData*>(environment, "uvData"), name[0] == 's' ? 0.0625f : 0.0f);
        return 1;
    }
    return 0;
}

// ---- the profile-settings page ---------------------------------------------------------------

IScriptEnvironment* cBrastelMenuProfileSettingsPageScript::createEnvironment()
{
    // There must be one "progress" parameter per difficulty, since onShow builds their names from
    // the difficulty's number.
    return createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "isPageActive"},
                                    {SCRIPT_PARAMETER_TEXT, "gender"},
                                    {SCRIPT_PARAMETER_TEXT, "playername"},
                                    {SCRIPT_PARAMETER_POINTER, "level"},
                                    {SCRIPT_PARAMETER_POINTER, "profile"},
                                    {SCRIPT_PARAMETER_POINTER, "uvData"},
                                    {SCRIPT_PARAMETER_INT32, "progress0"},
                                    {SCRIPT_PARAMETER_INT32, "progress1"},
                                    {SCRIPT_PARAMETER_INT32, "progress2"},
                                    {SCRIPT_PARAMETER_INT32, "progress3"},
                                    {SCRIPT_PARAMETER_INT32, "isComingFromFinalWin"}});
}

void cBrastelMenuProfileSettingsPageScript::init(IScriptEnvironment* environment)
{
    // A single texture record serves all four difficulty objects. onShow hands its offset to the
    // one that matches the profile, and kill deletes it.
    auto* uvData = new cUvData();
    uvData->offset[1] = 0.5f;
    setParameter<cUvData*>(environment, "uvData", uvData);
    intOf(environment, "isComingFromFinalWin") = 0;
}

void cBrastelMenuProfileSettingsPageScript::kill(IScriptEnvironment* environment)
{
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    // The offset must be taken away from the render components before the record is deleted, or
    // one would keep a pointer into freed memory. Components that use other texture data are left
    // alone.
    for (const char* name : DIFFICULTY_OBJECTS)
        if (cRenderComponent* render = renderComponentOf(menuLevelObject(environment, name)))
            if (uvData && render->getUvData() == uvData->offset)
                render->setUvData(nullptr);
    delete uvData;
    setParameter<cUvData*>(environment, "uvData", nullptr);
}

void cBrastelMenuProfileSettingsPageScript::step(IScriptEnvironment* environment)
{
    // The request waits until the page is active and is then cleared, so the box opens once per
    // final win.
    if (intOf(environment, "isPageActive") && intOf(environment, "isComingFromFinalWin") == 1) {
        runMenuCommand("setPage", "'msgBoxTryOtherDifficulty', false");
        intOf(environment, "isComingFromFinalWin") = 0;
    }
}

int cBrastelMenuProfileSettingsPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onHide") == 0) {
        intOf(environment, "isPageActive") = 0;
        return 1;
    }
    if (std::strcmp(name, "onShow") != 0)
        return 0;
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    const cBrastelProfile::tRecord* record = profile ? profile->getCurrentRecord() : nullptr;
    uint32_t allCastles = 0;
    for (uint8_t t = 0; t < cBrastelProfile::NUM_BRASTEL_TERRITORIES; ++t)
        allCastles += cBrastelProfile::getNumTerritoryCastles(t);
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    for (int d = 0; d < cBrastelProfile::NUM_DIFFICULTIES; ++d) {
        // Only the difficulty of the current record gets the shifted picture. The others are
        // reset, which also removes the mark from an earlier visit.
        if (cRenderComponent* render = renderComponentOf(menuLevelObject(environment, DIFFICULTY_OBJECTS[d])))
            render->setUvData(record && record->difficulty == d && uvData ? uvData->offset : nullptr);
        uint32_t castles = 0;
        for (uint8_t t = 0; record && t < cBrastelProfile::NUM_BRASTEL_TERRITORIES; ++t)
            if ((record->territoryCompleted[d] >> t) & 1u)
                castles += cBrastelProfile::getNumTerritoryCastles(t);
        char progress[16];
        std::snprintf(progress, sizeof(progress), "progress%d", d);
        // Multiplying first keeps the integer division from losing the fraction, and the result is
        // rounded down: 5 of 12 castles give 500 / 12 = 41. 100 appears only when all castles are
        // counted.
        intOf(environment, progress) = static_cast<int32_t>(castles * 100 / allCastles);
    }
    // Without a current record the title and name keep their earlier texts, while the progress
    // values above have become 0.
    if (record) {
        if (auto* gender = static_cast<char*>(environment->getParameter("gender")))
            std::snprintf(gender, TEXT_PARAMETER_SIZE, "%s", localizedText(record->gender ? "Lady" : "Sir"));
        if (auto* player = static_cast<char*>(environment->getParameter("playername")))
            std::snprintf(player, TEXT_PARAMETER_SIZE, "%s", record->name);
    }
    intOf(environment, "isPageActive") = 1;
    return 1;
}
