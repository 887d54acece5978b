#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>

// An object's motion-blur history (component slot 8): its world matrix of the previous frame,
// the motion since then and the stencil id under which the renderer blurs it. Made by the
// history manager. Matrices are 16 floats in rows.
class IHistoryComponent : public IComponent {
public:
    IHistoryComponent() { classId = ClassID::HISTORY_COMPONENT; }

    // 0 while the object does not move, else 1 to 29.
    virtual uint8_t getStencilId() = 0;
    // out = third x motion x first; for a static object out = third x second.
    virtual void getMotionBlurMatrix(float* out, const float* first, const float* second, const float* third) = 0;
    // The world matrix of the previous frame.
    virtual void getPreviousMatrix(float* out) = 0;
    virtual void setStatic(bool isStatic) = 0;
    virtual void setStoredMatrix(const float* matrix) = 0;
    virtual void getStoredMatrix(float* out) = 0;
    // Takes the current world matrix as the previous one (the manager does this once a frame).
    virtual void update() = 0;
    // Puts the object back where the previous frame had it.
    virtual void undo() = 0;
};
