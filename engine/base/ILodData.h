#pragma once

#include "engine/kernel/IBase.h"

class IGeometry;
class IMaterial;

// What objects and render targets ask of the LOD data of a drawn surface (the geometry and
// material per squared camera distance and special pass). cLodData implements it and adds
// the operations that build the levels.
class ILodData : public IBase {
public:
    // Distance keys below 0: the base level and the special passes the render targets ask for.
    static constexpr float BASE_LEVEL = -1.0f;
    static constexpr float GLOW_LEVEL = -2.0f;
    static constexpr float SHADOW_LEVEL = -3.0f;
    static constexpr float REFLECTION_LEVEL = -5.0f;
    static constexpr float DEPTH_LEVEL = -7.0f;
    static constexpr float DEPTH_STENCIL_LEVEL = -8.0f;

    // The squared distance beyond which the surface is not drawn.
    virtual float getOffDistance() = 0;
    // The geometry drawn at the distance key (-1 is the base level), or NULL.
    virtual IGeometry* getGeometry(float distanceKey) = 0;
    // The material drawn at the distance key, or NULL.
    virtual IMaterial* getMaterial(float distanceKey) = 0;
};
