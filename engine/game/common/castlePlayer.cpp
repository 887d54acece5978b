/*
 * Holds the parts of the player code that need no template: the point buffers for lines and walks,
 * mouse capture, and the script's list of dependents. That list is two parallel arrays, link codes
 * and node pointers, which must stay equal in length and order.
 */
#include "engine/game/common/castlePlayer.h"

#include "engine/kernel/ILog.h"

#include <cstring>
#include <new>

namespace castlePlayer {

void allocatePoints(IScript::tArray& array)
{
    array.elemSize = sizeof(glm::vec4);
    array.nElem = 0;
    array.nAllocatedElem = MAX_LINE_POINTS;
    // The nothrow form gives null instead of throwing, and capacity then drops to 0, so code that
    // respects the capacity writes no points.
    array.data = ::operator new(MAX_LINE_POINTS * sizeof(glm::vec4), std::align_val_t(16), std::nothrow);
    if (array.data)
        std::memset(array.data, 0, MAX_LINE_POINTS * sizeof(glm::vec4));
    else
        array.nAllocatedElem = 0;
}

void freePoints(IScript::tArray& array)
{
    // The aligned delete must match the aligned new in allocatePoints. Resetting the array makes a
    // second call find null.
    if (array.data)
        ::operator delete(array.data, std::align_val_t(16));
    array = {};
}

void requestMouse(bool exclusive)
{
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT)) {
        if (exclusive)
            input->captureMouse();
        else
            input->releaseMouse();
    }
}

IDependencyNode* cPlayerScript::getUserDefinedBlocker(uint32_t index)
{
    KV_ASSERT_AS(GAME, index < blockers.size(), "index < nBlockers");
    return nullptr;
}

IDependencyNode* cPlayerScript::getUserDefinedDependent(uint32_t index)
{
    if (!KV_ASSERT_AS(GAME, index < dependents.size(), "index < nDependents"))
        return nullptr;
    return dependentNodes[index];
}

void cPlayerScript::addUserDefinedDependent(IDependencyNode* node)
{
    dependents.push_back(LINK_USER_DEFINED);
    dependentNodes.push_back(node);
}

void cPlayerScript::removeUserDefinedDependent(IDependencyNode* node)
{
    for (size_t i = 0; i < dependents.size(); ++i) {
        if (dependents[i] != LINK_USER_DEFINED && dependentNodes[i] != node)
            continue;
        dependents[i] = dependents.back();
        dependentNodes[i] = dependentNodes.back();
        dependents.pop_back();
        dependentNodes.pop_back();
        return;
    }
}

} // namespace castlePlayer
