/*
 * Edits the active text field of a menu page, rebinds control keys and fills the controls screen
 * from the profile. setActiveInputField picks the field; after that stepActiveInputField blinks
 * the cursor and inputFieldHandleKeyEvent takes the keys. The cursor is a real character at the
 * end of the field's own text and cursorShown tells whether it is there now, so the two must agree
 * and the text must lose the cursor before anything else uses it. While waitingForControlKey is
 * set, a key is taken as a new binding instead of text, and the blinking stops.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Joystick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t KEY_ESC = 1, KEY_BACKSPACE = 14, KEY_ENTER = 28, KEY_PAD_ENTER = 156, KEY_PAD_START = 463;
constexpr uint16_t KEY_UP = 200, KEY_DOWN = 208;
constexpr uint16_t KEY_PAD_PREV_CHAR = 455, KEY_PAD_NEXT_CHAR = 457;
constexpr uint16_t FIRST_AXIS = 300, LAST_AXIS = 307;
constexpr char CURSOR = '|';
constexpr float CURSOR_SECONDS = 0.6f;
constexpr const char* CHAT_MEMBER = "lobbyChatInputField";

// The game pad's character steps run through the same characters in this order.
constexpr const char* PAD_CHARACTERS = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

tCindervaleMenuScriptData* cindervaleMenuTextFieldsBlockOf(IScriptEnvironment* environment)
{
    return cindervaleParameter<tCindervaleMenuScriptData>(environment, cCindervaleMenuScript::STRUCT_NAME);
}

// The member a field writes, with its size; NULL when the block has no such text member.
char* fieldText(IScriptEnvironment* environment, const tCindervaleMenuInputField& field, uint32_t& size)
{
    // The size is set even on failure, so a caller never reads an unset value when NULL comes
    // back.
    size = 0;
    if (!environment || !environment->hasParameter(field.refValue.c_str()))
        return nullptr;
    size = environment->getParameterSize(field.refValue.c_str());
    // Room for one character, the cursor and the terminator at least.
    if (size < 3)
        return nullptr;
    char* text = static_cast<char*>(environment->getParameter(field.refValue.c_str()));
    // Ending the block at its last byte keeps the strlen calls of the callers inside the member,
    // whatever was written there before.
    if (text)
        text[size - 1] = '\0';
    return text;
}

} // namespace

uint32_t cCindervaleMenuScript::fieldCapacity(const tCindervaleMenuInputField& field)
{
    // The chat member is 64 bytes: 62 characters, the cursor and the terminator.
    return field.refValue == CHAT_MEMBER ? 62 : field.maxLength;
}

// Finds the field by id on the active page and starts it with no cursor drawn. Choosing the field
// that is already active changes nothing, so its blinking goes on undisturbed. The pointer kept
// here leads into the page's own list and holds only as long as that list is not rebuilt.
void cCindervaleMenuScript::setActiveInputField(const char* inputFieldId)
{
    if (!KV_ASSERT_AS(GAME, activePage != nullptr, "activePage != NULL") ||
        !KV_ASSERT_AS(GAME, inputFieldId != nullptr, "inputFieldId != NULL"))
        return;
    tCindervaleMenuInputField* found = nullptr;
    for (tCindervaleMenuInputField& field : activePage->inputFields)
        if (field.id == inputFieldId) {
            found = &field;
            break;
        }
    if (!KV_ASSERT_AS(GAME, found != nullptr, "i < activePage->nInputField") || found == activeInputField)
        return;
    activeInputField = found;
    cursorShown = 0;
    cursorTimer = 0.0f;
}

// Takes the cursor off the end of the text, and does nothing when none is shown, so it can be
// called before any use of the text.
void cCindervaleMenuScript::hideCursor(char* strContainingCursor)
{
    if (!cursorShown || !strContainingCursor)
        return;
    const size_t length = std::strlen(strContainingCursor);
    const size_t cursorPos = length > 0 ? length - 1 : 0;
    // If the last character is not the cursor, the text was changed meanwhile: only the flag is
    // dropped, so that no real character gets cut off.
    if (!KV_ASSERT_AS(GAME, length > 0 && strContainingCursor[cursorPos] == CURSOR,
                      "strContainingCursor[cursorPos] == '|'")) {
        cursorShown = 0;
        return;
    }
    strContainingCursor[cursorPos] = '\0';
    cursorShown = 0;
}

void cCindervaleMenuScript::stepActiveInputField(IScriptEnvironment* environment, float dt)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuTextFieldsBlockOf(environment);
    if (!menu || !activeInputField || menu->waitingForControlKey)
        return;
    uint32_t size = 0;
    char* text = fieldText(environment, *activeInputField, size);
    if (!KV_ASSERT_AS(GAME, text != nullptr, "refValueStr != NULL"))
        return;
    // One timer covers both halves of the blink and restarts only when the cursor is to be drawn.
    // It is shown until 0.6 s, hidden until 1.2 s, then drawn again with the timer at 0.
    cursorTimer += dt;
    if (cursorShown) {
        if (cursorTimer > CURSOR_SECONDS)
            hideCursor(text);
        return;
    }
    // A hidden cursor with less than 0.6 s on the timer means a fresh start, after activation or a
    // keystroke, since blinking off leaves the timer above 0.6. The cursor then appears at once
    // instead of after a pause.
    if (cursorTimer > 2.0f * CURSOR_SECONDS || cursorTimer < CURSOR_SECONDS) {
        const size_t length = std::strlen(text);
        // The cursor needs its own byte and one for the terminator. With a size of 64, a text of
        // 62 still gets it and one of 63 does not.
        if (length + 1 < size) {
            text[length] = CURSOR;
            text[length + 1] = '\0';
            cursorShown = 1;
        }
        cursorTimer = 0.0f;
    }
}

// Handles one key for the active field. A pending rebind comes first, then Escape and Enter, then
// the keys that leave the lobby's field, and only what remains edits the text.
void cCindervaleMenuScript::inputFieldHandleKeyEvent(IScriptEnvironment* environment, uint16_t key)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuTextFieldsBlockOf(environment);
    if (!menu || !activeInputField || !activePage)
        return;

    if (menu->waitingForControlKey) {
        cCindervaleProfile* profile = menu->profile;
        const char* keyName = IInput::getKeyName(key);
        // A key without a name could not be shown on the controls screen, so it is ignored and the
        // wait goes on.
        if (key >= 512 || !keyName)
            return;
        if (key == KEY_ESC) {
            // startKeyRebind blanked the label of this control; the refresh writes the unchanged
            // binding back.
            refreshControlsScreen(menu);
            menu->waitingForControlKey = 0;
            activeInputField = nullptr;
            return;
        }
        const int32_t r = menu->rebindControlId;
        if (!KV_ASSERT_AS(GAME, r >= 0 && r < cCindervaleProfile::NUM_CONTROL_KEY, "rebindControlId < NUM_CONTROL_KEY") ||
            !profile)
            return;
        // NUM_CONTROL_KEY stands for "no holder". The control being rebound is left out of the
        // search, so pressing its present key again counts as free.
        int32_t holder = cCindervaleProfile::NUM_CONTROL_KEY;
        for (int32_t i = 0; i < cCindervaleProfile::NUM_CONTROL_KEY; ++i)
            if (i != r && profile->getControlKey(static_cast<uint8_t>(i)) == key) {
                holder = i;
                break;
            }
        const bool free = holder == cCindervaleProfile::NUM_CONTROL_KEY;
        bool accepted = free;
        int32_t partner = -1;
        // For controls 3 and 4 the partner takes the axis too: binding control 3 to a free 302
        // sets both to 302. Controls 0 and 1 may share an axis, but each is bound by itself. For
        // any other control the axis is ignored and the wait goes on.
        if (key >= FIRST_AXIS && key <= LAST_AXIS) {
            // Both directions of a pair may share one axis; the other controls take no axis.
            switch (r) {
            case 0: accepted = free || holder == 1; break;
            case 1: accepted = free || holder == 0; break;
            case 3: accepted = free || holder == 4; partner = 4; break;
            case 4: accepted = free || holder == 3; partner = 3; break;
            default: return;
            }
        }
        if (accepted) {
            profile->setControlKey(static_cast<uint8_t>(r), key);
            if (partner >= 0)
                profile->setControlKey(static_cast<uint8_t>(partner), key);
            LOG_TRIGGER(GAME, "Control key %d bound to %s", r, keyName);
            refreshControlsScreen(menu);
        } else {
            char line[64];
            std::snprintf(line, sizeof(line), cindervaleLocText("'%s' is already binded!"), keyName);
            showMessageBox(menu, line, cindervaleLocText("Unbind first, or choose an other key!"));
        }
        // Accepted or refused, the key ends the wait, so another try has to go through
        // startKeyRebind again.
        menu->waitingForControlKey = 0;
        activeInputField = nullptr;
        return;
    }

    uint32_t size = 0;
    char* text = fieldText(environment, *activeInputField, size);
    if (!KV_ASSERT_AS(GAME, text != nullptr, "refValueStr != NULL"))
        return;
    // From here n is the length of the text without the cursor, which may still stand at text[n].
    // The edits below write over it or cut it off there.
    size_t n = std::strlen(text);
    if (cursorShown && n > 0 && text[n - 1] == CURSOR)
        --n;
    const std::string& page = activePage->name;
    const bool lobby = page == "MultiplayerLobby";
    // To be called only once the cursor character is gone from the text, since it clears the flag
    // without looking at the buffer.
    auto restartCursor = [&] {
        cursorShown = 0;
        cursorTimer = 0.0f;
    };

    if (key == KEY_ESC) {
        if (page == "Profile") {
            refreshProfileScreen(menu);
            cursorShown = 0;
            activeInputField = nullptr;
        } else if (lobby) {
            hideCursor(text);
            restorePreviousPagePoint(menu);
            activeInputField = nullptr;
            restartCursor();
        }
        return;
    }
    if (key == KEY_ENTER || key == KEY_PAD_ENTER || key == KEY_PAD_START) {
        // The cursor goes first; otherwise an empty name would read as "|" and the cursor would
        // end up in the profile name or the chat message.
        hideCursor(text);
        if (page == "Profile") {
            // Without a name nothing is created: the screen is refreshed and the field is left.
            if (text[0] == '\0' || !menu->profile) {
                refreshProfileScreen(menu);
                activeInputField = nullptr;
                return;
            }
            cCindervaleProfile* profile = menu->profile;
            // The clamp comes before the narrowing, because a plain cast would turn 256 into slot
            // 0.
            const uint8_t slot = static_cast<uint8_t>(std::min<uint32_t>(menu->selectedProfileID, 255));
            profile->createProfile(slot, text);
            profile->setActiveProfile(slot);
            // Read before takeActiveProfile, so that showProfileCar is given the paint that was
            // current before the new profile was taken.
            const int32_t paintBefore = menu->currCarPaintID;
            takeActiveProfile(menu);
            const char* name = profile->getProfileName(slot);
            showMessageBox(menu, cindervaleLocText("New profile created:"), name ? name : "");
            showProfileCar(menu, paintBefore);
            activeInputField = nullptr;
        } else if (lobby) {
            // The field stays active after sending, so the player can go on typing.
            sendChatMessage(menu);
        }
        return;
    }
    if (lobby) {
        cCindervaleProfile* profile = menu->profile;
        // Controls 0 and 1 leave the field only when bound to a code above 255. A control bound to
        // code 30, for example, does not leave, so that key can still be typed in a message.
        const bool leave = key == KEY_UP || key == KEY_DOWN ||
                           (key > 255 && profile && (key == profile->getControlKey(0) || key == profile->getControlKey(1)));
        if (leave) {
            restorePreviousPagePoint(menu);
            hideCursor(text);
            activeInputField = nullptr;
            restartCursor();
            return;
        }
    }

    // Two bytes stay free for the cursor and the terminator. A maxLength of 12 in a member of 10
    // bytes gives 8. The subtraction cannot wrap, as fieldText refuses sizes below 3.
    const uint32_t capacity = std::min<uint32_t>(fieldCapacity(*activeInputField), size - 2);
    if (key == KEY_BACKSPACE) {
        // Ending the text at n - 1 removes the last character together with a cursor behind it;
        // with n at 0 only the cursor can be there.
        if (n > 0)
            text[n - 1] = '\0';
        else
            text[0] = '\0';
    } else if (const char c = IInput::getKeyCharacter(key)) {
        // A full field takes no more: a letter typed past the limit is dropped, not written over
        // the last one.
        if (n >= capacity)
            return;
        text[n] = c;
        text[n + 1] = '\0';
    } else if (key == KEY_PAD_NEXT_CHAR || key == KEY_PAD_PREV_CHAR) {
        // The pad changes the last character; an empty field starts one ("1" forward, "Z"
        // backward), and the order wraps.
        const std::string order = PAD_CHARACTERS;
        const bool forward = key == KEY_PAD_NEXT_CHAR;
        if (n == 0) {
            text[0] = forward ? order.front() : order.back();
            text[1] = '\0';
        } else {
            // A character outside the list, such as a lower case letter, becomes "1" in both
            // directions. Otherwise the index wraps over 35 characters: "Z" at 34 goes forward to
            // 35 % 35 = 0, and "1" goes backward to 34. Adding count - 1 avoids going below zero
            // in an unsigned type.
            const size_t at = order.find(text[n - 1]);
            const size_t count = order.size();
            const size_t next = at == std::string::npos ? 0 : (forward ? at + 1 : at + count - 1) % count;
            text[n - 1] = order[next];
            text[n] = '\0';
        }
    } else {
        // The text and a shown cursor are untouched here, so the blinking must not be restarted.
        return;
    }
    refreshChatPrompt(menu);
    restartCursor();
}

// Sends the next key to the rebind branch of inputFieldHandleKeyEvent, which also needs an active
// field, hence the "rebind" one. The parameter is the control's index from 0, while labels count
// from 1: "4" blanks "controls_05b". A missing or non-numeric parameter means control 0.
void cCindervaleMenuScript::startKeyRebind(tCindervaleMenuScriptData* menu, const char* parameter)
{
    setActiveInputField("rebind");
    menu->waitingForControlKey = 1;
    menu->rebindControlId = parameter ? std::atoi(parameter) : 0;
    char label[32];
    std::snprintf(label, sizeof(label), "controls_%02db", menu->rebindControlId + 1);
    setLabelText(nullptr, label, "");
}

// Writes the device name and each control's key name from the profile, so it also restores a label
// that startKeyRebind blanked. Without a profile nothing changes.
void cCindervaleMenuScript::refreshControlsScreen(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu->profile;
    if (!profile)
        return;
    const char* controller = profile->getControllerName();
    if (auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS))
        options->setJoystickName(controller);
    const size_t length = std::strlen(controller);
    if (length == 0)
        cindervaleSetText(menu->inputDevice, cindervaleLocText("Keyboard Only"));
    else if (length > 23)
        std::snprintf(menu->inputDevice, sizeof(menu->inputDevice), "%.20s...", controller);
    else
        cindervaleSetText(menu->inputDevice, controller);
    for (uint8_t i = 0; i < cCindervaleProfile::NUM_CONTROL_KEY; ++i) {
        char label[32];
        std::snprintf(label, sizeof(label), "controls_%02db", i + 1);
        // A code without a name (written elsewhere) shows an empty label.
        const char* name = IInput::getKeyName(profile->getControlKey(i));
        setLabelText(nullptr, label, name ? cindervaleLocText(name) : "");
    }
    // The label texts have just changed, so boxes worked out earlier no longer count.
    pointBoxesValid = false;
}

// Resets the group the parameter names, in the profile as well as in the menu; any other name does
// nothing.
void cCindervaleMenuScript::restoreDefaults(tCindervaleMenuScriptData* menu, const char* parameter)
{
    if (!parameter)
        return;
    cCindervaleProfile* profile = menu->profile;
    if (std::strcmp(parameter, "Audio") == 0) {
        menu->audioSoundVol = menu->audioMusicVol = 100;
        if (profile)
            profile->setVolumes(100, 100);
    } else if (std::strcmp(parameter, "Controls") == 0) {
        // The joystick is let go even without a profile; the empty controller name below makes the
        // screen show "Keyboard Only".
        if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->setActiveJoystick(nullptr);
        if (!profile)
            return;
        profile->setControllerName("");
        for (uint8_t i = 0; i < cCindervaleProfile::NUM_CONTROL_KEY; ++i)
            profile->setControlKey(i, cCindervaleProfile::DEFAULT_CONTROL_KEYS[i]);
        refreshControlsScreen(menu);
    }
}

// Steps through the joysticks with "keyboard only" as one more stop between the last and the
// first. With two joysticks, "next" goes from none to 0, to 1 and back to none, and "prev" runs
// the other way. The place in this ring is found again by the name stored in the profile.
void cCindervaleMenuScript::changeInputDevice(tCindervaleMenuScriptData* menu, const char* parameter)
{
    cCindervaleProfile* profile = menu->profile;
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    const int m = input ? input->getNumJoysticks() : 0;
    cWin32Joystick* picked = nullptr;
    if (m > 0 && profile && parameter) {
        const bool prev = std::strcmp(parameter, "prev") == 0, next = std::strcmp(parameter, "next") == 0;
        const char* stored = profile->getControllerName();
        int index = -1;
        if (stored[0] == '\0') {
            index = prev ? m - 1 : next ? 0 : -1;
        } else {
            int j = 0;
            for (; j < m; ++j)
                if (cWin32Joystick* joystick = input->getJoystick(static_cast<uint8_t>(j));
                    joystick && std::strcmp(joystick->getName(), stored) == 0)
                    break;
            // An index of -1 means no joystick. It comes from "prev" at the first one, from "next"
            // at the last, and when the stored name is not among the joysticks present.
            if (j < m && prev)
                index = j - 1;
            else if (j < m && next)
                index = j + 1 < m ? j + 1 : -1;
        }
        picked = index >= 0 ? input->getJoystick(static_cast<uint8_t>(index)) : nullptr;
    }
    // This also runs with nothing picked: a null joystick and an empty name select the keyboard
    // alone.
    if (input)
        input->setActiveJoystick(picked);
    if (profile)
        profile->setControllerName(picked ? picked->getName() : "");
    refreshControlsScreen(menu);
}
