/*
 * Buffers render components until commitChanges passes them to the real target. Before the commit
 * a removal usually just shortens the buffer; afterwards the buffer is empty, so the same call
 * reaches the real target.
 */
#include "engine/base/cLevelLoaderRenderTarget.h"

#include <algorithm>

cLevelLoaderRenderTarget::cLevelLoaderRenderTarget(IRenderTarget* renderTarget) : renderTarget(renderTarget)
{
    classId = ClassID::RENDER_TARGET;
}

void cLevelLoaderRenderTarget::addRenderComponent(IRenderComponent* component)
{
    records.push_back(component);
}

void cLevelLoaderRenderTarget::removeRenderComponent(IRenderComponent* component)
{
    if (std::find(records.begin(), records.end(), component) == records.end()) {
        if (renderTarget)
            renderTarget->removeRenderComponent(component);
        return;
    }
    // The last record moves into each gap.
    for (size_t i = 0; i < records.size();) {
        // The index stays put after a removal because the entry moved in has not been checked yet.
        // Removing A from A, B, A gives A, B, then B, and only then does the index advance.
        if (records[i] == component) {
            records[i] = records.back();
            records.pop_back();
        } else {
            ++i;
        }
    }
}

void cLevelLoaderRenderTarget::setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance)
{
    if (renderTarget)
        renderTarget->setRenderComponentVisible(component, visible, distance);
}

int32_t cLevelLoaderRenderTarget::getType()
{
    return renderTarget ? renderTarget->getType() : 0;
}

void cLevelLoaderRenderTarget::commitChanges()
{
    if (renderTarget)
        for (IRenderComponent* component : records)
            renderTarget->addRenderComponent(component);
    records.clear();
}
