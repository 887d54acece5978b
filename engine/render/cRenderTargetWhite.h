#pragma once

#include "engine/render/cRenderTarget.h"

class cWhiteCamera;

// The gray buffer (type 13): the white target's sub target that each gray camera draws into;
// it does not draw on its own.
class cRenderTargetGrayBuffer : public cRenderTarget {
public:
    cRenderTargetGrayBuffer() = default;

    bool resolve() override;
};

// The white target (type 14): for every filled cell of its white camera it draws the scene
// into its gray buffer with the cell's gray camera, then draws its own components with that
// cell's shadow depth bias and matrices, accumulating the cells.
class cRenderTargetWhite : public cRenderTarget {
public:
    cRenderTargetWhite() = default;

    bool resolve() override;
    // Also in the gray buffer.
    void addRenderComponent(IRenderComponent* component) override;
    void removeRenderComponent(IRenderComponent* component) override;
    void setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance) override;
    // A white camera is also kept as the white camera.
    void setCamera(ICamera* camera) override;
    // One gray buffer only; a second is refused.
    void addSubRenderTarget(IRenderTarget* target) override;

    cWhiteCamera* getWhiteCamera() const { return whiteCamera; }
    cRenderTarget* getGrayBuffer() const { return grayBuffer; }

private:
    cWhiteCamera* whiteCamera = nullptr;
    cRenderTarget* grayBuffer = nullptr;
};
