/*
 * Keeps the per-frame table of motion matrices that stencil ids index, and the list of components
 * that use it. Resolve empties the table and has the components store their current matrices;
 * generateStencilID then fills it as the components resolve. Running these the other way round
 * within a frame would make stored and current matrices equal, and the motion would be lost. The
 * two vectors stay parallel, so each insertion or removal must touch both.
 */
#include "engine/render/cHistoryManager.h"

#include "engine/base/IHistoryComponent.h"
#include "engine/base/cReplaySystem.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cmath>

namespace {

bool replayPaused()
{
    auto* replay = gKernel ? dynamic_cast<cReplaySystem*>(gKernel->instance(ClassID::REPLAY_SYSTEM)) : nullptr;
    return replay && replay->isPaused();
}

bool closeMatrices(const glm::mat4& a, const glm::mat4& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= 0.01f))
                return false;
    return true;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

bool cHistoryManager::resolve()
{
    if (!paused && !replayPaused()) {
        // Slot 0 is left out of the table, since id 0 stands for no blur. Old matrices stay in the
        // array, but the count hides them.
        matrixCount = 1;
        for (IHistoryComponent* component : components)
            component->update();
    }
    valid = 1;
    return true;
}

IHistoryComponent* cHistoryManager::addHistoryComponent()
{
    auto* component = gKernel ? dynamic_cast<IHistoryComponent*>(gKernel->get(ClassID::HISTORY_COMPONENT)) : nullptr;
    if (!component)
        return nullptr;
    components.push_back(component);
    stencilIds.push_back(NO_STENCIL_ID);
    return component;
}

size_t cHistoryManager::find(IHistoryComponent* component) const
{
    return static_cast<size_t>(std::find(components.begin(), components.end(), component) - components.begin());
}

void cHistoryManager::removeHistoryComponent(IHistoryComponent* component)
{
    const size_t i = find(component);
    // Not an error: a component's destructor calls this whether or not the manager lists it.
    if (i == components.size())
        return;
    components.erase(components.begin() + static_cast<std::ptrdiff_t>(i));
    stencilIds.erase(stencilIds.begin() + static_cast<std::ptrdiff_t>(i));
}

void cHistoryManager::setStencilId(IHistoryComponent* component, uint8_t id)
{
    const size_t componentId = find(component);
    const size_t nHistoryComponent = components.size();
    if (!KV_ASSERT(RENDER, componentId < nHistoryComponent))
        return;
    // Taken out first, then put back before the first id that is not smaller: 3 set among 2 and 5
    // gives 2, 3, 5. The sorted order is what lets generateStencilID find the highest fixed id.
    components.erase(components.begin() + static_cast<std::ptrdiff_t>(componentId));
    stencilIds.erase(stencilIds.begin() + static_cast<std::ptrdiff_t>(componentId));
    const size_t position =
        static_cast<size_t>(std::find_if(stencilIds.begin(), stencilIds.end(), [id](uint8_t held) { return held >= id; }) -
                            stencilIds.begin());
    components.insert(components.begin() + static_cast<std::ptrdiff_t>(position), component);
    stencilIds.insert(stencilIds.begin() + static_cast<std::ptrdiff_t>(position), id);
}

uint8_t cHistoryManager::generateStencilID(IHistoryComponent* component)
{
    if (paused)
        return component->getStencilId();
    const size_t componentId = find(component);
    const size_t nHistoryComponent = components.size();
    // A component the manager does not know has no slot: no blur for it.
    if (!KV_ASSERT(RENDER, componentId < nHistoryComponent))
        return 0;

    float values[16];
    // With identities for all three arguments the result is the bare motion matrix, or the
    // identity for a static component.
    component->getMotionBlurMatrix(values, kIdentity, kIdentity, kIdentity);
    glm::mat4 motion;
    std::copy(values, values + 16, &motion[0][0]);

    int id = stencilIds[componentId];
    if (id == NO_STENCIL_ID) {
        // Shared ids start above the fixed ones, which lead the list.
        int start = 1;
        // With fixed ids 1, 2 and 4 the shared ones start at 5. Slots below that are not searched,
        // as a fixed id can raise matrixCount past slots not written this frame.
        for (size_t i = 0; i < stencilIds.size() && stencilIds[i] != NO_STENCIL_ID; ++i)
            start = stencilIds[i] + 1;
        for (int j = start; j < matrixCount; ++j)
            if (closeMatrices(motion, motionBlurMatrices[j]))
                return static_cast<uint8_t>(j);
        id = std::max<int>(start, matrixCount);
    }
    // Guards the array against both a full table and a fixed id that is too large.
    if (id >= MAX_MOTION_BLUR_MATRICES)
        return 0;
    motionBlurMatrices[id] = motion;
    if (id >= matrixCount)
        matrixCount = static_cast<uint8_t>(id + 1);
    return static_cast<uint8_t>(id);
}

void cHistoryManager::undoAll()
{
    for (IHistoryComponent* component : components)
        component->undo();
}
