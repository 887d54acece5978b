/*
 * Measures the obstacle ahead of the character with two rays, one forward and one down, and leaves
 * the results in the script environment. The transforms of the character and camera write their
 * world matrices straight into this object, so resolve reads positions without asking for them.
 * The setters and the destructor keep those registrations paired.
 */
#include "engine/game/vosk/cVoskWallProbe.h"

#include "engine/base/ICamera.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cTransform.h"
#include "engine/game/cModuleScript.h"

#include <cmath>

namespace {

// Static level geometry and movable bodies: not the character itself, nor cars.
constexpr uint32_t OBSTACLES = (1u << 1) | (1u << 7);

void follow(cTransform* transform, glm::mat4* matrix, bool on)
{
    if (!transform)
        return;
    if (on)
        transform->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
    else
        transform->unRegisterUpdatePointer(matrix);
}

} // namespace

cVoskWallProbe::cVoskWallProbe()
{
    setName("character wallProbe");
}

cVoskWallProbe::~cVoskWallProbe()
{
    // The transforms hold pointers into this object, so they must be withdrawn before its memory
    // goes. The character and camera still set here must therefore be alive at this point.
    follow(character ? character->getTransform() : nullptr, &characterMatrix, false);
    follow(camera ? camera->getTransform() : nullptr, &cameraMatrix, false);
}

void cVoskWallProbe::setCharacter(IObject* object, ICharacterPhysicsComponent* physics)
{
    // The old transform is released first, or it would go on writing into the same matrix as the
    // new one.
    follow(character ? character->getTransform() : nullptr, &characterMatrix, false);
    character = object;
    physicsCharacter = physics;
    follow(character ? character->getTransform() : nullptr, &characterMatrix, true);
}

void cVoskWallProbe::setCamera(ICamera* newCamera)
{
    follow(camera ? camera->getTransform() : nullptr, &cameraMatrix, false);
    camera = newCamera;
    follow(camera ? camera->getTransform() : nullptr, &cameraMatrix, true);
}

bool cVoskWallProbe::resolve()
{
    valid = 1;
    float* distance = floatParameter(environment, "distanceToWall");
    float* height = floatParameter(environment, "wallHeight");
    // Applied before the checks below, so the step height still reaches the character when no ray
    // can be cast.
    if (const float* step = floatParameter(environment, "stepOffset"); step && physicsCharacter)
        physicsCharacter->setStepHeight(*step);
    IPhysics* physics = getPhysics();
    if (!distance || !height || !physics)
        return true;

    // Dropping y keeps the ray level however the camera is pitched: a forward axis of (0.48, -0.6,
    // 0.64) becomes (0.6, 0, 0.8) once divided by its length 0.8.
    glm::vec3 dir(cameraMatrix[2][0], 0.0f, cameraMatrix[2][2]);
    const float length = glm::length(dir);
    *distance = NO_WALL;
    *height = 0.0f;
    // A camera looking straight up or down has no direction on the ground, and dividing by zero
    // would spoil the ray. The results already say that there is no wall.
    if (length == 0.0f)
        return true;
    dir /= length;
    const glm::vec3 feet(characterMatrix[3]);
    const glm::vec4 from(feet + glm::vec3(0.0f, PROBE_HEIGHT, 0.0f), 1.0f);
    glm::vec4 hit(0.0f);
    if (!physics->raycast(from, glm::vec4(dir * NO_WALL, 0.0f), &hit, nullptr, OBSTACLES))
        return true;
    *distance = glm::length(glm::vec3(hit) - glm::vec3(from));
    // Down onto the obstacle, a little past where the ray met it.
    const glm::vec4 above(glm::vec3(hit) + dir * 0.2f, 1.0f);
    glm::vec4 top(0.0f);
    const glm::vec4 start(above.x, feet.y + MAX_HEIGHT, above.z, 1.0f);
    // With the feet at y = 2 the ray runs from 12 down to 2, and a top at 3.5 gives a height of
    // 1.5. A miss counts as the full MAX_HEIGHT, not as a low obstacle.
    if (physics->raycast(start, glm::vec4(0.0f, -MAX_HEIGHT, 0.0f, 0.0f), &top, nullptr, OBSTACLES))
        *height = std::max(top.y - feet.y, 0.0f);
    else
        *height = MAX_HEIGHT;
    return true;
}
