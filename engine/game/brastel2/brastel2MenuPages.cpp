#include "engine/game/brastel2/brastel2MenuPages.h"

#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMsgBoxScripts.h"
#include "engine/game/brastel2/cBrastel2MenuProfilePageScript.h"
#include "engine/game/brastel2/cBrastel2MenuTerritoryButtonScript.h"

#include <cstring>

namespace {

template <class T> IScriptResource* makeResource()
{
    return new T();
}
template <class T> NativeStruct* makeStruct()
{
    return new T();
}

struct tResourceRow {
    const char* name;
    IScriptResource* (*make)();
};

const tResourceRow RESOURCES[] = {
    {"brastel2MenuProfilePageScript", makeResource<cBrastel2MenuProfilePageScriptResource>},
    {"brastel2MenuProfileFieldScript", makeResource<cBrastel2MenuProfileFieldScriptResource>},
    {"brastel2MenuProfileDetailsButtonScript", makeResource<cBrastel2MenuProfileDetailsButtonScriptResource>},
    {"brastel2MenuGenderCheckboxScript", makeResource<cBrastel2MenuGenderCheckboxScriptResource>},
    {"brastel2MenuMsgBoxSelectTutorialScript", makeResource<cBrastel2MenuMsgBoxSelectTutorialScriptResource>},
    {"brastel2MenuMsgBoxDeleteProgressScript", makeResource<cBrastel2MenuMsgBoxDeleteProgressScriptResource>},
    {"brastel2MenuMsgBoxDeleteProfileScript", makeResource<cBrastel2MenuMsgBoxDeleteProfileScriptResource>},
    {"brastel2MapPageScript", makeResource<cBrastel2MenuMapPageScriptResource>},
    {"brastel2MenuTerritoryButtonScript", makeResource<cBrastel2MenuTerritoryButtonScriptResource>},
    {"brastel2MenuMainMenuPageScript", makeResource<cBrastel2MenuMainMenuPageScriptResource>},
    {"brastel2MenuBirdScript", makeResource<cBrastel2MenuBirdScriptResource>},
    {"brastel2MenuNewGameButtonScript", makeResource<cBrastel2MenuNewGameButtonScriptResource>},
};

struct tStructRow {
    const char* name;
    NativeStruct* (*make)();
};

const tStructRow STRUCTS[] = {
    {"cBrastel2MenuMapPageScriptNativeStruct", makeStruct<cBrastel2MenuMapPageScriptNativeStruct>},
    {"cBrastel2MenuTerritoryButtonScriptNativeStruct", makeStruct<cBrastel2MenuTerritoryButtonScriptNativeStruct>},
    {"cBrastel2MenuMainMenuPageScriptNativeStruct", makeStruct<cBrastel2MenuMainMenuPageScriptNativeStruct>},
    {"cBrastel2MenuBirdScriptNativeStruct", makeStruct<cBrastel2MenuBirdScriptNativeStruct>},
};

} // namespace

IScriptResource* makeMenuPageResource(const char* name)
{
    for (const tResourceRow& row : RESOURCES)
        if (name && std::strcmp(row.name, name) == 0)
            return row.make();
    return nullptr;
}

NativeStruct* makeMenuPageStruct(const char* name)
{
    for (const tStructRow& row : STRUCTS)
        if (name && std::strcmp(row.name, name) == 0)
            return row.make();
    return nullptr;
}
