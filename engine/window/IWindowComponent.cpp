#include "engine/window/IWindowComponent.h"

#include "engine/kernel/ILog.h"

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
