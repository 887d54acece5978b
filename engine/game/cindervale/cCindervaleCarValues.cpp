/*
 * Holds a default for each value a car file can give and keeps a car's script block within limits
 * the car can drive with. Loading a car resource writes the defaults, reads the file over them and
 * then repairs what is unusable. With reporting on, the first load also reads the file a second
 * time to learn which keys it lacks, so that the warning names only values the file gave; later
 * loads repair without a word. All steps go through the one table in values(), and the repairs
 * fall back on it too.
 */
#include "engine/game/cindervale/cCindervaleCarValues.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The value of a float parameter of the block, NULL when the block has none of that name.
float* floatOf(IScriptEnvironment* environment, const std::string& key)
{
    // The type is tested before the cast. The result points into the block itself, so writing
    // through it changes the car's value.
    if (!environment || environment->getParameterType(key.c_str()) != IScript::SCRIPT_PARAMETER_FLOAT)
        return nullptr;
    return static_cast<float*>(environment->getParameter(key.c_str()));
}

// Linear search of the table; a key it does not hold gives 0.
float defaultOf(const std::string& key)
{
    for (const cCindervaleCarValues::tValue& value : cCindervaleCarValues::values())
        if (key == value.key)
            return value.value;
    return 0.0f;
}

// Builds a numbered key: "gear%d" with 3 gives "gear3". The pattern must take exactly one integer.
std::string indexed(const char* pattern, int index)
{
    char key[40];
    std::snprintf(key, sizeof(key), pattern, index);
    return key;
}

// Puts the defaults of the keys back, each that the block has, and notes them once.
void restore(IScriptEnvironment* environment, const std::vector<std::string>& keys, std::vector<std::string>& repaired)
{
    // Values already at their default are neither rewritten nor noted, so a group restored as a
    // whole reports only the members that really changed. A NaN differs from every number and is
    // therefore always replaced.
    for (const std::string& key : keys) {
        float* value = floatOf(environment, key);
        if (!value || *value == defaultOf(key))
            continue;
        *value = defaultOf(key);
        // A key can be restored by more than one rule, so it is looked up before it is added to
        // the list.
        bool noted = false;
        for (const std::string& seen : repaired)
            noted |= seen == key;
        if (!noted)
            repaired.push_back(key);
    }
}

std::string joined(const std::vector<std::string>& keys)
{
    std::string text;
    // The separator goes in only once there is text, giving "minRpm, maxRpm" with no comma at
    // either end.
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ", ") + key;
    return text;
}

} // namespace

// Each row is a key, its default and whether the value must be above zero. The table is built on
// the first call and shared from then on. The defaults have to pass the rules of repair()
// themselves, as they are what it falls back on: rpm points 0, 4500 and 7100 rise, minRpm 1000
// lies below maxRpm 7000, and nGears 6 counts the reverse gear0 with the five forward gears.
const std::vector<cCindervaleCarValues::tValue>& cCindervaleCarValues::values()
{
    // A middle car of the sample's three: rear-driven, 1250 units of mass, five forward gears.
    static const std::vector<tValue> table = {
        {"centreOfMassX", 0.0f, false}, {"centreOfMassY", 0.2f, false}, {"centreOfMassZ", 0.0f, false},
        {"bodyDimensionX", 4.4f, true}, {"bodyDimensionY", 0.8f, true}, {"bodyDimensionZ", 1.8f, true},
        {"bodyLocalPoseX", 0.0f, false}, {"bodyLocalPoseY", 0.5f, false}, {"bodyLocalPoseZ", 0.0f, false},
        {"wheelMass", 20.0f, true}, {"wheelRadius", 0.35f, true}, {"wheelbase", 2.6f, true},
        {"trackFront", 1.5f, true}, {"trackRear", 1.5f, true},
        {"damperFront", 2000.0f, true}, {"springFront", 35000.0f, true}, {"targetValueFront", 0.0f, false},
        {"suspensionTravelFront", 0.25f, true},
        {"damperRear", 2000.0f, true}, {"springRear", 35000.0f, true}, {"targetValueRear", 0.0f, false},
        {"suspensionTravelRear", 0.25f, true},
        {"lateralExtremumSlipFront", 1.0f, true}, {"lateralExtremumValueFront", 1.4f, true},
        {"lateralAsymptoteSlipFront", 2.0f, true}, {"lateralAsymptoteValueFront", 1.1f, true},
        {"lateralStiffnessFront", 1.0f, true},
        {"lateralExtremumSlipRear", 1.0f, true}, {"lateralExtremumValueRear", 1.4f, true},
        {"lateralAsymptoteSlipRear", 2.0f, true}, {"lateralAsymptoteValueRear", 1.1f, true},
        {"lateralStiffnessRear", 1.0f, true},
        {"longitudalExtremumSlipFront", 1.0f, true}, {"longitudalExtremumValueFront", 1.4f, true},
        {"longitudalAsymptoteSlipFront", 2.0f, true}, {"longitudalAsymptoteValueFront", 1.1f, true},
        {"longitudalStiffnessFront", 1.0f, true},
        {"longitudalExtremumSlipRear", 1.0f, true}, {"longitudalExtremumValueRear", 1.4f, true},
        {"longitudalAsymptoteSlipRear", 2.0f, true}, {"longitudalAsymptoteValueRear", 1.1f, true},
        {"longitudalStiffnessRear", 1.0f, true},
        {"steerSense", 2.0f, true}, {"maxSteerAngle", 0.5f, true}, {"speedSteerCoeff", 15.0f, true},
        {"maxSpeed", 180.0f, true}, {"aeroCoeff", 2.0f, false}, {"maxTorque", 1600.0f, true},
        {"maxRpm", 7000.0f, true}, {"minRpm", 1000.0f, false}, {"upShiftRpm", 6200.0f, true},
        {"downShiftRpm", 3000.0f, true}, {"idleRpm", 1000.0f, false},
        {"nTorquePoints", 3.0f, true}, {"nGears", 6.0f, true},
        {"gear0", -3.0f, false}, {"gear1", 3.0f, true}, {"gear2", 2.1f, true}, {"gear3", 1.55f, true},
        {"gear4", 1.2f, true}, {"gear5", 1.0f, true},
        {"drive", 2.0f, false}, {"shiftTime", 0.4f, true},
        {"lateralTireFunctionChangingParamFront", 0.0f, false}, {"lateralTireFunctionChangingParamRear", 0.0f, false},
        {"lateralFrontMultiplier", 1.0f, false}, {"lateralRearMultiplier", 1.0f, false},
        {"differentialRatio", 1.0f, false}, {"mass", 1250.0f, true}, {"springmultiplier", 1.0f, true},
        {"differentialLock", 0.3f, false}, {"brakeForce", 3000.0f, true}, {"handbrakeForce", 4000.0f, false},
        {"wheelDistribution", 0.6f, false},
        {"brakeDistance", 30.0f, true}, {"acceleration", 1.0f, true}, {"steerDistance", 12.0f, true},
        {"wheelRpmMod", 4.2f, true},
        {"rearWheelIsSlip", 0.3f, false}, {"frontWheelIsDrift", 0.2f, false}, {"rearWheelIsDrift", 0.2f, false},
        {"handBrakeSpeedCoeff", 2.0f, false}, {"draftingDistance", 20.0f, false},
        {"lateralStiffnessDividerFront", 1.0f, true}, {"longitudalStiffnessDividerFront", 1.0f, true},
        {"lateralStiffnessDividerRear", 1.0f, true}, {"longitudalStiffnessDividerRear", 1.0f, true},
        {"torquePoint0X", 0.0f, false}, {"torquePoint0Y", 0.7f, false}, {"torquePoint1X", 4500.0f, false},
        {"torquePoint1Y", 1.0f, false}, {"torquePoint2X", 7100.0f, false}, {"torquePoint2Y", 0.8f, false},
        {"nitroTorqueModifier", 0.5f, false}, {"nitroGearRatioModifier", 0.0f, false},
        {"startRpm", 4000.0f, false}, {"startRpmLimit", 500.0f, false}, {"startRpmTorqueMultiplier", 0.5f, false},
        // The engine hum and the tyres' squeal, read into the effect block.
        {"engineSoundRpmMin", 0.0f, false}, {"engineSoundRpmMax", 1.0f, false}, {"rpmSmooth", 0.3f, false},
        {"loadSmooth", 0.05f, false}, {"negLoadSmooth", 0.05f, false}, {"loadScale", 10.0f, false},
        {"wheelIsSlip", 0.35f, false}, {"wheelIsDrift", 0.2f, false},
    };
    return table;
}

// Keys the block does not have as floats are skipped, and so is everything when the block is null.
void cCindervaleCarValues::setDefaults(IScriptEnvironment* environment)
{
    for (const tValue& value : values())
        if (float* parameter = floatOf(environment, value.key))
            *parameter = value.value;
}

// Checks the block in stages and returns the keys it changed, each once. Single values come first,
// so the later rules on pairs and groups start from finite numbers for the keys in the table.
std::vector<std::string> cCindervaleCarValues::repair(IScriptEnvironment* environment)
{
    std::vector<std::string> repaired;
    for (const tValue& value : values()) {
        const float* parameter = floatOf(environment, value.key);
        // Zero and negative values are refused only for rows marked positive; others, such as
        // gear0 at -3, merely have to be finite.
        if (parameter && (!std::isfinite(*parameter) || (value.positive && !(*parameter > 0.0f))))
            restore(environment, {value.key}, repaired);
    }
    // The drive: front, rear or all wheels.
    if (const float* drive = floatOf(environment, "drive"); drive && *drive != 0.0f && *drive != 1.0f && *drive != 2.0f)
        restore(environment, {"drive"}, repaired);
    // The engine turns between its idle and its top rpm.
    const float* minRpm = floatOf(environment, "minRpm");
    const float* maxRpm = floatOf(environment, "maxRpm");
    // Equal values fail as well. Both go back together, because one default beside the file's
    // other value could still be in the wrong order: a minRpm of 8000 stays above the default
    // maxRpm of 7000.
    if (minRpm && maxRpm && !(*minRpm < *maxRpm))
        restore(environment, {"minRpm", "maxRpm"}, repaired);
    // The torque curve: at least two points, their rpm rising; a broken curve goes whole.
    if (const float* count = floatOf(environment, "nTorquePoints")) {
        // The fraction is dropped, so a count of 2.9 means two points.
        const int points = static_cast<int>(*count);
        bool usable = points >= 2;
        // Lets the first point start at any finite rpm.
        float previous = -INFINITY;
        for (int i = 0; usable && i < points; ++i) {
            const float* x = floatOf(environment, indexed("torquePoint%dX", i));
            const float* y = floatOf(environment, indexed("torquePoint%dY", i));
            // The rpm must rise strictly: 0, 4500, 4500 fails at the third point. A count that
            // reaches past the points the block has fails too, as the lookup gives null.
            usable = x && y && std::isfinite(*x) && std::isfinite(*y) && *x > previous;
            previous = x ? *x : previous;
        }
        if (!usable) {
            // The count is restored with the points, since the default curve has exactly three and
            // a mix with the file's points might not rise.
            std::vector<std::string> curve = {"nTorquePoints"};
            for (int i = 0; i < 3; ++i)
                curve.insert(curve.end(), {indexed("torquePoint%dX", i), indexed("torquePoint%dY", i)});
            restore(environment, curve, repaired);
        }
    }
    // The gearbox: a reverse below zero and forward gears above it; a broken one goes whole.
    if (const float* count = floatOf(environment, "nGears")) {
        const int gears = static_cast<int>(*count);
        // At least the reverse and one forward gear.
        bool usable = gears >= 2;
        for (int i = 0; usable && i < gears; ++i) {
            const float* ratio = floatOf(environment, indexed("gear%d", i));
            // Gear 0 is the reverse and must be negative, the rest positive. The loop stops at the
            // first ratio that breaks this.
            usable = ratio && std::isfinite(*ratio) && (i == 0 ? *ratio < 0.0f : *ratio > 0.0f);
        }
        if (!usable) {
            std::vector<std::string> gearbox = {"nGears"};
            // Six ratios, matching the default nGears that is restored with them.
            for (int i = 0; i < 6; ++i)
                gearbox.push_back(indexed("gear%d", i));
            restore(environment, gearbox, repaired);
        }
    }
    return repaired;
}

// The table's keys that the reader does not find, in table order.
std::vector<std::string> cCindervaleCarValues::missing(cConfigReader& reader)
{
    std::vector<std::string> keys;
    for (const tValue& value : values())
        if (!reader.findDataForKey(value.key))
            keys.push_back(value.key);
    return keys;
}

// Puts all lacking keys into a single warning and stays silent when the file is complete.
void cCindervaleCarValues::reportMissing(cConfigReader& reader, const char* path)
{
    const std::vector<std::string> lacking = missing(reader);
    if (!lacking.empty())
        LOG_WRN(GAME, "Car file <%s> does not give %s: the defaults are used.", path ? path : "", joined(lacking).c_str());
}

// Repairs the block and warns about it. A lacking key can still be repaired as part of a group:
// with maxRpm 900 in the file and no minRpm, the default 1000 is not below 900, both are handled
// as a pair, and only maxRpm is named here.
void cCindervaleCarValues::check(IScriptEnvironment* environment, const char* path, const std::vector<std::string>& lacking)
{
    // What the file lacks is named as lacking; this line names only values the file gave.
    std::vector<std::string> repaired;
    for (const std::string& key : repair(environment))
        if (std::find(lacking.begin(), lacking.end(), key) == lacking.end())
            repaired.push_back(key);
    if (!repaired.empty())
        LOG_WRN(GAME, "Car file <%s>: the car cannot drive with its %s as read; the defaults are used.",
                path ? path : "", joined(repaired).c_str());
}

// The order matters: defaults go in first so that the file overrides them, and the repair comes
// last so that it sees the final values.
void cCindervaleCarConfigResource::load()
{
    // Null when the base is not a script environment; the value functions then find no parameters
    // and change nothing.
    auto* environment = dynamic_cast<IScriptEnvironment*>(base);
    cCindervaleCarValues::setDefaults(environment);
    cScriptConfigResource::load();
    if (reportRepairs && !reported) {
        std::vector<std::string> lacking;
        // The block cannot tell a default from a value the file gave, so the file itself is read
        // again for its keys. Without a reader the list stays empty and every repaired key is
        // named.
        if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
            reader->load(filename, false);
            lacking = cCindervaleCarValues::missing(*reader);
            releaseObject(reader);
        }
        cCindervaleCarValues::check(environment, filename, lacking);
        // Later loads of this resource take the silent branch below.
        reported = true;
    } else {
        cCindervaleCarValues::repair(environment);
    }
}

// Camera 0 gets the near view and any other number the high one, which sits farther back and
// higher, 10 and 5 units against 6.5 and 2.8. The remaining values are the same for both.
cScriptConfigResource::tFollowCameraDefaults cCindervaleCarConfigResource::followCameraDefaults(int camera) const
{
    // The sample cars' near and high chase cameras.
    if (camera == 0)
        return {{-6.5f, 2.8f, 0.0f}, {0.0f, 2.2f, 0.0f}, 4.0f, 10.0f, 2.0f};
    return {{-10.0f, 5.0f, 0.0f}, {0.0f, 2.2f, 0.0f}, 4.0f, 10.0f, 2.0f};
}
