#pragma once

#include "engine/kernel/IBase.h"

class IObject;
class IScript;
class IScriptEnvironment;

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
    // A component of this resource was given its object; the environment is the component's.
    // What a script keeps on the object itself (its key map) is put there now.
    virtual void attachObject(IObject* object, IScriptEnvironment* environment)
    {
        (void)object;
        (void)environment;
    }

protected:
    IScript* script;
};
