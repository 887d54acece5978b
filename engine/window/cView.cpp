/*
 * Scales a point in place by the view's size: 50 pixels across a width of 200 become 0.25.
 */
#include "engine/window/cView.h"

void cView::toNormalizedTopDown(float* point)
{
    point[0] = point[0] / static_cast<float>(width);
    point[1] = point[1] / static_cast<float>(height);
}

void cView::toPixelsTopDown(float* point)
{
    point[0] = point[0] * static_cast<float>(width);
    point[1] = point[1] * static_cast<float>(height);
}
