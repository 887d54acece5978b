/*
 * Shows a textured quad whose placement comes from a transform that has the cursor's own matrix
 * array registered with it, so position and scale changes go to the transform alone.
 */
#include "engine/base/cCursor.h"

#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cKernel.h"

#include <new>

cCursor::cCursor()
{
    transform = kernelNew<cTransform>(ClassID::TRANSFORM);
    if (transform) {
        transform->setPosition(glm::vec4(0.5f, 0.5f, 0.5f, 0.0f));
        transform->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
    }
    auto* quad = new (std::nothrow) cGeometry();
    if (quad) {
        const float corners[4][3] = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}, {40, 40, 0}};
        // Both triangles share the diagonal from (40, 0) to (0, 40): corners 0, 1, 2 and then 2,
        // 1, 3.
        quad->buildTexturedQuad(corners, {0, 1, 2, 2, 1, 3});
    }
    geometry = quad;
    ownsCurrentGeometry = 1;
}

cCursor::~cCursor()
{
    if (IRenderResourceBinder* renderer = getRenderResourceBinder(); renderer && geometry)
        renderer->unBindGeometry(geometry);
    if (ownsCurrentGeometry)
        delete geometry;
    // The registered array is a member of this cursor, so it is withdrawn before its memory goes
    // away.
    if (transform)
        transform->unRegisterUpdatePointer(matrix);
    releaseObject(transform);
}

void cCursor::setPosition(const glm::vec4& position)
{
    if (transform)
        transform->setPosition(position);
}

void cCursor::setScale(float scale)
{
    if (!transform)
        return;
    const glm::vec4 rows[3] = {{scale, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, scale, 0}};
    transform->setRotationMatrix(rows);
}

void cCursor::setGeometry(IGeometry* newGeometry)
{
    // Only the first replacement deletes; afterwards the flag is 0 and handed-in geometries are
    // left alone.
    if (ownsCurrentGeometry) {
        delete geometry;
        ownsCurrentGeometry = 0;
    }
    geometry = newGeometry;
}
