#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class ICamera;
class IRenderComponent;
class ITexture;
class IWindowComponent;
class cObjectPicker;

// A surface the renderer draws into once a frame, with everything that decides what is drawn
// there: the render components listed in it (grouped by render state and material), the camera
// whose matrices it uses, 2-D window components drawn on top and its sub targets (cube faces,
// cascades). The render components it lists block it in the dependency graph; its resolve draws
// the frame. The renderer makes targets by type (IRender::createRenderTarget) and owns their
// device surfaces, kept in the render data.
class IRenderTarget : public IDependencyNode, public IRenderResource {
public:
    // How the sort keys of the blended regions are computed.
    enum tSortMode : int32_t { SORT_BY_DISTANCE = 0, SORT_BY_Z = 1 };

    // One record of a batch of visibility changes.
    struct tRenderComponentVisibility {
        IRenderComponent* component;
        uint8_t visible;
    };

    IRenderTarget() { classId = ClassID::RENDER_TARGET; }

    // Drawn on top of the scene, in the order added.
    virtual void addWindowComponent(IWindowComponent* component) = 0;
    // Makes the component a member and lists it for drawing; a member that was hidden is shown.
    virtual void addRenderComponent(IRenderComponent* component) = 0;
    virtual void removeRenderComponent(IRenderComponent* component) = 0;
    // Lists or unlists a member for drawing (the scene manager's visibility test); distance is
    // the squared distance its material is chosen for.
    virtual void setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance) = 0;
    virtual void setRenderComponentsVisible(const tRenderComponentVisibility* records, uint32_t count) = 0;
    // The view matrix follows the camera's transform from now on.
    virtual void setCamera(ICamera* camera) = 0;
    // The views materials sample: the colour texture, the depth texture and a third one.
    virtual ITexture* getTexture() = 0;
    virtual ITexture* getDepthTexture() = 0;
    virtual ITexture* getAuxiliaryTexture() = 0;
    // The renderer's type number (IRender::tRenderTargetType).
    virtual void setType(int32_t type) = 0;
    virtual int32_t getType() = 0;
    virtual void setSortMode(int32_t mode) = 0;
    // Position in the window, pixels; kept for the renderer.
    virtual void setX(int32_t x) = 0;
    virtual void setY(int32_t y) = 0;
    virtual int32_t getX() = 0;
    virtual int32_t getY() = 0;
    // The texture views follow at the next power of two.
    virtual void setWidth(uint16_t width) = 0;
    virtual void setHeight(uint16_t height) = 0;
    virtual uint16_t getWidth() = 0;
    virtual uint16_t getHeight() = 0;
    // The renderer's id of the target, 1 to 255.
    virtual uint8_t getId() = 0;
    virtual void setId(uint8_t id) = 0;
    // Nonzero: the target draws with the window's depth surface instead of one of its own.
    virtual void setUseDefaultDepthSurface(int32_t on) = 0;
    virtual void addSubRenderTarget(IRenderTarget* target) = 0;
    virtual uint8_t getNumSubRenderTargets() = 0;
    virtual IRenderTarget* getSubRenderTarget(uint8_t index) = 0;
    // Nonzero stops the frame counter; zero starts it at 1.
    virtual void setFrameCounterStopped(uint8_t stop) = 0;
    // What lies under a point of the picture; made on first request. NULL where not drawn.
    virtual cObjectPicker* getObjectPicker() { return nullptr; }
    // Normalised target coordinates (0..1, y up) and depth to world and back; three floats,
    // converted in place.
    virtual void unproject(float* point) = 0;
    virtual void project(float* point) = 0;
    // Drawn in place of the first placeholder texture while this target draws.
    virtual void setSubstituteTexture(ITexture* texture) = 0;
    // With all three set, their depth textures and split matrices feed the shadow constants.
    virtual void setShadowTarget1(IRenderTarget* target) = 0;
    virtual void setShadowTarget2(IRenderTarget* target) = 0;
    virtual void setShadowTarget3(IRenderTarget* target) = 0;
};
