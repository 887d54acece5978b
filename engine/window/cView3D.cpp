/*
 * Maps points between pixels and a unit square whose y is flipped, dividing by the view's non-zero
 * size.
 */
#include "engine/window/cView3D.h"

void cView3D::toNormalized(float* point)
{
    const auto h = static_cast<float>(height);
    point[0] = point[0] / static_cast<float>(width);
    point[1] = (h - point[1]) / h;
}

void cView3D::toPixels(float* point)
{
    const auto h = static_cast<float>(height);
    point[0] = point[0] * static_cast<float>(width);
    point[1] = h - point[1] * h;
}
