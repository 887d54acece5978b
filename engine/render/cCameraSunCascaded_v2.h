#pragma once

#include "engine/base/ILightCamera.h"
#include "engine/render/cCameraBase.h"

class ILightComponent;

// One split of the sun camera. It has no transform; the sun camera writes its matrices. As a
// light camera (mode 1) it answers the identity as view and the whole world-to-light transform
// as projection; as a slice camera (mode 0) the slice of the main camera's view it covers.
class cCameraSunCascadedSplit : public ICamera {
public:
    enum tMode : uint8_t { MODE_SLICE = 0, MODE_LIGHT = 1 };

    cCameraSunCascadedSplit();

    void insert(cDependencyGraph*, int) override { inserted = 1; }
    void remove(cDependencyGraph*) override { inserted = 0; }
    bool resolve() override;
    // Not supported.
    IInputComponent* getInputComponent() override;
    cTransform* getTransform() override;
    void setFov(float value) override;
    float* getViewMatrix() override;
    // The arguments are ignored.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    void setTimer(IDependencyNode*) override {}
    float getFov() override { return 0.0f; }
    float getAspectRatio() override { return 0.0f; }

    void setLightViewMatrix(const glm::mat4& matrix) { lightView = matrix; }
    void setLightProjectionMatrix(const glm::mat4& matrix) { lightProjection = matrix; }
    void setSliceWorldMatrix(const glm::mat4& matrix) { sliceWorld = matrix; }
    // Slice mode: the 70-degree, 1.33 perspective between these distances.
    void setSliceRange(float farDistance, float nearDistance);

    uint8_t getMode() const { return mode; }
    float getNearDistance() const { return nearDistance; }
    float getFarDistance() const { return farDistance; }

private:
    float farDistance = 0.0f;
    float nearDistance = 0.0f;
    uint8_t mode = MODE_LIGHT;
    uint8_t inserted = 0;
    glm::mat4 lightView{1.0f};
    glm::mat4 lightProjection{1.0f};
    glm::mat4 sliceProjection{0.0f};
    glm::mat4 sliceWorld{1.0f};
};

// The cascaded sun camera: once per frame, after its main camera moved, it cuts the main
// camera's view into up to four depth slices (splits) and fits an orthographic light camera
// looking along the sun's direction around each slice, so that the slice fills its shadow map.
// It hands the renderer the projected depth at which each split ends. Its own view and
// projection are copies of the main camera's.
class cCameraSunCascaded_v2 : public cCameraBase, public ILightCamera {
public:
    static constexpr uint8_t MAX_SPLITS = 4;
    static constexpr uint8_t DEFAULT_SPLITS = 3;

    // splits: 1 to 4; a larger count is refused and the default taken.
    explicit cCameraSunCascaded_v2(uint8_t splits = DEFAULT_SPLITS);
    ~cCameraSunCascaded_v2() override;

    // main camera -> sun camera; once.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    float* getViewMatrix() override { return &viewCopy[0][0]; }
    // The copy of the main camera's projection; the arguments are ignored.
    float* getProjectionMatrix(float, float, float, float) override { return &projectionCopy[0][0]; }
    // Not supported.
    void setFov(float value) override;
    float getFov() override { return 0.0f; }

    void setLight(ILightComponent* value) override { light = value; }
    virtual void setMainCamera(ICamera* camera) { mainCamera = camera; }
    void setShadowDistance(float value) override { shadowDistance = value; }
    // The split's light camera (both getters), NULL past the split count.
    virtual ICamera* getCameraSplitForSceneManager(uint8_t split);
    virtual ICamera* getCameraSplitForRender(uint8_t split);
    // Four values.
    virtual const float* getSplitDepths() { return splitDepths; }
    void setShadowSplitDistance(float value) override { shadowSplitDistance = value; }

    uint8_t getNumSplits() const { return nSplit; }
    float getShadowDistance() const { return shadowDistance; }
    float getShadowSplitDistance() const { return shadowSplitDistance; }
    ICamera* getMainCamera() const { return mainCamera; }
    cCameraSunCascadedSplit* getSliceCamera(uint8_t split) const { return split < nSplit ? slices[split] : nullptr; }
    // The sun's travel direction used by the last resolve.
    const glm::vec3& getSunDirection() const { return sunDirection; }

private:
    ICamera* splitCamera(uint8_t split);

    uint8_t nSplit;
    float shadowDistance = 200.0f;
    float shadowSplitDistance = 1.0f;
    float splitDepths[MAX_SPLITS] = {};
    ICamera* mainCamera = nullptr;
    ILightComponent* light = nullptr;
    glm::mat4 viewCopy{1.0f};
    glm::mat4 projectionCopy{0.0f};
    glm::vec3 sunDirection{0.0f};
    cCameraSunCascadedSplit* slices[MAX_SPLITS] = {};
    cCameraSunCascadedSplit* lights[MAX_SPLITS] = {};
};
