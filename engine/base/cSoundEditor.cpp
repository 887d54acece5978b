/*
 * Keeps a list of dependent nodes linked behind this one in the dependency graph and runs a timer
 * up to 1. insert and remove walk the same list, while resolve advances the timer.
 */
#include "engine/base/cSoundEditor.h"

#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>

const float cSoundEditor::PALETTE[NUM_COLORS][4] = {
    {1, 1, 1, 1},   {1, 0, 1, 1},    {1, 1, 0, 1},   {1, 0, 0, 1},   {0, 0, 1, 1},
    {0.5f, 0, 1, 1}, {0, 0.5f, 1, 1}, {1, 0, 0.5f, 1}, {1, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1},
};

cSoundEditor::cSoundEditor()
{
    classId = ClassID::SOUND_EDITOR;
}

void cSoundEditor::insert(cDependencyGraph* graph, int word)
{
    if (!graph)
        return;
    for (IDependencyNode* node : dependents)
        graph->queueLink(this, node, word, 0);
}

void cSoundEditor::remove(cDependencyGraph* graph)
{
    if (!graph)
        return;
    for (IDependencyNode* node : dependents)
        graph->removeLink(this, node);
}

bool cSoundEditor::resolve()
{
    // Without a kernel timer the value stands still; otherwise it stops at the end, so 0.98 plus a
    // delta of 0.05 gives 1.
    if (auto* clock = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer = std::min(timer + clock->getDeltaSeconds(), 1.0f);
    valid = 1;
    return true;
}

uint16_t cSoundEditor::getKeymapCode(uint16_t)
{
    return 0;
}

uint8_t cSoundEditor::getControlState(uint16_t)
{
    return 0;
}

// The 255th entry is the last one kept, because getNEntry would report 256 as 0.
void cSoundEditor::addEntry(void* entry)
{
    // The count is eight bits.
    if (KV_ASSERT(BASE, entries.size() < 255))
        entries.push_back(entry);
}
