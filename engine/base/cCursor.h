#pragma once

#include "engine/base/ICursor.h"

#include <cstdint>

class cGeometry;
class cTransform;

// The mouse cursor: a 40 x 40 quad in window pixels placed by its own transform. It makes its
// quad itself and deletes it when another geometry takes its place; a geometry handed in stays
// its giver's.
class cCursor : public ICursor {
public:
    cCursor();
    // The renderer drops the current geometry's device objects; an own geometry is deleted.
    ~cCursor() override;

    void setPosition(const glm::vec4& position) override;
    void setScale(float scale) override;
    void setVisible(uint8_t value) override { visible = value; }
    uint8_t isVisible() override { return visible; }
    IGeometry* getGeometry() override { return geometry; }
    IMaterial* getMaterial() override { return material; }
    void setGeometry(IGeometry* newGeometry) override;
    void setMaterial(IMaterial* newMaterial) override { material = newMaterial; }
    float* getMatrix() override { return matrix; }

    cTransform* getTransform() const { return transform; }
    bool ownsGeometry() const { return ownsCurrentGeometry != 0; }

private:
    cTransform* transform = nullptr;
    alignas(16) float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    IGeometry* geometry = nullptr;
    IMaterial* material = nullptr;
    uint8_t visible = 0;
    uint8_t ownsCurrentGeometry = 0;
};
