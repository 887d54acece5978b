#pragma once

class IScriptResource;
class NativeStruct;

// The resources and native structs of the second castle game's menu-page scripts, by registry
// name; NULL for a name that is not one of them.
IScriptResource* makeMenuPageResource(const char* name);
NativeStruct* makeMenuPageStruct(const char* name);
