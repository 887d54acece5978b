#pragma once

#include "engine/kernel/IBase.h"

#include <glm/vec4.hpp>

#include <cstdint>

class IGeometry;
class IMaterial;

// The mouse cursor object (class id CURSOR): a textured quad that the perspective moves to the
// mouse and has the renderer draw over the window's frame while it is visible.
class ICursor : public IBase {
public:
    ICursor() { classId = ClassID::CURSOR; }

    virtual void setPosition(const glm::vec4& position) = 0;
    virtual void setScale(float scale) = 0;
    // 1 shown, 0 hidden.
    virtual void setVisible(uint8_t visible) = 0;
    virtual uint8_t isVisible() = 0;
    virtual IGeometry* getGeometry() = 0;
    virtual IMaterial* getMaterial() = 0;
    virtual void setGeometry(IGeometry* geometry) = 0;
    virtual void setMaterial(IMaterial* material) = 0;
    // Sixteen floats, four rows; the position in window pixels in row 3.
    virtual float* getMatrix() = 0;
};
