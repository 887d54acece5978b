/*
 * Sets the class id that concrete key maps start with.
 */
#include "engine/kernel/IInputComponent.h"

IInputComponent::IInputComponent()
{
    classId = ClassID::INPUT_COMPONENT;
}
