/*
 * Reaches the physics singleton through the kernel and wraps the calls on it and on its
 * components, so that callers need no checks of their own when either is absent. The singleton is
 * looked up afresh on each call and not cached here. Making a component, giving it shape and
 * collision group, placing it and registering it are separate steps, each with its own helper.
 */
#include "engine/base/IPhysics.h"

#include "engine/base/IGeometry.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

IPhysics* getPhysics()
{
    return gKernel ? dynamic_cast<IPhysics*>(gKernel->instance(ClassID::PHYSICS)) : nullptr;
}

IPhysicsComponent* newPhysicsComponent(ClassID id)
{
    return kernelNew<IPhysicsComponent>(id);
}

void registerPhysicsComponent(IComponent* component)
{
    if (IPhysics* physics = getPhysics(); physics && component)
        physics->registerComponent(component);
}

void unregisterPhysicsComponent(IComponent* component)
{
    if (IPhysics* physics = getPhysics(); physics && component)
        physics->unregisterComponent(component);
}

void setUpPhysicsGeometryComponent(IPhysicsComponent* component, IGeometry* collisionGeometry,
                                   IGeometry* drawnGeometry, const char* instanceName, bool dynamic)
{
    if (!component)
        return;
    IBase* errorGeometry = gKernel ? gKernel->instance(ClassID::ERROR_GEOMETRY) : nullptr;
    // Without the first test, a missing collision geometry would equal a missing error geometry
    // and get a box.
    if (collisionGeometry && collisionGeometry == errorGeometry) {
        glm::vec4 minimum(0.0f);
        glm::vec4 maximum(0.0f);
        if (drawnGeometry)
            drawnGeometry->getMinMax(minimum, maximum);
        // Bounds of -1 and 3 on an axis give half extent 2 and centre 1.
        const glm::vec4 halfExtents = glm::vec4(glm::vec3(maximum - minimum) * 0.5f, 0.0f);
        const glm::vec4 centre = glm::vec4(glm::vec3(maximum + minimum) * 0.5f, 0.0f);
        component->setBoxHalfExtents(halfExtents);
        component->setBoxOffset(-centre);
    }
    component->setCollisionGeometry(collisionGeometry);

    IPhysics* physics = getPhysics();
    if (dynamic) {
        component->setDynamic(1);
        component->setWorld(physics, 7);
        component->setExtraSetting(3);
        return;
    }
    const char* name = instanceName ? instanceName : "";
    if (std::strstr(name, "_ground"))
        component->setGround(1);
    // The first match wins: "ai_x_side" gets 5, not 6. "_ground" alone stays in 1.
    int32_t group = 1;
    if (std::strstr(name, "ai_"))
        group = 5;
    else if (std::strstr(name, "_sound"))
        group = 4;
    else if (std::strstr(name, "_side"))
        group = 6;
    component->setWorld(physics, group);
}

void placePhysicsComponent(IPhysicsComponent* component, const float* position, const float* rotationRows)
{
    if (!component)
        return;
    component->setPosition(position);
    component->setRotation(rotationRows);
}
