#pragma once

#include "engine/kernel/IConfigResource.h"

class IObject;

// A level's look ("ini\level_<name>.ini"): the renderer's fog, bloom, colour correction,
// vertex-colour blend and shadow hardness, and the sun object's place.
class cLevelConfigResource : public IConfigResource {
public:
    cLevelConfigResource() = default;

    void load() override;
    // Not supported.
    void setBase(IBase* object) override;
    // "sunObject": the sun (a dummy object); any other name is refused.
    void addBaseNamed(const char* name, IBase* object) override;

private:
    IObject* sunObject = nullptr;
};
