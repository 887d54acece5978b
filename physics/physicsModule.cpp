/*
 * Registers the physics factories with the kernel and takes them out again. Installing puts the
 * components in first and PHYSICS last; uninstalling runs in exactly the reverse order. Both do
 * nothing while there is no kernel.
 */
#include "physics/physicsModule.h"

#include "engine/kernel/cKernel.h"
#include "engine/kernel/outsideModules.h"
#include "physics/cCarPhysicsComponent.h"
#include "physics/cCharacterPhysicsComponent.h"
#include "physics/cPhysics.h"
#include "physics/cPhysicsComponent.h"

#include <new>

namespace {

// cPhysicsComponent serves two class ids, so each id has its own small factory that passes it to
// the constructor. A failed allocation gives null instead of an exception.
IBase* newBodyComponent()
{
    return new (std::nothrow) cPhysicsComponent(ClassID::PHYSICS_COMPONENT);
}

IBase* newGeometryComponent()
{
    return new (std::nothrow) cPhysicsComponent(ClassID::PHYSICS_GEOMETRY_COMPONENT);
}

} // namespace

void installPhysicsModule()
{
    if (!gKernel)
        return;
    gKernel->install(ClassID::PHYSICS_COMPONENT, newBodyComponent, false);
    gKernel->install(ClassID::PHYSICS_CAR_COMPONENT, kernelFactory<cCarPhysicsComponent>, false);
    gKernel->install(ClassID::PHYSICS_GEOMETRY_COMPONENT, newGeometryComponent, false);
    gKernel->install(ClassID::PHYSICS_CHARACTER_COMPONENT, kernelFactory<cCharacterPhysicsComponent>, false);
    gKernel->install(ClassID::PHYSICS, kernelFactory<cPhysics>, true);
}

void uninstallPhysicsModule()
{
    if (!gKernel)
        return;
    // PHYSICS goes first, while the component slots are still filled.
    gKernel->uninstall(ClassID::PHYSICS);
    gKernel->uninstall(ClassID::PHYSICS_CHARACTER_COMPONENT);
    gKernel->uninstall(ClassID::PHYSICS_GEOMETRY_COMPONENT);
    gKernel->uninstall(ClassID::PHYSICS_CAR_COMPONENT);
    gKernel->uninstall(ClassID::PHYSICS_COMPONENT);
}
