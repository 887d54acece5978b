#pragma once

#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cTimer.h"
#include "engine/render/cHistoryComponent.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cHistoryManager.h"
#include "support/cLocalKernel.h"
#include "support/cRecordingGraph.h"
#include "support/cTestKernelTimer.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

inline constexpr float kPi = 3.14159265f;

// A graph node that stands in for a singleton (input system, space partition manager).
class cTestNode : public IDependencyNode {
public:
    bool resolve() override { return true; }
};

// A class registry with what cameras and history components use: transforms, objects, history
// components, the frame clock, the timer root, the input system and the space partition manager
// as plain nodes, and the history manager.
class cCameraTestKernel : public cLocalKernel {
public:
    cCameraTestKernel()
    {
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        kernel.factory(ClassID::OBJECT) = kernelFactory<cObject>;
        kernel.factory(ClassID::HISTORY_COMPONENT) = kernelFactory<cHistoryComponent>;
        kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        kernel.instance(ClassID::TIMER) = &timerRoot;
        kernel.instance(ClassID::INPUT) = &input;
        kernel.instance(ClassID::SPACE_PARTITION_MANAGER) = &spaceManager;
        kernel.instance(ClassID::HISTORY_MANAGER) = &historyManager;
    }

    cTestKernelTimer timer;
    cTimer timerRoot;
    cTestNode input;
    cTestNode spaceManager;
    cHistoryManager historyManager;
};

// The engine's row matrix at an address as a glm matrix (row k = glm column k).
inline glm::mat4 matrixAt(const float* values)
{
    glm::mat4 m;
    std::memcpy(&m[0][0], values, sizeof(m));
    return m;
}

// A matrix written row by row, as the engine stores it.
inline glm::mat4 rowMatrix(const glm::vec4& r0, const glm::vec4& r1, const glm::vec4& r2, const glm::vec4& r3)
{
    return glm::mat4(r0, r1, r2, r3);
}

// Every element within the tolerance.
inline bool nearMatrix(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::abs(a[i][j] - b[i][j]) <= tolerance))
                return false;
    return true;
}

inline bool nearVector(const glm::vec4& a, const glm::vec4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return false;
    return true;
}

// The matrix row by row, for failure messages.
inline std::string matrixText(const glm::mat4& m)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += "(";
        for (int j = 0; j < 4; ++j)
            text += std::to_string(m[i][j]) + (j < 3 ? ", " : ")");
        text += i < 3 ? " " : "";
    }
    return text;
}
