/*
 * Ties an object to the display it appears in by adding a dependency link from display to object
 * on insertion and taking it out on removal.
 */
#include "engine/base/cDisplayObject.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

cDisplayObject::cDisplayObject()
{
    classId = ClassID::DISPLAY_OBJECT;
    setName("display Object");
}

void cDisplayObject::insert(cDependencyGraph* graph, int word)
{
    if (isInserted())
        return;
    cObject::insert(graph, word);
    IDependencyNode* parent = parentDisplay;
    if (!KV_ASSERT(BASE, parent != NULL))
        return;
    // By now the object itself is inserted; a missing display skips just the link and the
    // display's insertion.
    graph->queueLink(parent, this, word, 0);
    parent->insert(graph, word);
}

void cDisplayObject::remove(cDependencyGraph* graph)
{
    if (!isInserted())
        return;
    cObject::remove(graph);
    IDependencyNode* parent = parentDisplay;
    if (!KV_ASSERT(BASE, parent != NULL))
        return;
    graph->removeLink(parent, this);
}
