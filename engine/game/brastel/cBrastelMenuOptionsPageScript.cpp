/*
 * Edits the volume and full-screen settings held by the profile and draws the full-screen
 * checkbox. Volume steps go to the profile at once and are mirrored in the page's environment. The
 * full-screen toggle changes just the profile's flag; the window itself follows when
 * applyAndSaveOptionsChanges compares the two. The checkbox reads the same flag when it is
 * unselected, so page and button agree without calling each other on a toggle.
 */
#include "engine/game/brastel/cBrastelMenuOptionsPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/IGame.h"
#include "engine/game/brastel/brastelMenuPages.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>
#include <cstring>

uint8_t cBrastelMenuOptionsPageScript::steppedVolume(uint8_t volume, const char* step)
{
    // The leading :: picks the shared free function; without it the call would find this member
    // again and recurse without end.
    return ::steppedVolume(volume, step);
}

IScriptEnvironment* cBrastelMenuOptionsPageScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "profile"},
                                    {SCRIPT_PARAMETER_POINTER, "brastel"},
                                    {SCRIPT_PARAMETER_POINTER, "level"},
                                    {SCRIPT_PARAMETER_INT32, "musicVol"},
                                    {SCRIPT_PARAMETER_INT32, "soundVol"}});
}

int cBrastelMenuOptionsPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    if (!environment || !name || !profile)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        // Both volumes are copied afresh on each showing, so the page's values match the profile
        // even if it changed while the page was closed.
        intOf(environment, "musicVol") = profile->getMusicVolume();
        intOf(environment, "soundVol") = profile->getSoundVolume();
        // Select gives the checkbox its checked look. With full screen off no call is made here,
        // and the look stays as it was.
        if (profile->getFullScreen())
            callMenuItem("fullscreenOnOff", "select");
        return 1;
    }
    if (std::strcmp(name, "modifyMusicVol") == 0) {
        // A step that parses to 0, including null or non-numeric text, leaves the volume alone.
        // The test looks at the low eight bits, so "256" counts as 0 as well, while "-5" passes.
        if (static_cast<int8_t>(parameters ? std::atoi(parameters) : 0) != 0) {
            profile->setMusicVolume(steppedVolume(profile->getMusicVolume(), parameters));
            // The mirror is read back from the profile instead of reusing the computed value, so
            // it shows what the profile actually holds after the setter.
            intOf(environment, "musicVol") = profile->getMusicVolume();
        }
        return 1;
    }
    if (std::strcmp(name, "modifySoundVol") == 0) {
        if (static_cast<int8_t>(parameters ? std::atoi(parameters) : 0) != 0) {
            profile->setSoundVolume(steppedVolume(profile->getSoundVolume(), parameters));
            intOf(environment, "soundVol") = profile->getSoundVolume();
        }
        return 1;
    }
    if (std::strcmp(name, "fullscreenOnOff") == 0) {
        // Flips the wish alone; the window keeps its mode until the changes are applied.
        profile->setFullScreen(profile->getFullScreen() ? 0 : 1);
        return 1;
    }
    if (std::strcmp(name, "applyAndSaveOptionsChanges") == 0) {
        auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
        auto* game = valueOf<IGame*>(environment, "brastel");
        // The wish is compared with the window's real mode, so toggling twice before applying
        // switches nothing. If windowed and the flag is 1, goFullScreen runs; if full screen and
        // the flag is 0, the window returns at the game's fixed size.
        const bool wanted = profile->getFullScreen() != 0;
        if (global && game && global->isFullScreen() != wanted) {
            if (wanted)
                game->goFullScreen();
            else
                game->goWindowed(cBrastel::WIDTH, cBrastel::HEIGHT);
        }
        return 1;
    }
    return 0;
}

IScriptEnvironment* cBrastelMenuFullScreenButtonScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "level"},
                                    {SCRIPT_PARAMETER_POINTER, "uvData"},
                                    {SCRIPT_PARAMETER_POINTER, "object"},
                                    {SCRIPT_PARAMETER_POINTER, "markObject"},
                                    {SCRIPT_PARAMETER_POINTER, "profile"}});
}

void cBrastelMenuFullScreenButtonScript::init(IScriptEnvironment* environment)
{
    // The mark is looked up once here and kept for the check and uncheck calls.
    setParameter<IObject*>(environment, "markObject", menuLevelObject(environment, "fullscreen_marked"));
    // The object entry must be set before init, because the texture offset data is attached to it;
    // kill detaches it from the same object.
    setParameter<cUvData*>(environment, "uvData", attachUvData(valueOf<IObject*>(environment, "object")));
}

void cBrastelMenuFullScreenButtonScript::kill(IScriptEnvironment* environment)
{
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    detachUvData(valueOf<IObject*>(environment, "object"), uvData);
    setParameter<cUvData*>(environment, "uvData", nullptr);
}

int cBrastelMenuFullScreenButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    if (std::strcmp(name, "select") == 0) {
        // The selected look is the checked look whatever the setting is, so the true state shows
        // again only after unselect.
        setUvV(uvData, CHECKED_V);
        return 1;
    }
    if (std::strcmp(name, "unselect") == 0) {
        auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
        // Falls back to the stored setting: CHECKED_V with full screen on, 0 with it off or with
        // no profile.
        setUvV(uvData, profile && profile->getFullScreen() ? CHECKED_V : 0.0f);
        return 1;
    }
    // These two calls show or hide the separate mark object and touch neither the texture offset
    // nor the profile. Without a level or a mark they do nothing but still answer 1.
    const bool check = std::strcmp(name, "check") == 0;
    if (check || std::strcmp(name, "uncheck") == 0) {
        ILevel* level = valueOf<ILevel*>(environment, "level");
        IObject* mark = valueOf<IObject*>(environment, "markObject");
        if (level && mark) {
            if (check)
                level->showObject(mark);
            else
                level->hideObject(mark);
        }
        return 1;
    }
    return 0;
}
