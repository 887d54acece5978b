/*
 * Describes the page record to the native-struct system and creates a script environment from it
 * by name.
 */
#include "engine/base/defaultmenuscripts/cDefaultPageScript.h"

cDefaultPageScriptNativeStruct::cDefaultPageScriptNativeStruct()
    : NativeStruct("cDefaultPageScriptNativeStruct", sizeof(tDefaultPageScriptData))
{
    // Listed in record order; on a 64-bit build four bytes of alignment lie between nLabel and
    // labelNodes.
    NATIVE_STRUCT_MEMBER(tDefaultPageScriptData, node, "IXmlProcessor::IXmlNode *");
    NATIVE_STRUCT_MEMBER(tDefaultPageScriptData, nLabel, "int32");
    NATIVE_STRUCT_MEMBER(tDefaultPageScriptData, labelNodes, "IXmlProcessor::IXmlNode **");
    NATIVE_STRUCT_MEMBER(tDefaultPageScriptData, labelTexts, "IText **");
    addTailPadding();
}

IScriptEnvironment* cDefaultPageScript::createEnvironment()
{
    return createNativeStructEnvironment("cDefaultPageScriptNativeStruct");
}
