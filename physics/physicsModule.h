#pragma once

// Fills the class registry's physics slots: the PHYSICS singleton and the factories of the body,
// car, geometry and character components. The program adds this module to the outside modules
// (leave it out with "-nophysics"); tests install it themselves.
void installPhysicsModule();
// Deletes the singleton and clears the slots.
void uninstallPhysicsModule();
