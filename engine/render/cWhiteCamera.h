#pragma once

#include "engine/base/ILightCamera.h"
#include "engine/base/IWhiteCamera.h"
#include "engine/render/cCameraBase.h"

#include <vector>

class ILightComponent;

// One cell camera of the white camera: a plain camera whose placement, orthographic projection
// and shadow depth bias the white camera writes. An all-zero projection means "not filled this
// frame".
class cGrayCamera : public cCameraBase {
public:
    cGrayCamera();

    void insert(cDependencyGraph*, int) override {}
    void remove(cDependencyGraph*) override {}
    bool resolve() override;
    // The stored projection; the arguments are ignored.
    float* getProjectionMatrix(float, float, float, float) override { return &projectionMatrix[0][0]; }
    void setFov(float) override {}
    float getFov() override { return 0.0f; }
    virtual float getShadowZBias() { return shadowZBias; }

    void setShadowZBias(float value) { shadowZBias = value; }
    void setProjection(const glm::mat4& matrix) { projectionMatrix = matrix; }
    // The transform takes the position, then the axes.
    void place(const glm::vec3& position, const glm::mat3& rotation);

private:
    float shadowZBias = 0.0f;
};

// Covers the view volume of a main camera, seen along the light, with a grid of small
// orthographic cameras: the volume is cut into depth layers and each layer into a row of
// cells, each cell getting a gray camera whose box just holds it. The white render target
// draws the scene once per gray camera. The white camera itself ends each frame as an
// orthographic light camera around all cells.
class cWhiteCamera : public cCameraBase, public IWhiteCamera, public ILightCamera {
public:
    // Layer k spans layer depths k and k + 1: ten depths bound at most nine layers.
    static constexpr uint8_t MAX_LAYERS = NUM_LAYER_DEPTHS - 1;
    // The gray-camera count is 16 bits wide.
    static constexpr uint32_t MAX_GRAY_CAMERAS = 65535;

    cWhiteCamera();
    ~cWhiteCamera() override;

    // The white camera is resolved by its owner only.
    void insert(cDependencyGraph*, int) override {}
    void remove(cDependencyGraph*) override {}
    // False without a main camera.
    bool resolve() override;
    // Its own projection; the arguments are ignored.
    float* getProjectionMatrix(float, float, float, float) override { return &projectionMatrix[0][0]; }
    float getFov() override { return 0.0f; }

    void setLayerDepth(float value, uint8_t index) override;
    void setDepthLimit(float value) override { depthLimit = value; }
    void setLayerBias(float value, uint8_t index) override;
    virtual void setMainCamera(ICamera* camera) { mainCamera = camera; }
    // x * y * z gray cameras; a grid above MAX_GRAY_CAMERAS is refused.
    void setResolution(uint8_t x, uint8_t y, uint8_t z) override;
    void getResolution(uint8_t& x, uint8_t& y, uint8_t& z) override;
    void setLight(ILightComponent* value) override { light = value; }
    // NULL outside the grid.
    virtual cGrayCamera* getGrayCamera(uint8_t x, uint8_t y, uint8_t z);

    // Every gray camera's projection becomes zero; the cursor goes back to the first.
    void resetGrayCameras();
    // The gray camera at the cursor, which advances; NULL past the last.
    cGrayCamera* nextGrayCamera();

    // A frame's fit around eight points seen along a direction: the frame (columns: its axes)
    // turned about the direction in whole degrees so that the points' box is narrowest, and the
    // box in the frame's coordinates. False when no turn gives a finite box.
    static bool fitFrame(const glm::vec3* corners, const glm::vec3& direction, glm::mat3& frame, glm::vec3& minimum,
                         glm::vec3& maximum);

    float getDepthLimit() const { return depthLimit; }
    float getLayerDepth(uint8_t index) const { return index < NUM_LAYER_DEPTHS ? layerDepths[index] : 0.0f; }
    float getLayerBias(uint8_t index) const { return index < NUM_LAYER_DEPTHS ? layerBiases[index] : 0.0f; }
    uint32_t getNumGrayCameras() const { return static_cast<uint32_t>(grayCameras.size()); }
    // The cells filled by the last resolve.
    uint32_t getNumFilledCells() const { return cursor; }

private:
    // The corners of the main camera's view volume between two normalized depths (corners 2i,
    // 2i + 1 on edge i), and the two axis points.
    void volumeCorners(float a, float b, glm::vec3* corners, glm::vec3* axis) const;
    // The bounds the space partition manager finds for eight world points.
    static void boundsQuery(const glm::vec3* points, glm::vec3& centre, glm::vec3& halfExtents);

    ICamera* mainCamera = nullptr;
    ILightComponent* light = nullptr;
    float depthLimit = 0.99896f;
    float layerDepths[NUM_LAYER_DEPTHS] = {};
    float layerBiases[NUM_LAYER_DEPTHS] = {};
    uint8_t resolution[3] = {};
    std::vector<cGrayCamera*> grayCameras;
    uint32_t cursor = 0;
    int32_t layerStart = -1;
    glm::vec3 unionMinimum{FLT_MAX};
    glm::vec3 unionMaximum{-FLT_MAX};
};
