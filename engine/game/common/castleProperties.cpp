/*
 * Turns the text value of a level property into engine state, either as material aliases for the
 * background or as the bytes of a script parameter. The two functions are independent, and both
 * leave everything as it was when the value is null. The parameter writer checks the name first,
 * then lets the parameter's stored type choose how the text is parsed.
 */
#include "engine/game/common/castleProperties.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cMaterialManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void aliasBackgroundMaterials(const char* value)
{
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (!materials || !value)
        return;
    materials->addMaterialReplacement("background", value);
    materials->addMaterialReplacement("background_b", (std::string(value) + "_b").c_str());
    materials->addMaterialReplacement("background_mask", (std::string(value) + "_mask").c_str());
}

int setCastleParameterText(IScriptEnvironment* environment, const char* name, const char* value)
{
    if (!environment || !name || !value)
        return -1;
    if (!environment->hasParameter(name)) {
        LOG_WRN(GAME, "Parameter not found with name <%s>", name);
        return -1;
    }
    void* at = environment->getParameter(name);
    const uint32_t type = environment->getParameterType(name);
    switch (type) {
    case IScript::SCRIPT_PARAMETER_INT32: {
        const int32_t number = std::atoi(value);
        // The parameter is a bare address, so the number is copied byte by byte. Text that is no
        // number parses as 0, which is written and still answers 1.
        std::memcpy(at, &number, sizeof(number));
        return 1;
    }
    case IScript::SCRIPT_PARAMETER_FLOAT: {
        const float number = static_cast<float>(std::atof(value));
        std::memcpy(at, &number, sizeof(number));
        return 1;
    }
    case IScript::SCRIPT_PARAMETER_TEXT: {
        // A text member of the block may be shorter than a text parameter.
        const size_t room = std::min<size_t>(environment->getParameterSize(name), IScript::TEXT_PARAMETER_SIZE);
        // The text is cut to room - 1 characters and ends with a zero: a room of 4 keeps "abc" of
        // "abcdef". A room of 0 writes nothing.
        if (room > 0)
            std::snprintf(static_cast<char*>(at), room, "%s", value);
        return 1;
    }
    default:
        // Codes above the known kinds are taken without a change.
        if (type > 15)
            return 1;
        LOG_WRN(GAME, "The parameter type of <%s> is not supported", name);
        return -1;
    }
}
