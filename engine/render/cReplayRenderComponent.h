#pragma once

#include "engine/kernel/IBase.h"
#include "engine/render/cRenderComponent.h"

// The render component of games that record replays. While the replay system plays a replay
// back it freezes the component between the frames it applies, so that hide calls from game
// code do not undo what the replay shows.
class alignas(16) cReplayRenderComponent : public cRenderComponent {
public:
    cReplayRenderComponent();

    // Ignored while frozen.
    void setHidden(bool value) override;
    void setFrozen(bool value) override { frozen = value ? 1 : 0; }
    bool isFrozen() const { return frozen != 0; }

private:
    uint8_t frozen = 0;
};

// Factory of the replay variant of RENDER_COMPONENT.
IBase* newReplayRenderComponent();
// From the call on, the registry's RENDER_COMPONENT factory makes replay render components.
void useReplayRenderComponents();
