#pragma once

#include "engine/game/cKeyFloatInputComponent.h"

class c3rdCamera;

// The character's keys: W runs, S backs off, A and D (which the character does not read), SPACE
// and E kneel; the mouse turns the third-person camera, 0.001 radians per pixel of movement.
class cVoskCharacterControlScriptInputComponent : public cKeyFloatInputComponent {
public:
    static constexpr uint16_t KEY_W = 17;
    static constexpr uint16_t KEY_S = 31;
    static constexpr uint16_t KEY_A = 30;
    static constexpr uint16_t KEY_D = 32;
    static constexpr uint16_t MOUSE_X = 240;
    static constexpr uint16_t MOUSE_Y = 241;
    static constexpr uint16_t KEY_SPACE = 57;
    static constexpr uint16_t KEY_E = 18;
    static constexpr float TURN_PER_PIXEL = 0.001f;

    cVoskCharacterControlScriptInputComponent();

    // The input system is linked before the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Mouse x (binding 4) turns the camera's yaw, mouse y (binding 5) its pitch, by the
    // movement since the last value.
    void setControlValue(uint16_t index, float value) override;

    void setCamera(c3rdCamera* newCamera) { camera = newCamera; }

private:
    c3rdCamera* camera = nullptr;
    float lastX = 0.0f;
    float lastY = 0.0f;
};
