/*
 * Keeps a click counter for a menu page. The constructor describes the record's fields to the
 * script system, createEnvironment makes a record from that description by name, and callFunction
 * changes the counter in the record it is handed. The script object itself holds no state.
 */
#include "engine/game/menudemo/cMenuDemoPageScript.h"

#include <cstdlib>
#include <cstring>

cMenuDemoPageScriptNativeStruct::cMenuDemoPageScriptNativeStruct()
    : NativeStruct("cMenuDemoPageScriptNativeStruct", sizeof(tMenuDemoPageScriptData))
{
    // These entries follow the field order of tMenuDemoPageScriptData; a field added there needs
    // its entry at the same place here.
    NATIVE_STRUCT_MEMBER(tMenuDemoPageScriptData, node, "IXmlProcessor::IXmlNode *");
    NATIVE_STRUCT_MEMBER(tMenuDemoPageScriptData, nLabel, "int32");
    NATIVE_STRUCT_MEMBER(tMenuDemoPageScriptData, labelNodes, "IXmlProcessor::IXmlNode **");
    NATIVE_STRUCT_MEMBER(tMenuDemoPageScriptData, labelTexts, "IText **");
    NATIVE_STRUCT_MEMBER(tMenuDemoPageScriptData, clicks, "int32");
    addTailPadding();
}

IScriptEnvironment* cMenuDemoPageScript::createEnvironment()
{
    return createNativeStructEnvironment("cMenuDemoPageScriptNativeStruct");
}

// Returns 1 when the command was carried out, and 0 for an unknown name, a missing name or a
// missing record.
int cMenuDemoPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    auto* record = environment
                       ? static_cast<tMenuDemoPageScriptData*>(environment->getParameter("cMenuDemoPageScriptNativeStruct"))
                       : nullptr;
    if (!record || !name)
        return 0;
    if (std::strcmp(name, "countClick") == 0) {
        ++record->clicks;
        return 1;
    }
    if (std::strcmp(name, "addClicks") == 0) {
        // Null parameters count as "0". strtol reads as far as the digits go: "12abc" adds 12,
        // "-5" takes 5 away, and text without a leading number adds 0.
        record->clicks += static_cast<int32_t>(std::strtol(parameters ? parameters : "0", nullptr, 10));
        return 1;
    }
    return 0;
}
