/*
 * Keeps input scopes, each a set of hot keys and input components, and answers names and
 * characters for key codes. Registration, removal and activation reach a scope through getScope,
 * which makes it on demand, so no setup call is needed first. A component is known by its index in
 * the scope, and removal is arranged so that the indices of the others stay valid. The key lookups
 * use constant tables and need no scope.
 */
#include "engine/kernel/IInput.h"

#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

struct tKeyName {
    uint16_t code;
    const char* name;
};

// Codes 39 and 41 are named "ESC" like code 1 and 52 is ";", as key-map files have them; the
// left Ctrl, Shift and Alt keys have no name.
constexpr tKeyName keyNames[] = {
    {1, "ESC"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"}, {9, "8"},
    {10, "9"}, {11, "0"}, {12, "-"}, {13, "="}, {14, "BACKSPACE"}, {15, "TAB"},
    {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"}, {22, "U"}, {23, "I"},
    {24, "O"}, {25, "P"}, {26, "["}, {27, "]"}, {28, "ENTER"},
    {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"},
    {38, "L"}, {39, "ESC"}, {40, "'"}, {41, "ESC"}, {43, "\\"},
    {44, "Z"}, {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"},
    {51, ","}, {52, ";"}, {53, "/"}, {54, "RIGHT SHIFT"}, {55, "*"}, {57, "SPACE"}, {58, "CAPS LOCK"},
    {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"},
    {66, "F8"}, {67, "F9"}, {68, "F10"},
    {69, "NUM LOCK"}, {70, "SCROLL LOCK"},
    {71, "NUM 7"}, {72, "NUM 8"}, {73, "NUM 9"}, {74, "NUM -"}, {75, "NUM 4"}, {76, "NUM 5"},
    {77, "NUM 6"}, {78, "NUM +"}, {79, "NUM 1"}, {80, "NUM 2"}, {81, "NUM 3"}, {82, "NUM 0"},
    {83, "NUM ."}, {87, "F11"}, {88, "F12"},
    {156, "NUM ENTER"}, {157, "RIGHT CTRL"}, {181, "NUM /"}, {184, "RIGHT ALT"},
    {199, "HOME"}, {200, "UP"}, {201, "PAGE UP"}, {203, "LEFT"}, {205, "RIGHT"}, {207, "END"},
    {208, "DOWN"}, {209, "PAGE DOWN"}, {210, "INSERT"}, {211, "DELETE"},
    {240, "MOUSE X AXIS"}, {241, "MOUSE Y AXIS"}, {242, "MOUSE WHEEL"}, {243, "MOUSE BUTTON LEFT"},
    {244, "MOUSE BUTTON RIGHT"}, {245, "MOUSE BUTTON MIDDLE"}, {246, "MOUSE BUTTON 4"},
    {300, "JOY X AXIS"}, {301, "JOY Y AXIS"}, {302, "JOY Z AXIS"}, {303, "JOY Rx AXIS"},
    {304, "JOY Ry AXIS"}, {305, "JOY Rz AXIS"}, {306, "JOY SLIDER0 AXIS"}, {307, "JOY SLIDER1 AXIS"},
    {400, "JOY BUTTON 0"}, {401, "JOY BUTTON 1"}, {402, "JOY BUTTON 2"}, {403, "JOY BUTTON 3"},
    {404, "JOY BUTTON 4"}, {405, "JOY BUTTON 5"}, {406, "JOY BUTTON 6"}, {407, "JOY BUTTON 7"},
    {408, "JOY BUTTON 8"}, {409, "JOY BUTTON 9"},
    {450, "JOY POV NORTH"}, {451, "JOY POV EAST"}, {452, "JOY POV WEST"}, {453, "JOY POV SOUTH"},
};

// One table for the whole process, indexed by key code.
const std::array<const char*, IInput::NUM_KEY_NAMES>& keyNameTable()
{
    // Built once, on first use. The empty braces null every slot, so a code without an entry has
    // no name. Entry codes index the array unchecked and must stay below 512; the highest now is
    // 453.
    static const std::array<const char*, IInput::NUM_KEY_NAMES> table = [] {
        std::array<const char*, IInput::NUM_KEY_NAMES> names{};
        for (const tKeyName& entry : keyNames)
            names[entry.code] = entry.name;
        return names;
    }();
    return table;
}

} // namespace

IInput::IInput()
{
    classId = ClassID::INPUT;
    keyNameTable();
}

IInput::~IInput()
{
    // The scopes made by getScope are owned here; the components listed in them are not deleted.
    for (cInputScope* scope : scopes)
        delete scope;
}

void IInput::setActiveScope(uint8_t scopeId)
{
    // Only stores the id: the scope is not made here, and the components of the scope left behind
    // get no key releases.
    activeScopeId = scopeId;
}

cInputScope* IInput::getScope(uint8_t scopeId)
{
    // 0xFF means "no scope"; a table of 256 scopes would not fit the 8-bit count.
    if (scopeId == NONE) {
        LOG_ASSERT_TEXT(KERNEL, "scopeId != 0xFF");
        return nullptr;
    }
    // Fills the gap up to the id: with one scope present, asking for scope 3 makes 1, 2 and 3. The
    // vector holds pointers, so a scope answered earlier stays where it is when the vector grows.
    while (scopes.size() <= scopeId)
        scopes.push_back(new cInputScope);
    return scopes[scopeId];
}

uint8_t IInput::registerInputComponent(IInputComponent* inputComponent, uint8_t scopeId)
{
    if (!KV_ASSERT(KERNEL, inputComponent != NULL))
        return NONE;
    cInputScope* scope = getScope(scopeId);
    if (!KV_ASSERT(KERNEL, scope != NULL))
        return NONE;
    for (uint8_t i = 0; i < scope->nInputComponent(); ++i) {
        if (scope->inputComponents[i] == inputComponent) {
            // Registered again before its removal went through: it stays.
            scope->pendingRemoval[i] = 0;
            return i;
        }
    }
    // The index and the count are 8-bit and 0xFF means none: 255 components at most.
    if (scope->nInputComponent() == 0xFF) {
        LOG_ASSERT_TEXT(KERNEL, "scope->nInputComponent < 0xFF");
        return NONE;
    }
    // Both lists grow and shrink together, as a component and its flag share one index.
    scope->inputComponents.push_back(inputComponent);
    scope->pendingRemoval.push_back(0);
    return static_cast<uint8_t>(scope->nInputComponent() - 1);
}

// An entry with live ones behind it is only marked, because erasing it would shift their indices.
// With A, B and C registered, removing B leaves three entries; removing C then drops C and B, and
// A keeps index 0.
void IInput::unregisterInputComponent(IInputComponent* inputComponent)
{
    cInputScope* scope = getScope(0);
    if (!scope)
        return;
    for (size_t i = 0; i < scope->inputComponents.size(); ++i)
        if (scope->inputComponents[i] == inputComponent)
            scope->pendingRemoval[i] = 1;
    while (!scope->inputComponents.empty() && scope->pendingRemoval.back()) {
        scope->inputComponents.pop_back();
        scope->pendingRemoval.pop_back();
    }
    // The active index may now point past the list.
    if (scope->activeInputComponent != NONE && scope->activeInputComponent >= scope->nInputComponent())
        scope->activeInputComponent = NONE;
}

void IInput::setActiveInputComponent(uint8_t scopeId, uint8_t inputComponentId)
{
    cInputScope* scope = getScope(scopeId);
    if (!scope || inputComponentId == scope->activeInputComponent)
        return;
    // An index past the list is refused before anything changes.
    if (inputComponentId >= scope->nInputComponent() && inputComponentId != 0xFF) {
        LOG_ASSERT_TEXT(KERNEL, "inputComponentId < scope->nInputComponent || inputComponentId == 0xFF");
        return;
    }
    // An unregistered component may be gone already: it hears nothing more.
    if (scope->activeInputComponent != NONE && !scope->pendingRemoval[scope->activeInputComponent]) {
        // Releases every binding to a keyboard code, whether or not its key is down, so that none
        // stays pressed in the old component. Codes from 240 up (mouse, joystick, any key) get no
        // release. The active index still names the old component during these calls.
        IInputComponent* old = scope->inputComponents[scope->activeInputComponent];
        const uint16_t nKey = old->getNumKeys();
        for (uint16_t i = 0; i < nKey; ++i)
            if (old->getKeymapCode(i) < NUM_KEYBOARD_CODES)
                old->handleKeyevent(i, EVENT_RELEASE);
    }
    scope->activeInputComponent = inputComponentId;
}

bool IInput::registerHotkey(uint8_t scopeId, tHotkeyCallback callback, uint16_t keyCode, uint8_t modifierMask,
                            uint32_t eventMask, void* argument)
{
    cInputScope* scope = getScope(scopeId);
    if (!scope)
        return false;
    // The event mask takes no part in the match: a key wanted on press and release needs one entry
    // with mask 1 + 4 = 5, as a second registration is refused.
    for (const tHotkey& hotkey : scope->hotkeys)
        if (hotkey.keyCode == keyCode && hotkey.modifierMask == modifierMask)
            return false;
    // Keeps the count within the 16 bits of nHotkey.
    if (scope->hotkeys.size() >= 0xFFFF)
        return false;
    scope->hotkeys.push_back({callback, argument, eventMask, keyCode, modifierMask});
    return true;
}

void IInput::unregisterHotkey(uint8_t scopeId, uint16_t keyCode, uint8_t modifierMask)
{
    cInputScope* scope = getScope(scopeId);
    if (!scope)
        return;
    for (size_t i = 0; i < scope->hotkeys.size(); ++i) {
        if (scope->hotkeys[i].keyCode == keyCode && scope->hotkeys[i].modifierMask == modifierMask) {
            // The last hot key fills the hole, so the list order can change. One match is enough,
            // since registerHotkey admits each key and modifier pair once.
            scope->hotkeys[i] = scope->hotkeys.back();
            scope->hotkeys.pop_back();
            return;
        }
    }
}

char IInput::getKeyCharacter(uint16_t keyCode)
{
    // Each row is a run of consecutive key codes, so the offset from the first code picks the
    // character: code 11 gives 11 - 2 = 9, the '0'. Code 12 lies between two rows and gives 0.
    static const struct {
        uint16_t first;
        std::string_view characters;
    } ROWS[] = {{2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
    for (const auto& row : ROWS)
        if (keyCode >= row.first && keyCode < row.first + row.characters.size())
            return row.characters[keyCode - row.first];
    return 0;
}

const char* IInput::getKeyName(uint32_t keyCode)
{
    // NULL comes from a code of 512 or more, or from a slot no entry filled, such as 29.
    return keyCode < NUM_KEY_NAMES ? keyNameTable()[keyCode] : nullptr;
}
