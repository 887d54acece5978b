/*
 * Passes component additions and removals on to the faces attached at the time of the call and
 * keeps no list itself, so its own resolve just marks it valid.
 */
#include "engine/render/cRenderTargetCube.h"

#include "engine/kernel/ILog.h"

bool cRenderTargetCube::resolve()
{
    valid = 1;
    return true;
}

void cRenderTargetCube::addRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    for (IRenderTarget* face : subRenderTargets)
        face->addRenderComponent(component);
}

void cRenderTargetCube::removeRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    for (IRenderTarget* face : subRenderTargets)
        face->removeRenderComponent(component);
}
