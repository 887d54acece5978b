#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// What the level and environment configuration ask of the sun object beyond its being a scene
// object: to turn its disc along the sun's direction, and its occlusion query. The sun object
// lives above this layer and implements it.
class ISunObject {
public:
    static constexpr uint8_t NO_QUERY = 255;

    virtual ~ISunObject() = default;

    virtual void setDirection(const glm::vec4& direction) = 0;
    // The renderer's query id of the sun's position, or NO_QUERY.
    virtual uint8_t getQueryId() = 0;
};
