/*
 * Chooses between the red and green capture messages by object name, since both dragons share this
 * script.
 */
#include "engine/game/brastel2/cBrastel2DragonGreenScript.h"

#include "engine/base/IObject.h"

#include <cstring>

const char* cBrastel2DragonGreenScript::capturedMessage(const tData* stmp) const
{
    // A null object or name counts as green.
    const char* name = stmp->object ? stmp->object->getObjectName() : nullptr;
    return name && std::strstr(name, "dragon_red") ? "dragonRedCapturedAtPosition" : "dragonGreenCapturedAtPosition";
}
