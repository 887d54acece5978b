#pragma once

#include "engine/game/cKeyFloatInputComponent.h"

#include <cstdint>
#include <vector>

// The key map of one racing car: 19 keys whose floats are members of the car's block, bound by
// the car control script. Reset (4), change camera (6) and the AI toggle (8) are one-step pulses;
// the other keys read 1.0 while held. Joystick axes drive the pedals and the steering; the
// profile's control keys replace the codes without moving the bindings.
class cCindervaleCarControlScriptInputComponent : public cKeyFloatInputComponent {
public:
    enum tKeyIndex : uint16_t {
        KEY_ACCELERATE = 0,
        KEY_BRAKE = 1,
        KEY_LEFT = 2,
        KEY_RIGHT = 3,
        KEY_RESET = 4,
        KEY_NITRO = 5,
        KEY_CHANGE_CAMERA = 6,
        KEY_HANDBRAKE = 7,
        KEY_AI_CONTROL = 8,
        JOY_ACCELERATE = 9,
        JOY_STEERING = 10,
        KEY_SPEED_MATCH = 11,
        JOY_BRAKE = 12,
        KEY_HORN = 13,
        PAD_ACCELERATE = 14,
        PAD_BRAKE = 15,
        PAD_STEERING = 16,
        PAD_NITRO = 17,
        KEY_LOOK_BEHIND = 18,
        NUM_KEYS = 19,
    };
    // The profile's control keys: accelerate, brake, handbrake, left, right, nitro, look behind,
    // change camera, reset, speed match.
    static constexpr uint8_t NUM_CONTROL_KEYS = 10;
    static const uint16_t DEFAULT_KEYMAP[NUM_KEYS];

    cCindervaleCarControlScriptInputComponent();

    // The input system is linked before the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    // x in 0..1.
    void handleAxisEvent(uint16_t index, float value) override;
    // keyId is the profile's control key; a joystick axis (300..307) only moves the pedals and
    // the steering.
    void setKeymapCode(uint16_t code, uint8_t keyId);
    void setControlState(uint16_t index, uint8_t state);
};

// Joins the two local players' key maps into one for split-screen races: the first player's
// keys, then the second's, each event routed back to the component that owns the key. Does not
// own the two components.
class cCindervaleSplitScreenCarControlScriptInputComponent : public IInputComponent {
public:
    cCindervaleSplitScreenCarControlScriptInputComponent();

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return nKeymap; }
    // The three report an index past the keys ("index < nKeymap") and answer 0.
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    uint8_t getControllerID(uint16_t index);
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t, float) override {}
    void handleAxisEvent(uint16_t index, float value) override;
    void join(IInputComponent* second, IInputComponent* first);

private:
    // The component and its own index for a joined key; NULL past the keys.
    IInputComponent* route(uint16_t& index);

    IInputComponent* first = nullptr;
    IInputComponent* second = nullptr;
    std::vector<uint16_t> keymap;
    std::vector<uint8_t> controlState;
    std::vector<uint8_t> controllerId;
    uint16_t nFirstKeys = 0;
    uint16_t nSecondKeys = 0;
    uint16_t nKeymap = 0;
};
