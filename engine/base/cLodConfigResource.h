#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>
#include <string>
#include <vector>

class ILevel;

// The LOD configuration of one set of objects ("ini\lod<key>.ini"): per object name the
// distances at which it switches to its "<name>_lod<n>" meshes, its shadow and reflection
// meshes and the distance at which it disappears. One line per object:
//     car1body = 50,120,300 shadow: 2, reflection: none, off: 800
// The instance pool registers each of its templates under its file name; a load first takes
// back what the previous load applied, then applies the file to every registered template
// through the instance pool and the level. Reads its file itself (configFileText.h).
class cLodConfigResource : public IConfigResource {
public:
    // One mesh per distance, and a shadow and a reflection mesh.
    static constexpr int MAX_DISTANCES = 6;
    static constexpr size_t MAX_LINE_LENGTH = 1023;
    static constexpr size_t MAX_NAME_LENGTH = 127;

    struct tLodLevel {
        std::string meshName;
        // False for a level that only removes what the pass drew ("none").
        bool hasMesh;
        float distance;
    };
    struct tLodDesc {
        std::string name;
        // False when the line did not scan.
        bool hasName = false;
        std::vector<tLodLevel> levels;
        // 0: none.
        float offDistance = 0.0f;
    };

    cLodConfigResource() = default;
    ~cLodConfigResource() override = default;

    void load() override;
    // Also keeps the folder: the text between the path's first and last "/".
    void setFilename(const char* path) override;
    // The level that loads the meshes.
    void setBase(IBase* object) override;
    // Not used: templates come by id through addTemplate.
    void addBaseNamed(const char* name, IBase* object) override;
    void removeBase(IBase*) override {}

    // Registers the template under its file name; a pair already there is kept once.
    void addTemplate(const char* name, int32_t templateId);
    // Forgets the template: its id must not be applied to after it is gone.
    void removeTemplate(int32_t templateId);

    // One line into a description (exposed for tests).
    static tLodDesc parseLodDesc(const char* line);

    const std::vector<tLodDesc>& getDescriptions() const { return descriptions; }
    const std::string& getFolder() const { return folder; }
    float getLodModifier() const { return lodModifier; }
    float getOffModifier() const { return offModifier; }
    uint32_t getNTemplates() const { return static_cast<uint32_t>(templates.size()); }

private:
    struct tTemplateEntry {
        std::string name;
        int32_t id;
    };

    // The reader's rules over the file text: first occurrence, "=", value to the next blank.
    float getFloat(const std::string& text, const char* key, float defaultValue);
    void undo();
    void apply();
    // Calls visit(description, template id) for every template a named description is about.
    template <class tVisit> void forEachDescribedTemplate(tVisit visit) const;

    std::vector<tTemplateEntry> templates;
    std::vector<tLodDesc> descriptions;
    ILevel* target = nullptr;
    std::string folder;
    float lodModifier = 1.0f;
    float offModifier = 1.0f;
};
