#pragma once

#include "engine/render/cFollowCamera.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class IScriptEnvironment;

// The follow camera's parameter block: what the renderer, the replays and the attached cameras
// read by name.
class cCindervaleFollowCameraNativeStruct : public NativeStruct {
public:
    struct tStruct {
        float fov;              // radians; FLT_MAX: not set
        float motionBlurFactor;
        float deltaTime;        // seconds of the last frame
    };
    static constexpr const char* NAME = "cCindervaleFollowCameraNativeStruct";

    cCindervaleFollowCameraNativeStruct();
};

// The racing game's chase camera. The car control script moves it once per physics step with
// the car's pose, nitro, look-behind key and reverse gear: its field of view and motion blur
// come from the speed curve scaled by the nitro curve; it trails the car with lag and a lateral
// swing, swings round to the front when the car drives backwards, keeps out of walls, rises
// over another car below it, shakes on hits and with nitro, and drifts slowly while idle.
// Rotation rows are the car's own axes as the physics gives them (row 0 forward).
class alignas(16) cCindervaleFollowCamera : public cFollowCamera {
public:
    struct tCurvePoint {
        float key;
        float fov;
        float blur;
        float displacement;
        float height;
        float idle;
    };
    static constexpr int MAX_CURVE_POINTS = 255;

    cCindervaleFollowCamera();
    ~cCindervaleFollowCamera() override;

    bool resolve() override;
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    void setFov(float value) override;
    float getFov() override { return usedFov; }
    float getAspectRatio() override { return aspect; }

    void setDisplacement(const glm::vec4& value) override { displacementVector = glm::vec3(value); }
    void setReverseDisplacement(const glm::vec4& value) override { lookBehindDisplacement = glm::vec3(value); }
    void setView(const glm::vec4& value) override { viewPoint = glm::vec3(value); }
    void setLag(float value, float pitchValue) override;
    void setCurvePoint(uint8_t index, float speed, float fov, float blur, float displacement, float height,
                       float idleMovement) override;
    void setNitroCurvePoint(uint8_t index, float nitro, float fov, float blur, float displacement, float height) override;
    void setReverseSideAmplitude(float value) override { reverseSideAmplitude = value; }
    void setReverseHeightAmplitude(float value) override { reverseHeightAmplitude = value; }
    void setForwardToReverseTime(float value) override { forwardToReverseTime = value; }
    void setReverseToForwardTime(float value) override { reverseToForwardTime = value; }
    void setForwardToReverseLag(float value) override { forwardToReverseLag = value; }
    void setReverseToForwardLag(float value) override { reverseToForwardLag = value; }
    void setNitroFade(float value) override { nitroFade = value; }
    void setReverseTime(float value) override { reverseTime = value; }
    void setShakeFactor(float x, float y) override { shakeFactorX = x, shakeFactorY = y; }
    void setCollisionShake(float fadeTime, float x, float y, float frontalX, float frontalY) override;
    void setIdleMovement(float x, float y, float speed) override;

    // Once per physics step: position, rotation rows (9 floats), nitro level 0..1.
    void update(const float* position, const float* rotationRows, float nitro, bool lookBehind, bool reverse);
    // Blends from the frame (4 rows) to where the camera is over one second.
    void startBlend(const float* frame);
    // Unless a frontal shake runs, the collision shake starts again.
    void restartShake();
    bool isFrontalShakeActive() const { return frontalShake && shakeTimer > 0.0f; }
    // No shake for 1.5 s (after the car is put back on the track).
    void suppressShake() { suppressTimer = 1.5f; }
    void setHoldStruct(bool value) { holdStruct = value; }
    IScriptEnvironment* getEnvironment() { return environment; }
    // An AI car's camera; the race's camera keys reach the car through its input component.
    void setAi(uint8_t value) { ai = value; }
    uint8_t isAi() const { return ai; }
    void setInputComponent(IInputComponent* component) { inputComponent = component; }
    IInputComponent* getInputComponent() override { return inputComponent; }

    // The speed or nitro curve at a key (no points: the empty value in every field).
    static tCurvePoint lookUp(const std::vector<tCurvePoint>& curve, float key, float empty);
    float getEndValue() const { return endValue; }
    float getSpeed() const { return previousSpeed; }
    const cCindervaleFollowCameraNativeStruct::tStruct* getStruct() const { return block; }

private:
    static void storePoint(std::vector<tCurvePoint>& curve, uint8_t index, tCurvePoint point);
    // The least height at which a camera at the point stands clear of any other car's body
    // below it (the point's own height when none is there).
    float heightClearOfOtherCars(const glm::vec3& at) const;

    IScriptEnvironment* environment = nullptr;
    cCindervaleFollowCameraNativeStruct::tStruct* block = nullptr;
    IInputComponent* inputComponent = nullptr;
    uint8_t ai = 0;
    float usedFov = 0.0f;
    float aspect = 0.0f;
    glm::vec3 displacementVector{0.0f, 0.3f, -1.0f};
    glm::vec3 lookBehindDisplacement{0.0f};
    glm::vec3 viewPoint{0.0f, 0.3f, -1.0f};
    float pitchLag = 1.0f;
    std::vector<tCurvePoint> speedCurve;
    std::vector<tCurvePoint> nitroCurve;
    float reverseSideAmplitude = 1.0f;
    float reverseHeightAmplitude = 1.0f;
    float forwardToReverseTime = 1.0f;
    float reverseToForwardTime = 1.0f;
    float forwardToReverseLag = 1.0f;
    float reverseToForwardLag = 1.0f;
    float reverseTime = 0.0f;
    float nitroFade = 1.0f;
    float shakeFactorX = 0.0f;
    float shakeFactorY = 0.0f;
    float collisionFadeTime = 0.0f;
    float collisionFactorX = 0.0f;
    float collisionFactorY = 0.0f;
    float frontalFactorX = 0.0f;
    float frontalFactorY = 0.0f;
    float idleAmplitudeX = 0.0f;
    float idleAmplitudeY = 0.0f;
    float idleSpeed = 0.0f;

    // Smoothed nitro scales: fov, blur, displacement, height.
    float nitroScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float endValue = 1.0f;  // +1 behind the car, -1 in front
    float side = 1.0f;
    float pitch = 0.0f;
    int historyCount = 0;
    glm::vec3 carPositions[2]{};
    glm::vec3 lookTargets[2]{};
    glm::vec3 offsets[2]{};
    float previousSpeed = 0.0f;
    float shakeTimer = 0.0f;
    float shakeStrength = 0.0f;
    bool frontalShake = false;
    float suppressTimer = 0.0f;
    float blendDuration = 0.0f;
    float blendElapsed = 0.0f;
    glm::mat4 blendStart{1.0f};
    glm::mat4 blendSnapshot{1.0f};
    glm::vec2 idleStart{0.0f};
    glm::vec2 idleCurrent{0.0f};
    glm::vec2 idleTarget{0.0f};
    uint8_t idleDirection = 255;
    bool holdStruct = false;
};
