/*
 * Each setter tests the flag at the moment of the call and otherwise forwards to cTransform. A
 * value refused during a replay is dropped, so clearing the flag later does not bring it back.
 */
#include "engine/base/cReplayTransform.h"

#include <new>

cReplayTransform::cReplayTransform()
{
    classId = ClassID::TRANSFORM;
}

void cReplayTransform::setPosition(const glm::vec4& position)
{
    if (!replayFlag)
        cTransform::setPosition(position);
}

void cReplayTransform::setRotationMatrix(const glm::vec4* rows)
{
    if (!replayFlag)
        cTransform::setRotationMatrix(rows);
}

void cReplayTransform::setRotation(const glm::vec4& angles)
{
    if (!replayFlag)
        cTransform::setRotation(angles);
}

void cReplayTransform::setRotationQuat(const glm::vec4& quaternion)
{
    if (!replayFlag)
        cTransform::setRotationQuat(quaternion);
}

// Gives NULL when the allocation fails.
IBase* newReplayTransform()
{
    // The class is declared 16-byte aligned, so this new takes the aligned allocation.
    return new (std::nothrow) cReplayTransform();
}
