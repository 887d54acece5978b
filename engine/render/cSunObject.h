#pragma once

#include "engine/base/ISunObject.h"
#include "engine/base/cDummyObject.h"
#include "engine/base/cNearData.h"

#include <cstdint>

class IMaterial;
class IRenderTarget;
class ITexture;
class cGeometry;

// The sun: a bright additive disc (child 0) and a glow (child 1), two quads whose shaders
// place them independently of the camera. The glow fades with an occlusion query: while a
// query render target is set, the renderer tests one point at the sun's position against that
// target's depth every frame, and the glow's visibility factor rises towards 1 while the point
// is seen and falls towards 0 while it is hidden, over half a second either way.
class cSunObject : public cDummyObject, public ISunObject {
public:
    static constexpr int NUM_CHILDS = 2;
    enum tChild : int { DISC = 0, GLOW = 1 };

    cSunObject();
    // Takes the query point back, then releases what each child draws with.
    ~cSunObject() override;

    // The dummy object's work, then the glow's fade from the query's last answer.
    bool resolve() override;

    // The texture goes to the child's material.
    void addTexture(ITexture* texture, int child);
    // Moves the query to the target (NULL: no query).
    void setQueryRenderTarget(IRenderTarget* target);
    // Turns the disc to face along the direction.
    void setDirection(const glm::vec4& direction) override;
    // Scales the child's quad about its centre.
    void scaleChildGeometry(int child, float factor);
    uint8_t getQueryId() override { return queryId; }

    float getGlowFactor() const { return nearData[GLOW].factor; }
    IObject* getChildObject(int child) const { return children[child]; }
    IMaterial* getChildMaterial(int child) const { return materials[child]; }
    // The sun's world matrix as its transform last wrote it (16 floats, row 3 the position).
    float* getWorldMatrix() { return worldMatrix; }

private:
    IObject* children[NUM_CHILDS] = {};
    cGeometry* geometries[NUM_CHILDS] = {};
    IMaterial* materials[NUM_CHILDS] = {};
    cNearData nearData[NUM_CHILDS];
    // The sun transform's world matrix: row 3 is the sun's position.
    float worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    IRenderTarget* queryRenderTarget = nullptr;
    uint8_t queryId = NO_QUERY;
};
