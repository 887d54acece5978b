#pragma once

#include "engine/sound/ISound.h"
#include "engine/base/menu/cMenu.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

// The kernel's singletons the games reach all the time, one definition for every game file.
inline cDependencyGraph* dependencyGraph()
{
    return kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
}

inline ISound* soundSystem()
{
    return kernelSingleton<ISound>(ClassID::SOUND);
}

inline IInput* inputSystem()
{
    return kernelSingleton<IInput>(ClassID::INPUT);
}

inline cMenu* menuSystem()
{
    return kernelSingleton<cMenu>(ClassID::MENU);
}

inline IDependencyNode* rootTimer()
{
    return kernelSingleton<IDependencyNode>(ClassID::TIMER);
}
