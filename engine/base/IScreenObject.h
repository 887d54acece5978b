#pragma once

class IGeometry;
class IMaterial;

// An object drawn in window pixels over a window's frame (the mouse cursor): what the
// renderer's drawScreenObject takes from it.
class IScreenObject {
public:
    virtual ~IScreenObject() = default;
    virtual IGeometry* getGeometry() = 0;
    virtual IMaterial* getMaterial() = 0;
    // Sixteen floats, four rows; the position in window pixels in row 3.
    virtual float* getMatrix() = 0;
};
