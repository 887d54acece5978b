#pragma once

#include "engine/kernel/IBase.h"

class IGeometry;
class IMaterial;

// What objects and render targets ask of the LOD data of a drawn surface (the geometry and
// material per squared camera distance and special pass). The instance pool's LOD data
// implements it and adds the rest of its operations.
class ILodData : public IBase {
public:
    // The squared distance beyond which the surface is not drawn.
    virtual float getOffDistance() = 0;
    // The geometry drawn at the distance key (-1 is the base level), or NULL.
    virtual IGeometry* getGeometry(float distanceKey) = 0;
    // The material drawn at the distance key, or NULL.
    virtual IMaterial* getMaterial(float distanceKey) = 0;
};
