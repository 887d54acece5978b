#pragma once

#include "engine/render/cFollowCamera.h"

#include <glm/glm.hpp>

#include <vector>

// The minimap's camera: a reduced follow camera that hovers over its object at the displacement
// taken in the object's frame, scaled by a curve of the object's speed (km/h), and looks at it.
// Of the follow camera's tuning only the displacement and the curve's speed and displacement
// scale are kept. The speed comes from the object's move over one physics step (0.02 s when the
// physics gives none).
class alignas(16) cCindervaleMiniMapCamera : public cFollowCamera {
public:
    struct tCurvePoint {
        float speed;
        float scale;
    };

    cCindervaleMiniMapCamera();

    // frame timer -> camera.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setFov(float value) override { fov = value; }
    float getFov() override { return 0.0f; }
    float getAspectRatio() override { return 0.0f; }

    void setObject(IObject* object) override;
    void setDisplacement(const glm::vec4& value) override { minimapDisplacement = glm::vec3(value); }
    void setTurn(float) override {}
    void setLag(float, float) override {}
    // Keeps the speed and the displacement scale (0 is kept as 0.0001).
    void setCurvePoint(uint8_t index, float speed, float fov, float blur, float displacement, float height,
                       float idleMovement) override;
    void setFreeze(bool value) { freeze = value; }

    // The displacement scale at a speed in km/h.
    float curveScale(float speed) const;

private:
    alignas(16) glm::vec3 previousPosition{0.0f};
    glm::vec3 minimapDisplacement{0.0f, 1.0f, 1.0f};
    std::vector<tCurvePoint> curve;
    bool freeze = false;
};
