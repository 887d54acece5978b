#pragma once

#include "engine/kernel/IInputListener.h"
#include "engine/window/IView.h"
#include "engine/window/IWindowComponent.h"

#include <cstdint>

// What the three views share: a window component whose input listener does nothing, the view
// part the registry sees, and three pointers the view does not own: the script component that
// receives the mouse events of its rectangle, the render target it is drawn into and the
// perspective that placed it.
class cView : public IWindowComponent, public IInputListener, public IView {
public:
    void setRenderTarget(IRenderTarget* target) override { renderTarget = target; }
    void setPerspective(IPerspective* newPerspective) override { perspective = newPerspective; }
    IRenderTarget* getRenderTarget() override { return renderTarget; }
    IPerspective* getPerspective() override { return perspective; }
    void setScriptComponent(IScriptComponent* component) override { scriptComponent = component; }
    IScriptComponent* getScriptComponent() override { return scriptComponent; }

    void handleCharacter(uint16_t, uint8_t) override {}
    void handleMouseevent(int16_t, int16_t, uint8_t, int, int) override {}

protected:
    // (x / width, y / height) and back: y grows downwards.
    void toNormalizedTopDown(float* point);
    void toPixelsTopDown(float* point);

    IScriptComponent* scriptComponent = nullptr;
    IRenderTarget* renderTarget = nullptr;
    IPerspective* perspective = nullptr;
};
