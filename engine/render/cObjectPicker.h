#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <vector>

class ICamera;
class IObject;
class IRenderComponent;
class IRenderTarget;

// Answers which objects lie under a point of a render target's picture, nearest first, and
// where a screen point lies at the depth of a world point (dragging in the view plane). The
// render target makes it on first request and keeps its component list in step with its own.
//
// The hit test is the one the editor was made with: the point on the near plane under the
// screen point against each component's box, scaled by the world matrix's axis lengths and
// moved by its translation, in x and y only.
class cObjectPicker : public IBase {
public:
    cObjectPicker();

    void print() override {}
    void echo() override {}
    // screenPoint: x and y from 0 to 1 (y up), clamped; `unused` is not read. Fills objects
    // with up to nMaxNumObjects hits, nearest first, and answers their number.
    virtual uint16_t select(const float* screenPoint, const float* unused, IObject** objects, uint16_t nMaxNumObjects);
    // The world position under the screen point at the view depth of the world point.
    virtual void getWorldPositionAtDepth(const float* worldPoint, const float* screenPoint, float* out);

    // Appended unless listed already.
    void addRenderComponent(IRenderComponent* component);
    // The later components move down.
    void removeRenderComponent(IRenderComponent* component);
    void setCamera(ICamera* newCamera) { camera = newCamera; }
    void setRenderTarget(IRenderTarget* target) { renderTarget = target; }
    uint16_t getNumRenderComponents() const { return static_cast<uint16_t>(renderComponents.size()); }

private:
    ICamera* camera = nullptr;
    IRenderTarget* renderTarget = nullptr;
    std::vector<IRenderComponent*> renderComponents;
};
