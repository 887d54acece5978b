#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <glm/glm.hpp>

#include <cstdint>

// A camera as the layers below the renderer see it: the renderer's camera kinds implement it.
// Configuration places the hand-placed kinds through these setters; a kind without the
// operation ignores it.
class ICamera : public IDependencyNode {
public:
    ICamera() { classId = ClassID::CAMERA; }

    // Position (x, y, z, w) of the fixed, free and TV cameras.
    virtual void setPosition(const glm::vec4& position) { (void)position; }
    // The free camera's axes, three rows of four floats.
    virtual void setRotationMatrix(const glm::vec4* rows) { (void)rows; }
    // Whether the free camera follows its input.
    virtual void setInputEnabled(uint8_t enabled) { (void)enabled; }
};
