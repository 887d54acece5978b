#pragma once

#include <glm/glm.hpp>

// What the script configuration sets on a follow camera (class id CAMERA_FOLLOW) of a car: how
// it trails the car. The camera lives above this layer and implements it.
class IFollowCamera {
public:
    virtual ~IFollowCamera() = default;

    virtual void setDisplacement(const glm::vec4& displacement) = 0;
    virtual void setReverseDisplacement(const glm::vec4& displacement) = 0;
    virtual void setView(const glm::vec4& view) = 0;
    virtual void setTurn(float turn) = 0;
    virtual void setLag(float lag, float verticalLag) = 0;
};
