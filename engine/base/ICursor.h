#pragma once

#include "engine/base/IScreenObject.h"
#include "engine/kernel/IBase.h"

#include <glm/vec4.hpp>

#include <cstdint>

// The mouse cursor object (class id CURSOR): a textured quad that the perspective moves to the
// mouse and draws over the window's frame while it is visible.
class ICursor : public IBase, public IScreenObject {
public:
    ICursor() { classId = ClassID::CURSOR; }

    virtual void setPosition(const glm::vec4& position) = 0;
    virtual void setScale(float scale) = 0;
    // 1 shown, 0 hidden.
    virtual void setVisible(uint8_t visible) = 0;
    virtual uint8_t isVisible() = 0;
    virtual void setGeometry(IGeometry* geometry) = 0;
    virtual void setMaterial(IMaterial* material) = 0;
};
