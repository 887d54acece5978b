#pragma once

#include <glm/glm.hpp>

class IObject;

// What the TV camera (class id CAMERA_TV) adds to ICamera: a camera that stands still and keeps
// an object in view, or flies when switched to free mode.
class ICameraTV {
public:
    virtual ~ICameraTV() = default;

    // The object to watch; the camera reads its world matrix from the object's transform.
    virtual void setObject(IObject* target) = 0;
    // Where the camera stands; used from the next resolve on.
    virtual void setPosition(const glm::vec4& position) = 0;
    virtual glm::vec4 getPosition() = 0;
};
