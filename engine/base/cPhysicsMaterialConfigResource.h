#pragma once

#include "engine/kernel/IConfigResource.h"

// The configuration of one physics material ("ini\physics_material\<name>.ini"): anisotropy,
// friction and restitution with their combine modes, pushed into the physics module's material.
class cPhysicsMaterialConfigResource : public IConfigResource {
public:
    cPhysicsMaterialConfigResource() = default;

    void load() override;
    // The physics material.
    void setBase(IBase* object) override { base = object; }
    // Ignored.
    void addBaseNamed(const char*, IBase*) override {}

    // "average" 0, "min" 1, "multiply" 2, "max" 3, exactly so; -1 for any other text.
    static int32_t combineModeOf(const char* text);
};
