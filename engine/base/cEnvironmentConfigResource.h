#pragma once

#include "engine/base/levelConfigSteps.h"
#include "engine/kernel/IConfigResource.h"

#include <cstddef>
#include <vector>

class ILevel;
class IObject;
class IScriptEnvironment;

// A level's whole environment in one file ("ini\environment\<name>.ini"): what the level and
// light kinds do (the lights are kept across loads and only resized), the shadow direction for
// the level, the lens flare's scales and the material substitutions.
class cEnvironmentConfigResource : public IConfigResource {
public:
    // Sun cameras are counted in eight bits.
    static constexpr size_t MAX_SUN_CAMERAS = 255;
    static constexpr int NUM_LENSFLARE = 4;

    cEnvironmentConfigResource() = default;

    void load() override;
    // Not supported.
    void setBase(IBase* object) override;
    // "sunCamera" (appended; any number), "sunObject", "whiteCamera",
    // "lensFlareScriptEnvironment" (a script environment) and "level"; any other name is refused.
    void addBaseNamed(const char* name, IBase* object) override;

    const cDirectionalLights& getLights() const { return lights; }

    // Hands the file's "materialchanges" pairs to the material manager, in file order.
    static void applyMaterialChanges(cConfigReader& reader);

private:
    void applyLensFlare(cConfigReader& reader);

    cDirectionalLights lights;
    ILevel* level = nullptr;
    std::vector<IBase*> sunCameras;
    IBase* whiteCamera = nullptr;
    IObject* sunObject = nullptr;
    IScriptEnvironment* lensFlareEnvironment = nullptr;
};
