#include "engine/base/cProjection.h"

#include "engine/kernel/ILog.h"

#include <cmath>
#include <cstring>

cProjection::cProjection()
{
    classId = ClassID::PROJECTION;
}

void cProjection::setOrthographic(float width, float height, float farDistance)
{
    p1 = width;
    p2 = height;
    p3 = farDistance;
    mode = ORTHOGRAPHIC;
    writeTargets();
}

void cProjection::setPerspective(float fov, float farDistance, float nearDistance)
{
    p1 = fov;
    p2 = farDistance;
    p3 = nearDistance;
    mode = PERSPECTIVE;
    writeTargets();
}

void cProjection::registerUpdatePointer(uint32_t type, float* target, float aspect)
{
    targets.push_back({type, aspect, target});
}

void cProjection::unregisterUpdatePointer(float* target)
{
    size_t i = 0;
    const size_t nUpdatePointers = targets.size();
    while (i != nUpdatePointers && targets[i].target != target)
        ++i;
    if (!KV_ASSERT(BASE, i != nUpdatePointers))
        return;
    targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
}

// Element (r, c) is row r, column c: glm's m[r][c] under the row convention.
glm::mat4 cProjection::perspectiveMatrix(float fov, float farDistance, float nearDistance, float aspect)
{
    const long double f = farDistance;
    const long double n = nearDistance;
    const long double t = 1.0L / std::tan(static_cast<long double>(fov) / 2.0L);
    glm::mat4 m(0.0f);
    m[0][0] = static_cast<float>(t / aspect);
    m[1][1] = static_cast<float>(t);
    m[2][2] = static_cast<float>(f / (f - n));
    m[2][3] = 1.0f;
    m[3][2] = static_cast<float>(-(n * f) / (f - n));
    return m;
}

glm::mat4 cProjection::orthographicMatrix(float width, float height, float farDistance)
{
    glm::mat4 m(0.0f);
    m[0][0] = 2.0f / width;
    m[1][1] = 2.0f / height;
    m[2][2] = 1.0f / farDistance;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
    return m;
}

void cProjection::writeTargets()
{
    for (const tTarget& record : targets) {
        const glm::mat4 m = mode == PERSPECTIVE ? perspectiveMatrix(p1, p2, p3, record.aspect)
                                                : orthographicMatrix(p1, p2, p3);
        switch (record.type) {
        case TARGET_PROJECTION:
        case TARGET_PROJECTION2:
            std::memcpy(record.target, &m[0][0], sizeof(m));
            break;
        case TARGET_INVERSE_PROJECTION:
        case TARGET_INVERSE_PROJECTION2: {
            const glm::mat4 inverse = glm::inverse(m);
            std::memcpy(record.target, &inverse[0][0], sizeof(inverse));
            break;
        }
        case TARGET_REFUSED:
            LOG_ASSERT_TEXT(BASE, "FAILED");
            break;
        default:
            break;
        }
    }
}
