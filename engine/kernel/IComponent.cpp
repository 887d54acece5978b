/*
 * Replaces the node id set by the base constructor with the component's own.
 */
#include "engine/kernel/IComponent.h"

IComponent::IComponent()
{
    classId = ClassID::COMPONENT;
}
