#pragma once

#include "engine/base/cGeometry.h"

// The fallback geometry: a cube from (-1, -1, -1) to (1, 1, 1) with one texture-coordinate set.
// A kernel singleton (ERROR_GEOMETRY) that carries the class id GEOMETRY, so that code treats it
// like any other geometry; it is shared, so owners never delete it.
class cErrorGeometry : public cGeometry {
public:
    cErrorGeometry();

    // Builds the cube unless it is loaded or bound already; once built, it is only marked loaded.
    void preload() override;
    // The cube casts no shadow box: both corners are zero.
    void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                         const glm::mat4& rotation, const glm::vec4& translation, float height) override;

private:
    void buildCube();
};

// Factory of the ERROR_GEOMETRY singleton.
IBase* newErrorGeometry();
