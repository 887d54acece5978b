/*
 * Holds the default render data and state flag operations, which report a failed assertion when
 * reached, and the copying of a component's rectangle, render type and resource part for the
 * renderer.
 */
#include "engine/window/IWindowComponent.h"

#include "engine/base/IRenderResource.h"
#include "engine/kernel/ILog.h"
#include "engine/render/cWindowComponentReader.h"

void IWindowComponent::setRenderData(void*)
{
    LOG_ASSERT_TEXT(WINDOW, "FAILED");
}

void* IWindowComponent::getRenderData()
{
    LOG_ASSERT_TEXT(WINDOW, "FAILED");
    return nullptr;
}

void IWindowComponent::setStateFlags(uint8_t)
{
    LOG_ASSERT_TEXT(WINDOW, "FAILED");
}

uint8_t IWindowComponent::getStateFlags()
{
    LOG_ASSERT_TEXT(WINDOW, "FAILED");
    return 0;
}

bool readWindowComponent(IWindowComponent* component, tWindowComponentInfo* info)
{
    if (!component || !info)
        return false;
    info->x = component->x;
    info->y = component->y;
    info->width = component->width;
    info->height = component->height;
    info->renderType = component->renderType;
    // Checked at run time: a component without that part gives NULL and the read still succeeds.
    info->resource = dynamic_cast<IRenderResource*>(component);
    return true;
}
