#pragma once

#include "engine/base/cTransform.h"

// The transform that a replay can drive: while its replay flag is set, the four setters do
// nothing, so game code cannot move an object that a replay is showing. The replay system
// clears the flag around its own writes. Everything else is the standard transform.
class alignas(16) cReplayTransform : public cTransform {
public:
    cReplayTransform();

    void setPosition(const glm::vec4& position) override;
    void setRotationMatrix(const glm::vec4* rows) override;
    void setRotation(const glm::vec4& angles) override;
    void setRotationQuat(const glm::vec4& quaternion) override;

    void setReplay(bool replay) { replayFlag = replay; }
    bool isReplay() const { return replayFlag; }

private:
    bool replayFlag = false;
};

// Factory of TRANSFORM while replays are in use; the object is 16-byte aligned.
IBase* newReplayTransform();
