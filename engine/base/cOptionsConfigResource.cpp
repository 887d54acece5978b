/*
 * Reads the options file through a short-lived cConfigReader and hands its values to the cOptions
 * store, with a few going straight to the renderer or cWin32Global. The static start-up call makes
 * the resource, sets the store as its base and then loads it; that order matters, because load()
 * finds the store through base. load() can run again on the same resource, so a later load
 * overwrites what was set in between, except for keys read with an "unset" default. Some keys
 * depend on others: skipping the menu admits a race name, and a replay name overrides both.
 */
#include "engine/base/cOptionsConfigResource.h"

#include "engine/base/cConfigReader.h"
#include "engine/base/IRenderSettings.h"
#include "engine/base/cOptions.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Passed as the default when a missing key must be told from a present one; a file value equal to
// it counts as missing too.
constexpr int UNSET_INT = INT_MAX;
constexpr float UNSET_FLOAT = FLT_MAX;
constexpr float RADIANS_PER_DEGREE = static_cast<float>(M_PI / 180.0);

// Any non-zero number becomes 1 before narrowing, so 256 gives 1, where a plain cast to eight bits
// would give 0.
uint8_t flag(int value)
{
    return value != 0 ? 1 : 0;
}

// The race a replay was recorded on: "replay_<race>-<rest>" gives <race>; false when the name
// has no such form.
bool raceOfReplay(const char* replayName, std::string& race)
{
    // "replay_monza-12" scans "monza-12" and yields "monza". The scan stops at white space and the
    // cut is at the first dash, so a race name holding either comes out shortened. On false, race
    // is left untouched.
    char scanned[128];
    if (std::sscanf(replayName, "replay_%127s", scanned) != 1)
        return false;
    char* dash = std::strchr(scanned, '-');
    if (!dash)
        return false;
    *dash = '\0';
    race = scanned;
    return true;
}

} // namespace

void cOptionsConfigResource::setBase(IBase* object)
{
    base = object;
    KV_ASSERT(BASE, base->classId == ClassID::OPTIONS);
}

void cOptionsConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cOptionsConfigResource::load()
{
    // The reader belongs to this method, so each return after this check has to release it.
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    const char* read = configReader->getReadFileName();
    // A null name becomes empty text, which loadOptionsFile() takes as "no file was read".
    readFileName = read ? read : "";
    cConfigReader& ini = *configReader;
    auto* options = dynamic_cast<cOptions*>(base);
    if (!options) {
        releaseObject(configReader);
        return;
    }

    const int width = ini.getInt("windowWidth", UNSET_INT);
    const int height = ini.getInt("windowHeight", UNSET_INT);
    // Both keys are needed: a width without a height leaves the stored size alone.
    if (width != UNSET_INT && height != UNSET_INT)
        options->setResolution(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    if (const int value = ini.getInt("motionBlur", UNSET_INT); value != UNSET_INT)
        options->setMotionBlur(flag(value));
    if (const int value = ini.getInt("depthOfField", UNSET_INT); value != UNSET_INT)
        options->setDepthOfField(flag(value));
    // Unlike the switches around them, shadow, realReflection and particles keep their number
    // instead of being reduced to 0 or 1.
    if (const int value = ini.getInt("shadow", UNSET_INT); value != UNSET_INT)
        options->setShadow(static_cast<uint8_t>(value));
    if (const int value = ini.getInt("realReflection", UNSET_INT); value != UNSET_INT)
        options->setRealReflection(static_cast<uint8_t>(value));
    if (const int value = ini.getInt("particles", UNSET_INT); value != UNSET_INT)
        options->setParticles(static_cast<uint8_t>(value));
    if (const int value = ini.getInt("splitScreen", UNSET_INT); value != UNSET_INT)
        options->setSplitScreen(flag(value));

    const float global = ini.getFloat("sound_GlobalVolume", UNSET_FLOAT);
    const float effects = ini.getFloat("sound_FxVolume", UNSET_FLOAT);
    const float music = ini.getFloat("sound_MusicVolume", UNSET_FLOAT);
    // One missing volume key leaves all three volumes as they are.
    if (global != UNSET_FLOAT && effects != UNSET_FLOAT && music != UNSET_FLOAT)
        options->setVolumes(global, effects, music);

    // Without either key the store keeps its modifiers, as it keeps the other video settings: the
    // racing game sets them from its profile's draw distance before it reads this file again.
    const float lodModifier = ini.getFloat("global_lod_modifier", UNSET_FLOAT);
    const float offModifier = ini.getFloat("global_off_modifier", UNSET_FLOAT);
    // Here one key is enough, and the other modifier then becomes 1: a file with only
    // global_lod_modifier=0.5 sets 0.5 and 1.0.
    if (lodModifier != UNSET_FLOAT || offModifier != UNSET_FLOAT)
        options->setLodModifiers(lodModifier != UNSET_FLOAT ? lodModifier : 1.0f,
                                 offModifier != UNSET_FLOAT ? offModifier : 1.0f);

    std::string joystick = ini.getText("joystickName", "NULL");
    if (joystick != "NULL") {
        // The file writes the blanks of a device name as underscores: "My_Wheel_2" becomes "My
        // Wheel 2".
        for (char& c : joystick)
            if (c == '_')
                c = ' ';
        options->setJoystickName(joystick.c_str());
    }

    const float bias = ini.getFloat("shadowDepthBias", 0.0f);
    const float slopeScale = ini.getFloat("shadowDepthBiasDistanceSlopeScale", 0.0f);
    // The biases go to the renderer without being stored in the options, so missing keys reset
    // them to 0 on each load.
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setShadowDepthBias(bias, slopeScale);

    options->setLanguageFileName(ini.getText("languageFileName", "english.lang").c_str());
    // Inside this if, global is the cWin32Global singleton and hides the volume of the same name
    // read above.
    if (auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL))
        global->setFullScreen(ini.getInt("fullScreen", 0) != 0);
    // The file gives whole degrees and the setters take radians: 60 becomes about 1.0472.
    options->setFov(static_cast<float>(ini.getInt("fov", 60)) * RADIANS_PER_DEGREE);
    options->setMinimapFov(static_cast<float>(ini.getInt("minimapFov", 60)) * RADIANS_PER_DEGREE);
    options->setMotionBlurFactor(ini.getFloat("motionBlur_Factor", 2000.0f));
    options->setLensFlare(flag(ini.getInt("lensFlare", 1)));
    options->setRealReflectionDistance(ini.getFloat("realReflectionDistance", 100.0f));
    options->setRealReflectionTextureSize(static_cast<uint16_t>(ini.getInt("realReflectionTextureSize", 512)));
    // The fallbacks from here on need not match the store's initial values: without its key the
    // draw distance goes from 2000 to 1200, and the shadow distance below from 470 to 150.
    options->setDrawDistance(ini.getFloat("drawDistance", 1200.0f));
    options->setShadowDistance(ini.getFloat("shadowDistance", 150.0f));
    options->setMenu(flag(ini.getInt("menu", 1)));
    options->setMenuSkip(flag(ini.getInt("menuSkip", 0)));
    options->setHud(flag(ini.getInt("hud", 1)));
    options->setShadowSplitDistance(ini.getFloat("shadowSplitDistance", 0.1f));
    options->setShadowFadeFactor(ini.getFloat("shadowFadeFactor", 10.0f));
    options->setAiVolumeFactor(ini.getFloat("sound_aiVolumeFactor", 1.0f));
    // Relies on setMenuSkip() having run above: raceName counts only when the menu is skipped.
    if (options->getMenuSkip()) {
        const std::string race = ini.getText("raceName", "NULL");
        if (race != "NULL")
            options->setRaceName(race.c_str());
    }
    options->setDebugBindsEnabled(flag(ini.getInt("debugBindsEnabled", 1)));
    options->setAnimCurveEditorEnabled(flag(ini.getInt("animCurveEditorEnabled", 0)));
    options->setReplaySystemAutoRecord(flag(ini.getInt("replaySystemAutoRecord", 0)));
    const std::string replay = ini.getText("replaySystemAutoPlayReplay", "NULL");
    // Comes after menuSkip and raceName so that it wins over both: a replay to play forces the
    // menu to be skipped and brings its own race. If the replay name has no race in it, a race
    // name set above stays.
    if (replay != "NULL") {
        options->setReplaySystemAutoPlayReplay(replay.c_str());
        options->setMenuSkip(1);
        std::string race;
        if (raceOfReplay(replay.c_str(), race))
            options->setRaceName(race.c_str());
    }
    options->setForceFeedback(flag(ini.getInt("forceFeedback", 1)));
    options->setForceFeedbackStrength(ini.getFloat("forceFeedbackStrength", 1.0f));

    static const char* const DOF_PREFIXES[cOptions::NUM_DOF_SETTING] = {"menu", "game"};
    // The prefixes stand in the order of tDofSetting, so type 0 reads "menu_dofScale" and type 1
    // "game_dofScale". The setter takes the values in another order than they are read here.
    for (int type = 0; type < cOptions::NUM_DOF_SETTING; ++type) {
        const std::string prefix = DOF_PREFIXES[type];
        const float maxCoC = ini.getFloat((prefix + "_dofMaxCoC").c_str(), 2.0f);
        const float scale = ini.getFloat((prefix + "_dofScale").c_str(), 2.0f);
        const float focalLength = ini.getFloat((prefix + "_dofFocalLen").c_str(), 10.0f);
        const float zFocus = ini.getFloat((prefix + "_dofZfocus").c_str(), 9.0f);
        options->setDepthOfFieldSetting(type, zFocus, focalLength, scale, maxCoC);
    }

    // Eight bits of the count are used.
    const uint8_t nIntermediateRender = static_cast<uint8_t>(ini.getInt("nIntermediateRender", 0));
    // A count of 258 is cut to 2. A gap in the numbering is skipped without ending the loop: with
    // a count of 3 and only names 0 and 2 present, both are added.
    for (int i = 0; i < nIntermediateRender; ++i) {
        // The longest key, with index 254, takes 28 characters with its terminator.
        char key[64];
        std::snprintf(key, sizeof(key), "intermediateRender_%d_name", i);
        const std::string name = ini.getText(key, "NULL");
        if (name != "NULL")
            options->addUserIntermediateRender(name.c_str());
    }

    options->setVerticalSync(flag(ini.getInt("verticalSync", 0)));
    releaseObject(configReader);
}

IConfigResource* cOptionsConfigResource::loadOptionsFile(const char* path)
{
    // Null comes back for a missing store, a null path or failed memory. A file that could not be
    // read still gives a resource, so the caller can load it again later.
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    if (!options || !path)
        return nullptr;
    // Made here rather than by the config loader: the file named by "options=" is the options
    // file whatever its name, also one that does not begin with "options".
    auto* resource = new (std::nothrow) cOptionsConfigResource;
    if (!resource)
        return nullptr;
    resource->setFilename(path);
    // Must come before load(), which applies nothing when base is not a cOptions.
    resource->setBase(options);
    resource->load();
    // The file read is said, not the one asked for: the ".dat" twin stands in for a missing
    // ".ini" file.
    if (resource->readFileName.empty())
        LOG_WRN(BASE, "No options file <%s>: the options keep their defaults.", path);
    else
        LOG_MSG(BASE, "Options read from <%s>.", resource->readFileName.c_str());
    return resource;
}
