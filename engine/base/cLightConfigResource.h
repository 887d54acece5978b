#pragma once

#include "engine/base/levelConfigSteps.h"
#include "engine/kernel/IConfigResource.h"

class IObject;

// A level's directional lights ("ini\lights_<name>.ini"), made anew at every load, and the
// light that casts the sun's shadow, which the sun and white cameras look along.
class cLightConfigResource : public IConfigResource {
public:
    cLightConfigResource() = default;

    void load() override;
    // Not supported.
    void setBase(IBase* object) override;
    // "sunCamera", "sunObject" or "whiteObject", each replacing the one before; any other name
    // is refused.
    void addBaseNamed(const char* name, IBase* object) override;

    const cDirectionalLights& getLights() const { return lights; }

private:
    cDirectionalLights lights;
    IBase* sunCamera = nullptr;
    IBase* whiteObject = nullptr;
    IObject* sunObject = nullptr;
};
