#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>
#include <string>
#include <vector>

class IPhysicsComponent;

// The physics mesh configuration of one set of objects ("ini/physics<key>.ini"): per mesh
// name (compared without regard to case) a mass and a physics material, one line each:
//     crate = mass: 20 material: wood
// The instance pool registers each physics component it makes under its template's file name.
// A material that is not configured yet gets its configuration loaded here and kept. Reads its
// file itself (configFileText.h).
class cPhysicsMeshConfigResource : public IConfigResource {
public:
    static constexpr size_t MAX_ENTRIES = 65535;

    cPhysicsMeshConfigResource() = default;
    // Deletes the material configurations it made.
    ~cPhysicsMeshConfigResource() override;

    void load() override;
    // Not supported: components come by name.
    void setBase(IBase* object) override;
    void addBaseNamed(const char* name, IBase* object) override;
    // The component goes with its instance: it must not be configured after that.
    void removeBase(IBase* object) override;

    uint16_t getNEntries() const { return static_cast<uint16_t>(entries.size()); }
    IConfigResource* getMaterialConfig(uint16_t index) const
    {
        return index < entries.size() ? entries[index].materialConfig : nullptr;
    }

private:
    struct tEntry {
        IPhysicsComponent* component;
        IConfigResource* materialConfig;
        std::string name;
    };

    void applyLine(const std::string& line);

    std::vector<tEntry> entries;
};
