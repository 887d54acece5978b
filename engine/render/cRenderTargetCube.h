#pragma once

#include "engine/render/cRenderTarget.h"

// A cube map target: its six sub targets (type 8) are the faces +x, +y, +z, -x, -y, -z, each
// drawing with its own camera; the cube lists nothing itself and hands every component to the
// faces.
class cRenderTargetCube : public cRenderTarget {
public:
    cRenderTargetCube() = default;

    // The faces draw themselves.
    bool resolve() override;
    void addRenderComponent(IRenderComponent* component) override;
    void removeRenderComponent(IRenderComponent* component) override;
};
