#pragma once

#include "engine/base/IAttachedCamera.h"
#include "engine/render/cCameraBase.h"

#include <vector>

class IObject;
class IScriptEnvironment;

// A camera mounted on an object (a car's bonnet or cockpit) that shakes with speed, nitro and
// collisions and takes its field of view from a speed curve scaled by a nitro curve. It runs
// on the physics clock and publishes its field of view in the "fov" member of a script
// parameter block ("cCindervaleFollowCameraNativeStruct") that the game's scripts read.
class cAttachedCamera : public cCameraBase, public IAttachedCamera {
public:
    // One key of a curve: speed in km/h (or nitro), fov in degrees (or a factor), blur.
    struct tCurvePoint {
        float key;
        float fov;
        float blur;
    };

    cAttachedCamera();
    ~cAttachedCamera() override;

    // camera -> space partition manager (caller's word).
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // False while frozen.
    bool resolve() override;
    bool isValid() override { return true; }
    // The published field of view when there is one, else the argument; both are kept.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    // Writes the published field of view.
    void setFov(float value) override;
    float getFov() override { return usedFov; }
    float getAspectRatio() override { return aspect; }

    virtual void setOffset(float x, float y, float z) { offset = glm::vec3(x, y, z); }
    virtual void setDirection(float x, float y, float z) { direction = glm::vec3(x, y, z); }
    void setOffset(const float* value) override { setOffset(value[0], value[1], value[2]); }
    void setDirection(const float* value) override { setDirection(value[0], value[1], value[2]); }
    // Entry index 0 to 254, the curve growing to index + 1 entries; keys are expected ascending.
    void setCurvePoint(int index, float speed, float fovDegrees, float blur) override;
    void setNitroCurvePoint(int index, float nitro, float fovFactor, float blurFactor) override;
    void setObject(IObject* object) override;
    virtual void setFrozen(uint8_t value) { frozen = value; }
    virtual void setNitro(float value, float smoothingValue);
    void setShakeFactor(float x, float y) override;
    void setFadeShake(float time, float x, float y, float collisionX, float collisionY) override;
    // Starts the fading shake unless a collision shake is running.
    virtual void armShake();
    virtual void setShakePause(float seconds) { pauseTimer = seconds; }
    virtual void setReverse(uint8_t value) { reverse = value; }
    IScriptEnvironment* getEnvironment() override { return environment; }

    // The curve value at a key: the first entry below the first key, the last above the last,
    // linear between; fov is the entry's second value, blur its third.
    static tCurvePoint lookUp(const std::vector<tCurvePoint>& curve, float key);

    float getSpeed() const { return previousSpeed; }
    float getCollisionStrength() const { return collisionStrength; }
    float getShakeTimer() const { return shakeTimer; }
    // NULL without the native struct.
    const float* getPublishedFov() const { return fovMember; }
    const std::vector<tCurvePoint>& getSpeedCurve() const { return speedCurve; }

    static constexpr const char* NATIVE_STRUCT_NAME = "cCindervaleFollowCameraNativeStruct";

private:
    static void storePoint(std::vector<tCurvePoint>& curve, int index, const tCurvePoint& point);

    float usedFov = 0.0f;
    float aspect = 0.0f;
    IObject* target = nullptr;
    // Written by the target's transform.
    glm::mat4 targetMatrix{0.0f};
    glm::vec3 offset{0.0f};
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    uint8_t reverse = 0;
    glm::vec3 previousPosition{0.0f};
    float previousSpeed = 0.0f;
    float nitro = 0.0f;
    float smoothing = 1.0f;
    float smoothedFovFactor = 1.0f;
    float shakeX = 0.0f, shakeY = 0.0f;
    float shakeTimer = 0.0f;
    float fadeTime = 1.0f;
    float fadeShakeX = 0.0f, fadeShakeY = 0.0f;
    float collisionShakeX = 0.0f, collisionShakeY = 0.0f;
    uint8_t collision = 0;
    float collisionStrength = 0.0f;
    float pauseTimer = 0.0f;
    uint8_t frozen = 0;
    std::vector<tCurvePoint> speedCurve;
    std::vector<tCurvePoint> nitroCurve;
    IScriptEnvironment* environment = nullptr;
    // The "fov" member of the environment's struct; NULL when the struct is not registered.
    float* fovMember = nullptr;
};
