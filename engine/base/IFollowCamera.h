#pragma once

#include <glm/glm.hpp>

#include <cstdint>

class IObject;

// What the follow camera (class id CAMERA_FOLLOW) adds to ICamera: the tuning interface of the
// cameras that trail a car. The simple follow camera keeps only the displacement, lag and turn;
// richer follow cameras (the racing game's) override the rest. The follow-camera configuration
// and the script configuration drive it.
class IFollowCamera {
public:
    virtual ~IFollowCamera() = default;

    virtual void setObject(IObject* object) = 0;
    virtual void setDisplacement(const glm::vec4& displacement) = 0;
    virtual void setReverseDisplacement(const glm::vec4& displacement) = 0;
    virtual void setView(const glm::vec4& view) = 0;
    virtual void setTurn(float turn) = 0;
    virtual void setLag(float lag, float verticalLag) = 0;
    virtual void setCurvePoint(uint8_t index, float speed, float fov, float blur, float displacement, float height,
                               float idleMovement) = 0;
    virtual void setNitroCurvePoint(uint8_t index, float nitro, float fov, float blur, float displacement,
                                    float height) = 0;
    virtual void setReverseSideAmplitude(float value) = 0;
    virtual void setReverseHeightAmplitude(float value) = 0;
    virtual void setForwardToReverseTime(float value) = 0;
    virtual void setReverseToForwardTime(float value) = 0;
    virtual void setForwardToReverseLag(float value) = 0;
    virtual void setReverseToForwardLag(float value) = 0;
    virtual void setNitroFade(float value) = 0;
    virtual void setReverseTime(float value) = 0;
    virtual void setShakeFactor(float x, float y) = 0;
    virtual void setCollisionShake(float fadeTime, float x, float y, float frontalX, float frontalY) = 0;
    virtual void setIdleMovement(float x, float y, float speed) = 0;
};
