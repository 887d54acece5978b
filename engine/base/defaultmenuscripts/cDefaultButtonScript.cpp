/*
 * Runs the commands a menu sends to a button, on a record looked up in the script environment by
 * its struct name. init enables the button, callFunction compares the command name and passes the
 * parameter text to a helper, and kill releases the texture offset. The enabled flag ties the
 * commands together: setEnabled and setVisible write it, while onMouseEnter, setColor and
 * setUvOffset read it. The offset is allocated on first use and shared with the render component
 * until kill.
 */
#include "engine/base/defaultmenuscripts/cDefaultButtonScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IText.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/kernel/ILog.h"
#include "engine/render/cRenderComponent.h"

#include <cstdio>
#include <cstring>

namespace {

tDefaultButtonScriptData* recordOf(IScriptEnvironment* environment)
{
    return environment
               ? static_cast<tDefaultButtonScriptData*>(environment->getParameter("cDefaultButtonScriptNativeStruct"))
               : nullptr;
}

cRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// An exact, case-sensitive match: "True", " true" and null all count as false.
bool isTrue(const char* parameters)
{
    return parameters && std::strcmp(parameters, "true") == 0;
}

int setColor(tDefaultButtonScriptData* record, const char* parameters)
{
    if (!record->enabled)
        return 1;
    if (!record->text)
        return -1;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // Each comma must directly follow its number: "1, 0.5, 0" gives r 1, g 0.5, b 0, while "1,
    // 0.5" yields two values and is refused with the colour untouched.
    if (!parameters || std::sscanf(parameters, "%f, %f, %f", &r, &g, &b) != 3) {
        LOG_WRN(SCRIPT, "Unable to parse parameters from (%s)", parameters ? parameters : "");
        return -1;
    }
    record->text->setColor(r, g, b, 1.0f);
    return 1;
}

int setVisible(tDefaultButtonScriptData* record, const char* parameters)
{
    // Without a level or an object nothing is shown or hidden, but the enabled flag below still
    // changes.
    if (record->level && record->object) {
        if (isTrue(parameters))
            record->level->showObject(record->object);
        else
            record->level->hideObject(record->object);
    }
    record->enabled = isTrue(parameters) ? 1 : 0;
    return 1;
}

int setUvOffset(tDefaultButtonScriptData* record, const char* parameters)
{
    if (!record->enabled)
        return 1;
    if (!record->object) {
        LOG_WRN(SCRIPT, "setUvOffset() failed since the object is NULL.");
        return -1;
    }
    float u = 0.0f, v = 0.0f;
    if (!parameters || std::sscanf(parameters, "%f, %f", &u, &v) != 2) {
        LOG_WRN(SCRIPT, "Unable to parse parameters from (%s)", parameters ? parameters : "");
        return -1;
    }
    // The first successful call makes the offset and hands its address to the render component;
    // later calls just write the two numbers in place.
    if (!record->uvData) {
        record->uvData = new cUvData;
        if (cRenderComponent* render = renderComponentOf(record->object))
            render->setUvData(record->uvData->offset);
    }
    record->uvData->offset[0] = u;
    record->uvData->offset[1] = v;
    return 1;
}

} // namespace

cDefaultButtonScriptNativeStruct::cDefaultButtonScriptNativeStruct()
    : NativeStruct("cDefaultButtonScriptNativeStruct", sizeof(tDefaultButtonScriptData))
{
    // Members are listed in the order of the record. On a 64-bit build they end at byte 33 while
    // sizeof is 40, which leaves a tail after enabled.
    NATIVE_STRUCT_MEMBER(tDefaultButtonScriptData, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(tDefaultButtonScriptData, object, "IObject *");
    NATIVE_STRUCT_MEMBER(tDefaultButtonScriptData, text, "IText *");
    NATIVE_STRUCT_MEMBER(tDefaultButtonScriptData, uvData, "cUvData *");
    NATIVE_STRUCT_MEMBER(tDefaultButtonScriptData, enabled, "uint8");
    addTailPadding();
}

IScriptEnvironment* cDefaultButtonScript::createEnvironment()
{
    return createNativeStructEnvironment("cDefaultButtonScriptNativeStruct");
}

void cDefaultButtonScript::init(IScriptEnvironment* environment)
{
    if (tDefaultButtonScriptData* record = recordOf(environment))
        record->enabled = 1;
}

void cDefaultButtonScript::kill(IScriptEnvironment* environment)
{
    tDefaultButtonScriptData* record = recordOf(environment);
    // A button whose texture was never moved has no offset, and its render component is left
    // alone.
    if (!record || !record->uvData)
        return;
    // The component must let go of the array before it is deleted, or it would keep a pointer to
    // freed memory.
    if (cRenderComponent* render = renderComponentOf(record->object))
        render->setUvData(nullptr);
    delete record->uvData;
    record->uvData = nullptr;
}

int cDefaultButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tDefaultButtonScriptData* record = recordOf(environment);
    if (!record || !name)
        return 0;
    if (std::strcmp(name, "onMouseEnter") == 0)
        return record->enabled ? 1 : -1;
    if (std::strcmp(name, "setColor") == 0)
        return setColor(record, parameters);
    if (std::strcmp(name, "setEnabled") == 0) {
        record->enabled = isTrue(parameters) ? 1 : 0;
        return 1;
    }
    if (std::strcmp(name, "setVisible") == 0)
        return setVisible(record, parameters);
    if (std::strcmp(name, "setUvOffset") == 0)
        return setUvOffset(record, parameters);
    return 0;
}
