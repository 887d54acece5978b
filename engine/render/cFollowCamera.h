#pragma once

#include "engine/base/IFollowCamera.h"
#include "engine/render/cCameraBase.h"

// A camera on a leash behind an object: each frame it stands 6 units from the object,
// horizontally, on the side where it stood before, 2 units above it, and looks at it without
// pitch or roll. It also carries the follow-camera tuning interface, of which it keeps only
// the displacement, lag and turn; the racing game's follow camera derives from it.
class alignas(16) cFollowCamera : public cCameraBase, public IFollowCamera {
public:
    cFollowCamera();
    ~cFollowCamera() override;

    // object -> camera (caller's word), camera -> space partition manager.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    float getFov() override { return 0.0f; }

    void setObject(IObject* object) override;
    // Stored normalized.
    void setDisplacement(const glm::vec4& value) override;
    void setReverseDisplacement(const glm::vec4&) override {}
    void setView(const glm::vec4&) override {}
    void setTurn(float value) override { turn = value; }
    // The vertical lag is not used.
    void setLag(float value, float) override { lag = value; }
    // Not supported: reported, nothing stored.
    void setCurvePoint(uint8_t index, float speed, float fov, float blur, float displacement, float height,
                       float idleMovement) override;
    void setNitroCurvePoint(uint8_t, float, float, float, float, float) override {}
    void setReverseSideAmplitude(float) override {}
    void setReverseHeightAmplitude(float) override {}
    void setForwardToReverseTime(float) override {}
    void setReverseToForwardTime(float) override {}
    void setForwardToReverseLag(float) override {}
    void setReverseToForwardLag(float) override {}
    void setNitroFade(float) override {}
    void setReverseTime(float) override {}
    void setShakeFactor(float, float) override {}
    void setCollisionShake(float, float, float, float, float) override {}
    void setIdleMovement(float, float, float) override {}

    IObject* getObject() const { return object; }
    const glm::vec4& getCameraPoint() const { return cameraPoint; }
    void setCameraPoint(const glm::vec4& point) { cameraPoint = point; }
    const glm::vec4& getDisplacement() const { return displacement; }
    float getLag() const { return lag; }
    float getTurn() const { return turn; }

protected:
    // The leash length and the height above the object.
    static constexpr float LEASH = 6.0f;
    static constexpr float HEIGHT = 2.0f;

    IObject* object = nullptr;
    // Written by the object's transform.
    alignas(16) glm::mat4 objectMatrix{0.0f};
    alignas(16) glm::mat4 previousObjectMatrix{0.0f};
    alignas(16) glm::vec4 cameraPoint{0.0f};
    alignas(16) glm::vec4 displacement{0.0f, 0.3f, -1.0f, 0.0f};
    float lag = 2.5f;
    float turn = 3.0f;
    // A tuning value that derived cameras use.
    float stiffness = 7.7f;
};
