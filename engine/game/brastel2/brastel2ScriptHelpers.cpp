/*
 * Small helpers for scripts, covering environments, sound, level objects, text and UV data. They
 * check the pointers they use themselves, so a missing object or parameter mostly leads to no
 * action or an empty result.
 */
#include "engine/game/brastel2/brastel2ScriptHelpers.h"

#include "engine/base/ILevel.h"
#include "engine/base/IText.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"

#include <cmath>
#include <cstdio>

// Adds the parameters in list order; the result is null if the kernel supplies no environment.
IScriptEnvironment* createPlainEnvironment(std::initializer_list<tPlainParameter> parameters)
{
    auto* environment = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
    if (!environment)
        return nullptr;
    for (const tPlainParameter& parameter : parameters)
        environment->addParameter(parameter.type, parameter.name);
    return environment;
}

void playSoundCue(const char* cue)
{
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

IObject* findLevelObject(ILevel* level, const char* name)
{
    return level && name ? level->getObjectByName(name) : nullptr;
}

void showLevelObject(ILevel* level, IObject* object, bool shown)
{
    showInLevel(level, object, shown);
}

float clampUnit(float value)
{
    // NaN fails both comparisons below and would be returned unchanged, so it is caught first.
    if (std::isnan(value))
        return 0.0f;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// Cuts long text and still terminates it: a size of 4 turns "castle" into "cas". Null text empties
// the target.
void copyText(char* target, size_t size, const char* text)
{
    if (target && size > 0)
        std::snprintf(target, size, "%s", text ? text : "");
}

bool setTextParameter(IScriptEnvironment* environment, const char* name, const char* text)
{
    // A size of 0 also stands for a missing environment, and the caller gets false.
    const uint32_t size = environment ? environment->getParameterSize(name) : 0;
    if (size == 0)
        return false;
    copyText(static_cast<char*>(environment->getParameter(name)), size, text);
    return true;
}

void colourTextGold(IText* text)
{
    if (text)
        text->setColor(0.917647f, 0.839216f, 0.25098f, 1.0f);
}

void colourTextBrown(IText* text)
{
    if (text)
        text->setColor(0.235294f, 0.094118f, 0.007843f, 1.0f);
}

cUvData* itemUvData(IScriptEnvironment* environment)
{
    auto** uvData = parameterOf<cUvData*>(environment, "uvData");
    if (!uvData)
        return nullptr;
    // Attached on first use and stored in the parameter, so later calls return the same data.
    if (!*uvData)
        *uvData = attachUvData(valueOf<IObject*>(environment, "object"));
    return *uvData;
}

// Counterpart of itemUvData: both read "object", so that parameter should not change in between.
void releaseItemUvData(IScriptEnvironment* environment)
{
    if (auto** uvData = parameterOf<cUvData*>(environment, "uvData"))
        detachUvData(valueOf<IObject*>(environment, "object"), *uvData);
}
