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
    // The racing game's follow cameras use the rest; the simple one keeps none of it.
    virtual void setCurvePoint(uint8_t /*index*/, float /*speed*/, float /*fov*/, float /*blur*/,
                               float /*displacement*/, float /*height*/, float /*idleMovement*/) {}
    virtual void setNitroCurvePoint(uint8_t /*index*/, float /*nitro*/, float /*fov*/, float /*blur*/,
                                    float /*displacement*/, float /*height*/) {}
    virtual void setReverseSideAmplitude(float) {}
    virtual void setReverseHeightAmplitude(float) {}
    virtual void setForwardToReverseTime(float) {}
    virtual void setReverseToForwardTime(float) {}
    virtual void setForwardToReverseLag(float) {}
    virtual void setReverseToForwardLag(float) {}
    virtual void setNitroFade(float) {}
    virtual void setReverseTime(float) {}
    virtual void setShakeFactor(float /*x*/, float /*y*/) {}
    virtual void setCollisionShake(float /*fadeTime*/, float /*x*/, float /*y*/, float /*frontalX*/,
                                   float /*frontalY*/) {}
    virtual void setIdleMovement(float /*x*/, float /*y*/, float /*speed*/) {}
};
