#pragma once

#include "engine/kernel/IConfigResource.h"

// The white camera's configuration ("ini\camera_white..."): the cell grid ("resolution_x",
// "_y", "_z", lowest 8 bits), the depth limit ("zDistance") and, per layer 0 to 9, its depth
// ("zDistance_%d") and shadow bias ("shadowZBias_%d"); 2.0, the default, leaves a layer alone.
class cWhiteCameraConfigResource : public IConfigResource {
public:
    static constexpr float LEAVE_ALONE = 2.0f;

    cWhiteCameraConfigResource() = default;

    void load() override;
    // A white camera; another class is reported and used all the same.
    void setBase(IBase* object) override;
    // Not supported.
    void addBaseNamed(const char* name, IBase* object) override;
};
