/*
 * Holds the graph linking and collision word storage shared by the body kinds.
 */
#include "physics/physicsBody.h"

#include "engine/base/IObject.h"
#include "engine/kernel/cDependencyGraph.h"
#include "physics/cPhysics.h"

void linkBody(cDependencyGraph* graph, cPhysics* physics, IDependencyNode* body, IObject* object)
{
    if (!graph || !physics)
        return;
    graph->queueLink(physics, body, 1, 0);
    if (object)
        graph->queueLink(body, object, 1, 0);
}

void unlinkBody(cDependencyGraph* graph, cPhysics* physics, IDependencyNode* body, IObject* object)
{
    if (!graph || !physics)
        return;
    // Mirrors linkBody, so it needs the same physics and object that were linked.
    graph->removeLink(physics, body);
    if (object)
        graph->removeLink(body, object);
}

void storeCollisionWords(uint32_t* words, uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3)
{
    words[0] = mask;
    // All bits set means "leave as it is": further words (-1, 7, -1) change only words[2].
    const uint32_t further[3] = {word1, word2, word3};
    for (int i = 0; i < 3; ++i)
        if (further[i] != 0xFFFFFFFFu)
            words[i + 1] = further[i];
}
