/*
 * Marks a new component as a button by class and render type.
 */
#include "engine/window/cWindowButton.h"

cWindowButton::cWindowButton()
{
    classId = ClassID::WINDOW_BUTTON;
    renderType = WINDOW_COMPONENT_BUTTON;
}
