#pragma once

class IObject;
class IScriptEnvironment;

// What the script configuration sets on a camera attached to a car (class id CAMERA_ATTACHED):
// where it sits, where it looks, how it shakes and how its field of view and motion blur follow
// the speed and the nitro. The camera lives above this layer and implements it.
class IAttachedCamera {
public:
    virtual ~IAttachedCamera() = default;

    // Three floats each.
    virtual void setOffset(const float* offset) = 0;
    virtual void setDirection(const float* direction) = 0;
    // fov in degrees.
    virtual void setCurvePoint(int index, float speed, float fov, float blur) = 0;
    virtual void setNitroCurvePoint(int index, float nitro, float fovFactor, float blurFactor) = 0;
    virtual void setObject(IObject* target) = 0;
    virtual void setShakeFactor(float x, float y) = 0;
    virtual void setFadeShake(float fadeTime, float x, float y, float collisionX, float collisionY) = 0;
    // The camera's own parameter block, whose "fov" the replays record.
    virtual IScriptEnvironment* getEnvironment() = 0;
};
