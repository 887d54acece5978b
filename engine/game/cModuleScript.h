#pragma once

#include "engine/script/IScript.h"

class cDependencyGraph;
class IDependencyNode;
class IObject;
class IScriptComponent;
class IScriptResource;

// What the small modules' scripts share: a link code past the script's lists is reported with
// "nBlocker >= index" or "nDependent >= index" and answered as no link.
class cModuleScript : public IScript {
public:
    uint32_t getBlocker(uint32_t index) override;
    uint32_t getDependent(uint32_t index) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

// The float or int parameter of the name, NULL when the environment lacks it or it is too small.
float* floatParameter(IScriptEnvironment* environment, const char* name);
int32_t* intParameter(IScriptEnvironment* environment, const char* name);
// The pointer held by a pointer parameter, NULL when the parameter is missing or holds none.
template <class T> T* pointerParameter(IScriptEnvironment* environment, const char* name);

// The node a link code names for a script component on the object: the frame timer, the object
// or the object's input component; any other code is reported and answered as NULL.
IDependencyNode* scriptLinkNode(uint32_t code, IObject* object);
// Links the script's blocker nodes (inserting them) before the component's node and the node
// before its dependent nodes, as a script component does; unlinkScriptNodes undoes it.
void linkScriptNodes(cDependencyGraph* graph, IScript* script, IDependencyNode* node, IObject* object, int word);
void unlinkScriptNodes(cDependencyGraph* graph, IScript* script, IDependencyNode* node, IObject* object);

// A script component's new resource: the old parameter block goes back to its script and the
// resource's script makes the new one. A NULL resource is reported and leaves none; a resource
// of unknown type is reported and still used.
IScriptEnvironment* takeScriptResource(IScriptResource* resource, IScript*& script, IScriptEnvironment*& environment);
// A script component's end: state kill, the block commits, the script system runs the script's
// kill with the component, and the script deletes the block.
void endScriptComponent(IScriptComponent* component, IScript* script, IScriptEnvironment*& environment);
