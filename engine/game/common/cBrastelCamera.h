#pragma once

#include "engine/base/ICamera.h"

#include <glm/glm.hpp>

#include <cstdint>

class cProjection;

// The castle games' camera: fixed and orthographic, one unit per pixel, centred on a screen of
// the given size, so that the play field and the menus are drawn in screen pixels (x right, y
// up). It takes no input, has no timer and no field of view; its matrices never change after
// construction.
class alignas(16) cBrastelCamera : public ICamera {
public:
    static constexpr float FAR_DISTANCE = 1000.0f;

    cBrastelCamera(uint16_t width, uint16_t height);
    // The transform and the projection go, unless they are kernel singletons.
    ~cBrastelCamera() override;

    void print() override {}
    void echo() override {}
    // The root timer node and the input system block the camera.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return transform; }
    float* getViewMatrix() override { return &viewMatrix[0][0]; }
    // Always the orthographic projection of the construction: the arguments are ignored.
    float* getProjectionMatrix(float, float, float, float) override { return &projectionMatrix[0][0]; }
    // Not supported: reported, nothing changes.
    void setTimer(IDependencyNode* timer) override;
    void setFov(float fov) override;
    float getFov() override { return 0.0f; }
    float getAspectRatio() override { return 0.0f; }

private:
    alignas(16) glm::mat4 viewMatrix{1.0f};
    alignas(16) glm::mat4 projectionMatrix{1.0f};
    cTransform* transform = nullptr;
    cProjection* projection = nullptr;
};
