#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The player's key map: 82 controls from the arrows, W A S D, the mouse, Ctrl (run), Escape,
// Return and the joystick to floats of the player's block, and the letter keys, which carry no
// float and only feed the matcher of the typed cheat sequences. The Ctrl-marked controls fire
// in place of the plain ones while Ctrl is held, so the player can steer while running.
class cBrastel2PlayerControlScriptInputComponent : public IInputComponent {
public:
    using tCheatCallback = void (*)(const char* name);

    struct CheatEntry {
        char sequence[31];    // capital letters, at most 30
        uint8_t progress;     // letters typed so far
        const char* name;     // the caller's text, handed to the call-back
        tCheatCallback callBack;
    };

    static constexpr uint16_t nKeymap = 82;
    static constexpr uint8_t MAX_CHEATS = 255;
    static constexpr size_t MAX_SEQUENCE_LENGTH = 30;
    // Escape, Return and numeric-pad Enter pulse for one frame per press.
    static constexpr uint16_t CONTROL_ESCAPE = 7;
    static constexpr uint16_t CONTROL_RETURN = 56;
    static constexpr uint16_t CONTROL_PAD_ENTER = 57;

    cBrastel2PlayerControlScriptInputComponent();

    void print() override {}
    void echo() override {}
    // The input system blocks the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Answers whether anything came in since the last pass.
    bool resolve() override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return nKeymap; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t index, float value) override { setControlValue(index, value); }

    // Every control of the key code writes into the target (NULL unbinds).
    void bindControl(uint16_t keyCode, float* target);
    // Registers the sequence, or takes over the entry of an equal one; its completion calls the
    // game's in-game cheat call-back with the name (kept as given, not copied).
    void addCheat(const char* sequence, const char* name);
    // The capital letter of a key code, or 0 for a key that is not a letter.
    static char letterOf(uint16_t keyCode);

    uint8_t nCheat() const { return static_cast<uint8_t>(cheats.size()); }
    const CheatEntry& getCheat(uint8_t index) const { return cheats[index]; }
    float* getBoundFloat(uint16_t index) const { return index < nKeymap ? boundFloats[index] : nullptr; }

private:
    void matchCheatKey(uint16_t keyCode);

    std::vector<CheatEntry> cheats;
    uint16_t keyCodes[nKeymap];
    uint8_t controlStates[nKeymap];
    float* boundFloats[nKeymap] = {};
    uint8_t changed = 0;
};
