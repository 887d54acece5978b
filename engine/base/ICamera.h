#pragma once

#include "engine/kernel/IDependencyNode.h"

class IInputComponent;
class cTransform;

// A view of the scene. Every camera kind stands in the dependency graph (it moves once per
// frame, after whatever it follows), owns a transform whose world matrix is its placement, and
// answers the render targets with its world matrix and its projection matrix.
//
// Matrices are 16 floats in rows: rows 0 to 2 are the camera's x, y and z axes, row 3 its
// position; the camera looks along +z with +y up. The view transform is the inverse of the
// world matrix. What a kind adds beyond these operations is reached through its class id
// (IFixedCamera, IFreeCamera, ICameraTV for the layers below the renderer).
class ICamera : public IDependencyNode {
public:
    ICamera() { classId = ClassID::CAMERA; }

    // The camera's key map, or NULL for kinds without input.
    virtual IInputComponent* getInputComponent() = 0;
    virtual cTransform* getTransform() = 0;
    // The camera's world matrix (camera to world), 16 floats.
    virtual float* getViewMatrix() = 0;
    // Rebuilds the projection for these values and answers it (16 floats). A camera with a field
    // of view of its own uses that one. Four FLT_MAX arguments rebuild nothing: that is how the
    // last projection is read.
    virtual float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) = 0;
    // The node that clocks the camera; only kinds that animate use it.
    virtual void setTimer(IDependencyNode* timer) = 0;
    // Vertical field of view in radians; FLT_MAX means the camera has none of its own.
    virtual void setFov(float fov) = 0;
    virtual float getFov() = 0;
    // The aspect ratio last passed to getProjectionMatrix (0 in kinds that keep none).
    virtual float getAspectRatio() = 0;
};
