// The program links this file whole (see CMakeLists.txt): it adds the physics module to the
// modules the launcher installs beside the engine.
#include "engine/kernel/outsideModules.h"
#include "physics/physicsModule.h"

namespace {

const bool registered = addOutsideModule({"physics", "-nophysics", installPhysicsModule, uninstallPhysicsModule});

} // namespace
