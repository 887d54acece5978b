#pragma once

#include "engine/kernel/IConfigResource.h"

// A follow camera's configuration ("ini\camera_follow..."): every tuning value of the follow
// camera interface, defaults included, then the speed curve ("nCurvePoint" points) and the
// nitro curve ("nNitroCurvePoint" points). Points are set, never removed.
class cFollowCameraConfigResource : public IConfigResource {
public:
    cFollowCameraConfigResource() = default;

    void load() override;
    // A follow camera; another class is reported and used all the same.
    void setBase(IBase* object) override;
    // Not supported.
    void addBaseNamed(const char* name, IBase* object) override;
};
