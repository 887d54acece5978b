#include "engine/render/cRenderComponent.h"

#include "engine/base/IHistoryComponent.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

cRenderComponent::cRenderComponent()
{
    classId = ClassID::RENDER_COMPONENT;
    setName("Render Component");
}

cRenderComponent::~cRenderComponent()
{
    if (object && object->getTransform())
        object->getTransform()->unRegisterUpdatePointer(worldPosition);
}

void cRenderComponent::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    inserted = 1;
    if (object && graph)
        graph->queueLink(object, this, word, 0);
}

void cRenderComponent::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    if (object && graph)
        graph->removeLink(object, this);
}

bool cRenderComponent::resolve()
{
    valid = 1;
    return true;
}

void cRenderComponent::setObject(IObject* owner)
{
    object = owner;
    if (object && object->getTransform())
        object->getTransform()->registerUpdatePointer(worldPosition, cTransform::UPDATE_WORLD_POSITION_ALIGNED);
}

void cRenderComponent::setHistoryComponent(IComponent* history)
{
    historyComponent = dynamic_cast<IHistoryComponent*>(history);
}

cRenderComponent* cRenderComponent::clone()
{
    IBase* made = gKernel ? gKernel->get(ClassID::RENDER_COMPONENT) : nullptr;
    auto* copy = dynamic_cast<cRenderComponent*>(made);
    if (!copy) {
        releaseObject(made);
        return nullptr;
    }
    copy->setLodData(lodData);
    return copy;
}

void cRenderComponent::setColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}
