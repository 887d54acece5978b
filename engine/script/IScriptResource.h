#pragma once

#include "engine/kernel/IBase.h"

class IScript;

// The named handle through which a script class is registered and found. Every script class
// has its own resource class, whose constructor creates the one script object it owns.
class IScriptResource : public IBase {
public:
    // A resource of this type is refused by the script component.
    static constexpr int UNKNOWN = 1;

    explicit IScriptResource(IScript* script = nullptr);
    // Deletes the script.
    ~IScriptResource() override;

    virtual IScript* getScript() { return script; }
    // Every resource class of the engine answers 0.
    virtual int getResourceType() { return 0; }

protected:
    IScript* script;
};
