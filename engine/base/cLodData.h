#pragma once

#include "engine/base/ILodData.h"

#include <cstdint>
#include <vector>

// The levels of one drawn surface: a geometry and a material per distance key. A positive key
// is a camera distance, kept and compared squared; -1 is the base level; keys below -1 are the
// special passes (-2 glow, -3 shadow, -5 reflection, -7 depth, -8 depth stencil). Every LOD
// data registers with the LOD data container while it lives, through which the options scale
// all distances at once and the renderer binds and unbinds what they draw with.
class cLodData : public ILodData {
public:
    static constexpr int MAX_LOD_LEVELS = 255;

    cLodData();
    // Leaves the container. Geometries and materials belong to whoever added them.
    ~cLodData() override;

    // A positive distance is squared. A level with that key keeps its place and takes the new
    // geometry and material (the replaced material goes back to the material manager);
    // otherwise the level is appended.
    virtual void addLodLevel(float distance, IGeometry* geometry, IMaterial* material);
    // The last level moves into the removed one's place.
    virtual void removeLodLevel(float distance);
    // Stores the square.
    virtual void setOffDistance(float distance);
    // The off modifier times the squared off distance.
    float getOffDistance() override;
    // The level of the last key equal to the distance or, for keys of -1 and above, reached by
    // it (distance >= LOD modifier x key): with the levels in increasing distance the farthest
    // one reached wins. NULL when there is none.
    IGeometry* getGeometry(float distanceKey) override;
    // An exact key first, then the rule of getGeometry.
    IMaterial* getMaterial(float distanceKey) override;

    IMaterial* getMaterialByIndex(uint8_t lodLevelIdx);
    IGeometry* getGeometryByIndex(uint8_t lodLevelIdx);
    // The material of the level with exactly this key (a distance is squared first), or NULL.
    IMaterial* getLevelMaterial(float distance) const;
    // The stored key of a level (squared for distances).
    float getDistanceKey(uint8_t lodLevelIdx);
    uint8_t getNLodLevel() const { return static_cast<uint8_t>(levels.size()); }
    // Loads into memory what is neither loaded nor bound, so that binding can follow.
    void preload();
    // The renderer drops the device objects of every bound geometry and of every material.
    void unbind();
    // Whether any level draws with the material.
    bool usesMaterial(IMaterial* material) const;
    void setModifiers(float offModifier, float lodModifier);
    float getLodModifier() const { return lodModifier; }
    float getOffModifier() const { return offModifier; }

private:
    struct tLodLevel {
        float key;
        IGeometry* geometry;
        IMaterial* material;
    };

    // The key as stored: distances squared.
    static float storedKey(float distance) { return distance > 0.0f ? distance * distance : distance; }
    // The index chosen for the distance by the reach rule, or -1.
    int findReached(float distanceKey) const;

    std::vector<tLodLevel> levels;
    float offDistance;
    float offModifier = 1.0f;
    float lodModifier = 1.0f;
};

// Gives a material back to the material manager unless it is the shared error material.
void releaseLodMaterial(IMaterial* material);

// For LOD data a primitive built for itself: gives back its base level's geometry (unbound from
// the renderer first) and material, then the LOD data. Does nothing for NULL.
void releaseBuiltLodData(cLodData* lodData);
