#pragma once

#include "engine/kernel/IConfigResource.h"

// The animation configuration of a skinned instance ("ini\anim_<instance>.ini"): "nanim"
// named frame ranges ("anim_<i>_name", "anim_<i>_start", "anim_<i>_end") at "fps" frames per
// second, added to the instance's skin animation component as time ranges.
class cAnimConfigResource : public IConfigResource {
public:
    // What files that name nothing get for their first five animations.
    static constexpr const char* DEFAULT_NAMES[] = {"idle", "move-forward", "move-backward", "turn-left", "turn-right"};

    cAnimConfigResource() = default;

    void load() override;
    // The skin animation component.
    void setBase(IBase* object) override { base = object; }
    // Not supported.
    void addBaseNamed(const char* name, IBase* object) override;
};
