/*
 * Turns the named calls of three menu questions into actions on the profile or on another menu
 * page. Each callFunction compares the name, forwards the request and answers 1 once the name is
 * recognised, even if the profile pointer was null and nothing was changed.
 */
#include "engine/game/brastel2/cBrastel2MenuMsgBoxScripts.h"

#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/castleScripts.h"

#include <cstring>

namespace {


IBrastel2Profile* brastel2MenuMsgBoxsProfileOf(IScriptEnvironment* environment)
{
    return valueOf<IBrastel2Profile*>(environment, "profile");
}

} // namespace

IScriptEnvironment* cBrastel2MenuMsgBoxSelectTutorialScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_POINTER, "profile"}});
}

int cBrastel2MenuMsgBoxSelectTutorialScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "setTutorial") == 0) {
        // Written straight into the map page's own block, so the type has to stay in step with its
        // uint8_t territoryId.
        setParameter<uint8_t>(menuItemEnvironment("map"), "territoryId", IBrastel2Profile::TUTORIAL_TERRITORY);
        return 1;
    }
    if (std::strcmp(name, "setTutorialSkipped") == 0) {
        if (IBrastel2Profile* profile = brastel2MenuMsgBoxsProfileOf(environment))
            profile->setTutorialState(IBrastel2Profile::TUTORIAL_STATE_SKIPPED);
        return 1;
    }
    return 0;
}

IScriptEnvironment* cBrastel2MenuMsgBoxDeleteProgressScript::createEnvironment()
{
    // The difficulty is only read when "deleteProgress" arrives, so whoever opens the question has
    // to fill it in before that.
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_INT32, "difficulty"}, {IScript::SCRIPT_PARAMETER_POINTER, "profile"}});
}

int cBrastel2MenuMsgBoxDeleteProgressScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "deleteProgress") == 0) {
        if (IBrastel2Profile* profile = brastel2MenuMsgBoxsProfileOf(environment))
            profile->deleteProgress(valueOf<int32_t>(environment, "difficulty"));
        return 1;
    }
    if (std::strcmp(name, "onShow") == 0) {
        // Starting on "no" means that confirming at once does not delete anything.
        runMenuCommand("setActiveItem", "deleteProgress_no");
        return 1;
    }
    return 0;
}

IScriptEnvironment* cBrastel2MenuMsgBoxDeleteProfileScript::createEnvironment()
{
    // Needs no values: which player is meant is known to the profiles page, which does the
    // deleting.
    return createPlainEnvironment({});
}

int cBrastel2MenuMsgBoxDeleteProfileScript::callFunction(IScriptEnvironment*, const char* name, const char*)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "deleteProfile") == 0) {
        callMenuItem("profiles", "deleteSelectedProfile", "");
        return 1;
    }
    if (std::strcmp(name, "onShow") == 0) {
        runMenuCommand("setActiveItem", "deleteProfile_no");
        return 1;
    }
    return 0;
}
