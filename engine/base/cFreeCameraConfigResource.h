#pragma once

#include "engine/kernel/IConfigResource.h"

// The free camera's configuration ("ini\camera_free..."): "sens" (1.0), the camera's speed.
class cFreeCameraConfigResource : public IConfigResource {
public:
    cFreeCameraConfigResource() = default;

    void load() override;
    // A free camera; another class is reported and used all the same.
    void setBase(IBase* object) override;
    // Not supported.
    void addBaseNamed(const char* name, IBase* object) override;
};
