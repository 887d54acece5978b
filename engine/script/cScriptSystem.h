#pragma once

#include "engine/base/IScriptSystem.h"

#include <cstdint>
#include <string>
#include <vector>

class IScriptComponent;
class IScriptResource;

// The kernel singleton of scripting: the script resources by name and the list of script
// components, and the one place that runs a component's script in the state the component
// is in. While it exists, the scheduler's timed script calls come to its callFunction.
class cScriptSystem : public IScriptSystem {
public:
    cScriptSystem();
    // Deletes every registered resource, and with it its script.
    ~cScriptSystem() override;

    // Appends without a duplicate test.
    void addScriptComponent(IScriptComponent* component) override;
    uint32_t getNumScriptComponents() override { return static_cast<uint32_t>(components.size()); }
    // Takes ownership. The same resource under the same name again is ignored; another
    // resource under a taken name is refused with a warning and stays with the caller.
    void registerScriptResource(IScriptResource* resource, const char* scriptName) override;
    // Exact, case-sensitive, in registration order; NULL when absent.
    IScriptResource* findScriptResource(const char* name) override;
    // Runs init at once and sets the state running; a suspended script's answer is returned.
    int initScriptComponent(IScriptComponent* component) override;
    // Runs kill at once; the state stays. A suspended script's answer is returned.
    int killScriptComponent(IScriptComponent* component) override;
    // By the component's state: init (then running), step, or kill. Nothing for a suspended script.
    void execute(IScriptComponent* component) override;
    // The script's answer: 1 handled, 0 unknown (and for no component or a suspended script),
    // -1 refused.
    int callFunction(IScriptComponent* component, const char* functionName, const char* parameters) override;
    IScriptComponent* getScriptComponent(uint32_t index) override;

    // Takes every entry of the component out of the list: a destroyed component must not stay listed.
    void removeScriptComponent(IScriptComponent* component);
    uint32_t getNumScriptResources() const { return static_cast<uint32_t>(resources.size()); }

private:
    struct tResource {
        IScriptResource* resource;
        std::string name;
    };

    std::vector<IScriptComponent*> components;
    std::vector<tResource> resources;
};
