/*
 * Provides a render component that drops visibility changes while frozen, and lets the kernel's
 * factory build this kind from then on; components made earlier keep their type.
 */
#include "engine/render/cReplayRenderComponent.h"

#include "engine/kernel/cKernel.h"

#include <new>

cReplayRenderComponent::cReplayRenderComponent()
{
    setName("Replay Render Component");
}

void cReplayRenderComponent::setHidden(bool value)
{
    if (!frozen)
        cRenderComponent::setHidden(value);
}

IBase* newReplayRenderComponent()
{
    return new (std::nothrow) cReplayRenderComponent();
}

void useReplayRenderComponents()
{
    if (gKernel)
        gKernel->factory(ClassID::RENDER_COMPONENT) = newReplayRenderComponent;
}
