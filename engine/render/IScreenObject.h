#pragma once

class IGeometry;
class IMaterial;

// An object the renderer draws straight into the window (the cursor): it supplies a geometry,
// a material and a world matrix in window pixels, x right and y down.
class IScreenObject {
public:
    virtual ~IScreenObject() = default;

    virtual IGeometry* getGeometry() = 0;
    virtual IMaterial* getMaterial() = 0;
    // Sixteen floats, rows first, the position in row 3.
    virtual const float* getWorldMatrix() = 0;
};
