/*
 * Carries input events into the player's floats and follows typed letters for cheat sequences. A
 * static table gives each control its key code and modifier mask, and the input system's later
 * events name a control by its index in that table. Values reach the player only through floats
 * attached with bindControl; an unbound control still marks the component as changed, which
 * resolve reports and clears. Presses also go to the cheat matcher, whose entries come from
 * addCheat and end in the game's call-back.
 */
#include "engine/game/brastel2/cBrastel2PlayerControlScriptInputComponent.h"

#include "engine/game/brastel2/cBrastel2.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

namespace {

// Key code and modifier mask of each control, in control order.
struct tControl {
    uint16_t keyCode;
    uint8_t mask;
};
constexpr uint8_t CTRL = IInput::MODIFIER_CTRL;
// The position is the control's index, so CONTROL_ESCAPE, CONTROL_RETURN and CONTROL_PAD_ENTER
// must be kept in step with any reordering. Missing rows would be filled with zeros without a
// compile error.
constexpr tControl KEYMAP[cBrastel2PlayerControlScriptInputComponent::nKeymap] = {
    {240, 0}, {241, 0}, {243, 0},                                   // 0-2 mouse axes, left button
    {200, 0}, {208, 0}, {203, 0}, {205, 0},                         // 3-6 arrows
    {1, 0},                                                         // 7 Escape
    {17, 0}, {31, 0}, {30, 0}, {32, 0},                             // 8-11 W S A D
    {29, 0}, {157, 0},                                              // 12, 13 Ctrl
    {200, CTRL}, {208, CTRL}, {203, CTRL}, {205, CTRL},             // 14-17 arrows, running
    {17, CTRL}, {31, CTRL}, {30, CTRL}, {32, CTRL},                 // 18-21 W S A D, running
    {240, CTRL}, {241, CTRL}, {243, CTRL},                          // 22-24 mouse, running
    {480, 0}, {482, 0}, {483, 0}, {481, 0},                         // 25-28 joystick directions
    {486, 0}, {488, 0}, {489, 0}, {487, 0},                         // 29-32
    {490, 0}, {491, 0},                                             // 33, 34 axis pair
    {457, 0}, {455, 0}, {454, 0}, {456, 0},                         // 35-38
    {465, 0}, {463, 0}, {462, 0}, {464, 0},                         // 39-42
    {472, 0}, {473, 0},                                             // 43, 44
    {467, 0}, {466, 0},                                             // 45, 46
    {450, 0}, {453, 0}, {452, 0}, {451, 0},                         // 47-50 point of view
    {300, 0}, {301, 0},                                             // 51, 52 stick axes
    {401, 0},                                                       // 53 button 1
    {406, 0}, {407, 0},                                             // 54, 55 buttons 6, 7
    {28, 0}, {156, 0},                                              // 56, 57 Return, pad Enter
    {244, 0}, {244, CTRL},                                          // 58, 59 right button
    {16, 0},                                                        // 60 Q
    {18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {25, 0},   // 61-68 E R T Y U I O P
    {33, 0}, {34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0},           // 69-74 F G H J K L
    {44, 0}, {45, 0}, {46, 0}, {47, 0}, {48, 0}, {49, 0},           // 75-80 Z X C V B N
    {50, 0},                                                        // 81 M
};

} // namespace

cBrastel2PlayerControlScriptInputComponent::cBrastel2PlayerControlScriptInputComponent()
{
    classId = ClassID::INPUT_COMPONENT;
    setName("");
    for (uint16_t i = 0; i < nKeymap; ++i) {
        keyCodes[i] = KEYMAP[i].keyCode;
        // Holds the modifier the control requires, not whether it is pressed.
        controlStates[i] = KEYMAP[i].mask;
    }
    valid = 1;
}

// Links the input system ahead of this component; without a graph or an input system nothing is
// queued.
void cBrastel2PlayerControlScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    if (IDependencyNode* input = kernelSingleton<IDependencyNode>(ClassID::INPUT); graph && input)
        graph->queueLink(input, this, word, 0);
}

void cBrastel2PlayerControlScriptInputComponent::remove(cDependencyGraph* graph)
{
    if (IDependencyNode* input = kernelSingleton<IDependencyNode>(ClassID::INPUT); graph && input)
        graph->removeLink(input, this);
}

// Reading clears the mark, so a second call with no input in between answers false.
bool cBrastel2PlayerControlScriptInputComponent::resolve()
{
    const bool wasChanged = changed != 0;
    changed = 0;
    valid = 1;
    return wasChanged;
}

uint16_t cBrastel2PlayerControlScriptInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT(GAME, index < nKeymap))
        return 0;
    return keyCodes[index];
}

uint8_t cBrastel2PlayerControlScriptInputComponent::getControlState(uint16_t index)
{
    if (!KV_ASSERT(GAME, index < nKeymap))
        return 0;
    return controlStates[index];
}

// Turns a key event into 1 or 0 in the bound float. Events other than press and held, a release
// among them, leave the value at 0.
void cBrastel2PlayerControlScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    changed = 1;
    if (index >= nKeymap)
        return;
    float value = 0.0f;
    switch (eventType) {
    case IInput::EVENT_PRESS:
        value = 1.0f;
        break;
    case IInput::EVENT_HELD:
        // Escape and the two Enter keys drop to 0 on the first held event, so holding one acts as
        // a single press.
        value = index == CONTROL_ESCAPE || index == CONTROL_RETURN || index == CONTROL_PAD_ENTER ? 0.0f : 1.0f;
        break;
    case 9:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        break;
    default:
        break;
    }
    if (boundFloats[index])
        *boundFloats[index] = value;
    // Only the press counts, so a held key types its letter once. This doesn't depend on a bound
    // float, which the letter keys may lack.
    if (eventType == IInput::EVENT_PRESS)
        matchCheatKey(keyCodes[index]);
}

void cBrastel2PlayerControlScriptInputComponent::setControlValue(uint16_t index, float value)
{
    changed = 1;
    if (index < nKeymap && boundFloats[index])
        *boundFloats[index] = value;
}

// One key code can sit in several rows: 200 is both control 3 and its running twin 14, and both
// get the target. The pointer is kept, so the target must outlive the binding or be unbound with
// null first.
void cBrastel2PlayerControlScriptInputComponent::bindControl(uint16_t keyCode, float* target)
{
    for (uint16_t i = 0; i < nKeymap; ++i)
        if (keyCodes[i] == keyCode)
            boundFloats[i] = target;
}

// Codes are consecutive along each keyboard row, so the offset from the row's first code picks the
// letter: 31 - 30 = 1 gives S.
char cBrastel2PlayerControlScriptInputComponent::letterOf(uint16_t keyCode)
{
    static const char TOP_ROW[] = "QWERTYUIOP";
    static const char MIDDLE_ROW[] = "ASDFGHJKL";
    static const char BOTTOM_ROW[] = "ZXCVBNM";
    if (keyCode >= 16 && keyCode <= 25)
        return TOP_ROW[keyCode - 16];
    if (keyCode >= 30 && keyCode <= 38)
        return MIDDLE_ROW[keyCode - 30];
    if (keyCode >= 44 && keyCode <= 50)
        return BOTTOM_ROW[keyCode - 44];
    return 0;
}

void cBrastel2PlayerControlScriptInputComponent::matchCheatKey(uint16_t keyCode)
{
    // Keys that are not letters leave all progress as it was, so an arrow key between two letters
    // doesn't break a sequence.
    const char letter = letterOf(keyCode);
    if (!letter)
        return;
    // Every sequence is followed in parallel by its own progress. For AAB, typing A A A B fails:
    // the third A resets the progress to 0, and B doesn't match the first letter.
    for (CheatEntry& cheat : cheats) {
        if (cheat.sequence[cheat.progress] == letter) {
            ++cheat.progress;
            if (cheat.sequence[cheat.progress] == '\0') {
                // Cleared before the call, so the sequence can be typed again. The call-back runs
                // inside the loop over the entries and must not add to them.
                cheat.progress = 0;
                if (cheat.callBack)
                    cheat.callBack(cheat.name);
            }
        } else {
            // The letter that broke the sequence does not start it again.
            cheat.progress = 0;
        }
    }
}

// Sequences must be in capitals to match, since letterOf returns only those. Registering an equal
// one again replaces its name and drops its progress.
void cBrastel2PlayerControlScriptInputComponent::addCheat(const char* sequence, const char* name)
{
    if (!sequence)
        return;
    CheatEntry* entry = nullptr;
    for (CheatEntry& cheat : cheats)
        if (std::strncmp(cheat.sequence, sequence, sizeof(cheat.sequence)) == 0)
            entry = &cheat;
    if (!entry) {
        // The limit keeps the count within the 8 bits that nCheat returns.
        if (!KV_ASSERT_AS(GAME, cheats.size() < MAX_CHEATS, "nCheat < 255"))
            return;
        CheatEntry added{};
        std::strncpy(added.sequence, sequence, MAX_SEQUENCE_LENGTH);
        // strncpy writes no terminator when the text fills all 30 characters, and the matcher
        // relies on one to see the end.
        added.sequence[MAX_SEQUENCE_LENGTH] = '\0';
        cheats.push_back(added);
        // Taken after the insertion, because a growing vector may move its entries.
        entry = &cheats.back();
    }
    entry->progress = 0;
    entry->name = name;
    entry->callBack = cBrastel2::activateInGameCheat;
}
