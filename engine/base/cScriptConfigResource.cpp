/*
 * Reads a config file and spreads its values over a script environment's parameters, the car's
 * follow cameras and extra cameras that it makes itself. load runs the steps in a fixed order: the
 * plain keys go first because the wheel, curve and modifier steps read the parameters they fill.
 * The follow cameras come before the extra ones, since their names yield the prefix and player
 * number that the new cameras carry. The objects to work on arrive beforehand through addBaseNamed
 * and are found by name. Cameras made here stay in createdCameras until the destructor takes them
 * down.
 */
#include "engine/base/cScriptConfigResource.h"

#include "engine/base/IAttachedCamera.h"
#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/ICameraTV.h"
#include "engine/base/IFollowCamera.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cReplaySystem.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// ---- the plain keys -------------------------------------------------------------------------

const char* const INT_KEYS[] = {"nAiDriveModifier", "nNitroFlameObject", "nitroFlameMaxScaleIncreasePercentage",
                                "pointsNeededToChargeNitro", "nitroPrice"};

const char* const TEXT_KEYS[] = {"configuration1", "configuration2", "configuration3", "configuration4"};

// Every float key, grouped by the files that supply them; the integer keys stand among them.
const char* const PLAIN_KEYS[] = {
    // car files
    "centreOfMassX", "centreOfMassY", "centreOfMassZ", "bodyDimensionX", "bodyDimensionY", "bodyDimensionZ",
    "bodyLocalPoseX", "bodyLocalPoseY", "bodyLocalPoseZ", "wheelMass", "wheelRadius", "wheelbase", "trackFront",
    "trackRear", "damperFront", "springFront", "targetValueFront", "suspensionTravelFront", "damperRear", "springRear",
    "targetValueRear", "suspensionTravelRear", "lateralExtremumSlipFront", "lateralExtremumValueFront",
    "lateralAsymptoteSlipFront", "lateralAsymptoteValueFront", "lateralStiffnessFront", "lateralExtremumSlipRear",
    "lateralExtremumValueRear", "lateralAsymptoteSlipRear", "lateralAsymptoteValueRear", "lateralStiffnessRear",
    "longitudalExtremumSlipFront", "longitudalExtremumValueFront", "longitudalAsymptoteSlipFront",
    "longitudalAsymptoteValueFront", "longitudalStiffnessFront", "longitudalExtremumSlipRear",
    "longitudalExtremumValueRear", "longitudalAsymptoteSlipRear", "longitudalAsymptoteValueRear",
    "longitudalStiffnessRear", "steerSense", "maxSteerAngle", "speedSteerCoeff", "maxSpeed", "aeroCoeff", "maxTorque",
    "maxRpm", "minRpm", "upShiftRpm", "downShiftRpm", "idleRpm", "nTorquePoints", "nGears", "gear0", "gear1", "gear2",
    "gear3", "gear4", "gear5", "gear6", "shiftTime", "drive", "mass", "lateralTireFunctionChangingParamFront",
    "lateralTireFunctionChangingParamRear", "lateralFrontMultiplier", "lateralRearMultiplier", "differentialRatio",
    "wheelLimitYFront", "wheelLimitYRear", "springmultiplier", "differentialLock", "brakeForce", "handbrakeForce",
    "wheelDistribution", "brakeDistance", "acceleration", "steerDistance", "wheelRpmMod", "wheelSlipMultiplierFront",
    "wheelSlipMultiplierRear", "wheelIsSlip", "wheelIsDrift", "frontWheelIsDrift", "rearWheelIsDrift",
    "rearWheelIsSlip", "gearRatioModifier", "nAiDriveModifier", "nitroTorqueModifier", "nitroGearRatioModifier",
    "engineSoundRpmMin", "engineSoundRpmMax", "loadSmooth", "negLoadSmooth", "loadScale", "rpmSmooth",
    "nitroFlame_0_X", "nitroFlame_0_Y", "nitroFlame_0_Z", "nitroFlame_0_rotateY", "nitroFlame_1_X", "nitroFlame_1_Y",
    "nitroFlame_1_Z", "nitroFlame_1_rotateY", "nitroFlame_2_X", "nitroFlame_2_Y", "nitroFlame_2_Z",
    "nitroFlame_2_rotateY", "nitroFlame_3_X", "nitroFlame_3_Y", "nitroFlame_3_Z", "nitroFlame_3_rotateY",
    "nNitroFlameObject", "nitroFlameMaxScaleIncreasePercentage", "handBrakeSpeedCoeff", "startRpm", "startRpmLimit",
    "startRpmTorqueMultiplier", "lateralStiffnessDividerFront", "longitudalStiffnessDividerFront",
    "lateralStiffnessDividerRear", "longitudalStiffnessDividerRear", "cameraIdleMovementX", "cameraIdleMovementY",
    "cameraIdleMovementSpeed",
    // spark files
    "sparkChanceToStraight", "sparkChanceToCurve", "sparkStraightLength", "sparkCurveLength", "sparkBrokenLength",
    "sparkCurveRandom", "sparkStartDirectionX", "sparkStartDirectionY", "sparkStartDirectionZ", "sparkSpeed",
    "sparkLife", "sparkMaxForce", "sparkMinForce", "spartSpeedMultiplier", "spartWidthMultiplier", "sparkWidth",
    "sparkBrokenWidth", "sparkAmount",
    // ini\fakePostEffect.ini
    "borderScaleChangeTime", "borderMinScaleX", "borderMinScaleY", "borderMaxScaleX", "borderMaxScaleY",
    "borderCutSceneScaleX", "borderCutSceneScaleY", "borderPauseScaleX", "borderPauseScaleY", "airLineScaleX",
    "airLineScaleY", "airLineMinSpeed", "airLineMaxSpeed",
    // ini\physics.ini
    "reverbMax", "dynamicObjectUpwardForce", "dynamicObjectBackwardForce",
    // ini\score.ini
    "nitroDecreaseFactor", "scoreColor_below1000_r", "scoreColor_below1000_g", "scoreColor_below1000_b",
    "scoreColor_1000to2000_r", "scoreColor_1000to2000_g", "scoreColor_1000to2000_b", "scoreColor_above2000_r",
    "scoreColor_above2000_g", "scoreColor_above2000_b", "speedStart", "speedScore", "driftScore", "draftingScore",
    "draftingDistance", "collisionScore", "timeToGetScore", "encourageTextShowTime", "pointsNeededToChargeNitro",
    "nitroPrice", "minusPointsForReplace", "pointsForCompleOneLap1", "pointsForCompleOneLap2",
    "pointsForCompleOneLap3", "pointsForCompleOneLap4", "pointsForCompleOneLap5", "nitroBonus", "itemBonus",
    "driftBonus", "draftBonus", "speedBonus",
    // ini\gameWindows.ini
    "hudMovingTimeWhenNitroOn", "hudMovingTimeWhenNitroOff", "hudPosModifierWhenNitroX", "hudPosModifierWhenNitroY",
    "hudScaleModifierWhenNitro", "hudPositionScaleIfFirst", "hudInfoTextVisibleTime", "summaryScoreDecreasePerMin",
    "summaryOneSecTimePriceInScores",
    // smoke files
    "numGenerateParticle", "scatter", "life", "initSize_x", "initSize_y", "deltaSize_x", "deltaSize_y", "initColor_r",
    "initColor_g", "initColor_b", "deltaColor_r", "deltaColor_g", "deltaColor_b", "initVelocity_x", "initVelocity_y",
    "initVelocity_z", "deltaVelocity_x", "deltaVelocity_y", "deltaVelocity_z", "deltaRotation",
    // simblock-light files
    "simblockLightFlashTime", "simblockLightScaleFactor", "simblockLightMaxScale",
    // ini\menu.ini
    "lobbyPlayerNameVisibleTime", "lobbyPlayerCarVisibleTime",
};

// The table alone decides how a key is read and stored. A float and an int32_t both take four
// bytes, so the size check cannot catch a wrong entry: 1.0 stored as a float in an integer
// parameter would read as 1065353216. A key in INT_KEYS has to stand in PLAIN_KEYS too, since that
// is the table applyPlainKeys walks.
bool isIntKey(const char* key)
{
    return std::any_of(std::begin(INT_KEYS), std::end(INT_KEYS),
                       [key](const char* k) { return std::strcmp(k, key) == 0; });
}

// Builds a numbered key: "gear%d" with 3 gives "gear3". The pattern is used as the format string
// itself, so it must hold exactly one %d and no other conversion. A result longer than 95
// characters is cut.
std::string format(const char* pattern, int index)
{
    char text[96];
    std::snprintf(text, sizeof(text), pattern, index);
    return text;
}

// A parameter of at least `size` bytes, or NULL; one that is there but smaller is reported.
void* parameterOfSize(IScriptEnvironment& environment, const char* name, size_t size)
{
    void* value = environment.getParameter(name);
    if (!value)
        return nullptr;
    // A larger parameter passes, because callers use just its leading bytes. The type is not
    // compared, so the caller has to know what the parameter holds.
    if (environment.getParameterSize(name) < size) {
        LOG_WRN(BASE, "Script parameter %s is too small for its value: not set.", name);
        return nullptr;
    }
    return value;
}

// The pointer leads into the environment's own storage, so writing through it sets the parameter.
// It should not be kept across a step that adds parameters, because the block can move then.
float* floatParameter(IScriptEnvironment& environment, const std::string& name)
{
    return static_cast<float*>(parameterOfSize(environment, name.c_str(), sizeof(float)));
}

int32_t* intParameter(IScriptEnvironment& environment, const std::string& name)
{
    return static_cast<int32_t*>(parameterOfSize(environment, name.c_str(), sizeof(int32_t)));
}

// Writes where the script must have declared the parameter; reports it otherwise.
void writeFloat(IScriptEnvironment& environment, const std::string& name, float value)
{
    // parameterOfSize gives NULL for two reasons and has already reported a parameter that is too
    // small. The second lookup lets this warning through for a missing one alone, so one problem
    // logs one line.
    if (float* target = floatParameter(environment, name))
        *target = value;
    else if (!environment.getParameter(name.c_str()))
        LOG_WRN(BASE, "Script environment has no parameter %s: not set.", name.c_str());
}

void writeInt(IScriptEnvironment& environment, const std::string& name, int32_t value)
{
    if (int32_t* target = intParameter(environment, name))
        *target = value;
    else if (!environment.getParameter(name.c_str()))
        LOG_WRN(BASE, "Script environment has no parameter %s: not set.", name.c_str());
}

// A text parameter takes the value: a text of its own in place, or a pointer parameter a heap
// copy that belongs to the script from then on.
void writeText(IScriptEnvironment& environment, const char* name, const std::string& value)
{
    void* target = environment.getParameter(name);
    // A script without this text is left alone with no warning, unlike in writeFloat and writeInt.
    if (!target)
        return;
    if (environment.getParameterType(name) == 12 /* text */) {
        const size_t room = environment.getParameterSize(name);
        // snprintf cuts the value to the room and keeps the terminating zero: 8 bytes hold seven
        // characters. A size of 0 has no place even for the zero.
        if (room > 0)
            std::snprintf(static_cast<char*>(target), room, "%s", value.c_str());
    } else if (environment.getParameterSize(name) >= sizeof(char*)) {
        // The block owns the copy: a text written by an earlier load goes.
        char** text = static_cast<char**>(target);
        // free accepts NULL, so an empty pointer is fine on the first load. The parameter must
        // hold NULL or a heap text; a script that started it off with a literal would have that
        // literal passed to free.
        std::free(*text);
        *text = duplicateString(value.c_str());
    } else {
        LOG_WRN(BASE, "Script parameter %s is too small for its value: not set.", name);
    }
}

// A count that a file sets, held to what the lists may hold.
int heldCount(int count, const char* key)
{
    // The result sizes heap lists and becomes the script's own count, so both ends are closed: -3
    // becomes 0, and a value above MAX_LIST_COUNT becomes that limit.
    if (count >= 0 && count <= cScriptConfigResource::MAX_LIST_COUNT)
        return count;
    LOG_WRN(BASE, "%s of %d is out of range: %d used.", key, count,
            count < 0 ? 0 : cScriptConfigResource::MAX_LIST_COUNT);
    return count < 0 ? 0 : cScriptConfigResource::MAX_LIST_COUNT;
}

// The list parameter (a pointer to a heap array) reallocated to count elements; NULL when the
// environment has no such parameter or the count is 0.
template <class T> T* resizeList(IScriptEnvironment& environment, const char* name, int count)
{
    auto* slot = static_cast<void**>(parameterOfSize(environment, name, sizeof(void*)));
    if (!slot)
        return nullptr;
    // A count of 0 is handled apart because realloc with size 0 does not behave the same in all C
    // libraries. Clearing the slot lets a later call start from NULL, which realloc treats as a
    // fresh allocation.
    if (count <= 0) {
        std::free(*slot);
        *slot = nullptr;
        return nullptr;
    }
    // Elements that still fit are kept and added ones are uninitialised, so callers fill the whole
    // list afterwards. They are moved as raw bytes, which limits T to plain types such as int32_t
    // and char*. If realloc fails the old block is still valid, hence the separate variable:
    // assigning straight to the slot would lose that block.
    void* grown = std::realloc(*slot, static_cast<size_t>(count) * sizeof(T));
    if (!grown)
        return nullptr;
    *slot = grown;
    return static_cast<T*>(grown);
}

// Frees the first count texts of a list of texts.
void freeTexts(IScriptEnvironment& environment, const char* name, int count)
{
    // Has to run while count still tells how many texts the list holds. Freed elements are set to
    // NULL, so a second call over the same list frees nothing twice. The array itself stays, for
    // resizeList to grow, shrink or free.
    auto* slot = static_cast<char***>(parameterOfSize(environment, name, sizeof(void*)));
    if (!slot || !*slot)
        return;
    for (int k = 0; k < count; ++k) {
        std::free((*slot)[k]);
        (*slot)[k] = nullptr;
    }
}

} // namespace

// Who drives a car: the prefix of its cameras' names and its player number.
struct cScriptConfigResource::tCarOwner {
    // These defaults stand when no registered object has followCamera in its name.
    const char* prefix = "Player_";
    int player = 0;
};

// Each camera leaves the container and the graph before its reference is released, so that neither
// is left with a pointer to a freed object. The lookups rely on the named objects still being
// registered and alive. A missing graph or chassis skips its own step, while a missing container
// also raises an assertion.
cScriptConfigResource::~cScriptConfigResource()
{
    auto* chassis = dynamic_cast<IDependencyNode*>(findNamed("chasisObject"));
    auto* cameraContainer = dynamic_cast<ICameraContainer*>(findNamed("cameraContainer"));
    auto* graph = dynamic_cast<cDependencyGraph*>(findNamed("dependencyGraph"));
    for (auto& [type, camera] : createdCameras) {
        if (!camera)
            continue;
        if (KV_ASSERT(BASE, cameraContainer != NULL))
            cameraContainer->removeCamera(camera);
        if (graph) {
            // Takes back the link from the chassis that was queued when the camera was placed,
            // before the camera itself leaves the graph.
            if (chassis)
                graph->removeLink(chassis, camera);
            camera->remove(graph);
        }
        releaseObject(camera);
    }
}

void cScriptConfigResource::addBaseNamed(const char* name, IBase* object)
{
    // A NULL name is stored as an empty one, because a std::string cannot be built from NULL. A
    // name may be added twice: both pairs stay, and findNamed returns the one that stands first.
    // No reference is taken here, so the caller must remove the object before it dies.
    namedObjects.emplace_back(name ? name : "", object);
}

void cScriptConfigResource::removeBase(IBase* object)
{
    for (size_t i = 0; i < namedObjects.size();) {
        if (namedObjects[i].second == object) {
            // The last pair fills the gap and i stays put, so that the moved pair is tested next.
            // Removing X from A, X, B, X gives A, X, B and then A, B. One call thus clears an
            // object that was added under several names, but the order of the remaining pairs may
            // change.
            namedObjects[i] = namedObjects.back();
            namedObjects.pop_back();
        } else {
            ++i;
        }
    }
}

IBase* cScriptConfigResource::findNamed(const char* name) const
{
    // The callers put the result through dynamic_cast, which passes NULL on. An unknown name and
    // an object of the wrong type therefore look the same to them.
    for (const auto& [entryName, object] : namedObjects)
        if (entryName == name)
            return object;
    return nullptr;
}

void cScriptConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    // A base that is no script environment gives NULL here. The cameras are still configured then,
    // and the steps that write parameters are left out.
    auto* environment = dynamic_cast<IScriptEnvironment*>(base);
    if (environment) {
        applyPlainKeys(*configReader, *environment);
        applyWheelSlip(*environment);
        // Raised once the plain values and the wheel multipliers are in. Curves, modifiers,
        // cameras and lists are handled after it.
        if (int32_t* loaded = intParameter(*environment, "environmentLoaded"))
            *loaded = 1;
        applyCurves(*configReader, *environment);
        applyAiModifiers(*configReader, *environment);
    }
    const tCarOwner owner = applyFollowCameras(*configReader);
    makeExtraCameras(*configReader, environment, owner);
    if (environment)
        applyLists(*configReader, *environment);
    // Texts taken from the reader were copied on the way, so nothing set above depends on it any
    // more.
    releaseObject(configReader);
}

void cScriptConfigResource::applyPlainKeys(cConfigReader& reader, IScriptEnvironment& environment)
{
    // The table covers several kinds of file, while a script declares the parameters of its own
    // kind. A parameter that is absent is therefore skipped without a warning. The current value
    // is passed as the fallback, so a key the file leaves out keeps the script's own default.
    for (const char* key : PLAIN_KEYS) {
        if (isIntKey(key)) {
            if (int32_t* value = intParameter(environment, key))
                *value = reader.getInt(key, *value);
        } else if (float* value = floatParameter(environment, key)) {
            *value = reader.getFloat(key, *value);
        }
    }
    // The fallback is the four-letter word NULL, not a null pointer. A text missing from the file
    // therefore replaces the current one, unlike a missing number.
    for (const char* key : TEXT_KEYS)
        if (environment.getParameter(key))
            writeText(environment, key, reader.getText(key, "NULL"));
}

void cScriptConfigResource::applyWheelSlip(IScriptEnvironment& environment)
{
    // The file gives one multiplier per axle and the script wants one per wheel, so each is
    // written to the left and the right side. This has to follow applyPlainKeys, which stores the
    // axle values. A script that has both axle values but lacks a wheel parameter gets a warning
    // for it.
    const float* front = floatParameter(environment, "wheelSlipMultiplierFront");
    const float* rear = floatParameter(environment, "wheelSlipMultiplierRear");
    if (!front || !rear)
        return;
    const float frontValue = *front, rearValue = *rear;
    writeFloat(environment, "wheelSlipMultiplierFrontLeft", frontValue);
    writeFloat(environment, "wheelSlipMultiplierFrontRight", frontValue);
    writeFloat(environment, "wheelSlipMultiplierRearLeft", rearValue);
    writeFloat(environment, "wheelSlipMultiplierRearRight", rearValue);
}

void cScriptConfigResource::applyCurves(cConfigReader& reader, IScriptEnvironment& environment)
{
    // The counts are floats of the file; their lowest eight bits count.
    if (const float* count = floatParameter(environment, "nTorquePoints")) {
        // The fraction is cut before the low byte is taken: 7.9 gives 7 and 260 gives 4. The byte
        // also bounds the loop to 255 passes.
        const uint8_t n = static_cast<uint8_t>(static_cast<int>(*count));
        for (int i = 0; i < n; ++i)
            for (const char* axis : {"torquePoint%dX", "torquePoint%dY"}) {
                // Each point has two keys, so i = 2 reads torquePoint2X and torquePoint2Y. Both
                // fall back to 1, not to the value the script holds.
                const std::string key = format(axis, i);
                if (float* value = floatParameter(environment, key))
                    *value = reader.getFloat(key.c_str(), 1.0f);
            }
    }
    if (const float* count = floatParameter(environment, "nGears")) {
        const uint8_t n = static_cast<uint8_t>(static_cast<int>(*count));
        for (int i = 0; i < n; ++i) {
            // gear0 to gear6 went through applyPlainKeys already, with the current value as
            // fallback. Here the fallback is 1, so a gear below nGears that the file leaves out
            // ends at 1, while the others keep the result of the plain pass.
            const std::string key = format("gear%d", i);
            if (float* value = floatParameter(environment, key))
                *value = reader.getFloat(key.c_str(), 1.0f);
        }
    }
}

void cScriptConfigResource::applyAiModifiers(cConfigReader& reader, IScriptEnvironment& environment)
{
    // The count was stored by applyPlainKeys from the same file, so this step has to come after
    // it.
    const int32_t* nAiDriveModifier = intParameter(environment, "nAiDriveModifier");
    if (!nAiDriveModifier)
        return;
    int count = *nAiDriveModifier;
    if (const int32_t* maxNumAiModifiers = intParameter(environment, "maxNumAiModifiers")) {
        KV_ASSERT(BASE, *nAiDriveModifier < *maxNumAiModifiers);
        // The parameters of the modifiers beyond the script's room are not written.
        count = std::min(count, *maxNumAiModifiers);
    }
    // MAX_CAMERAS serves as the ceiling for modifiers as well, and a negative count becomes 0,
    // which makes the loop do nothing.
    count = std::clamp(count, 0, MAX_CAMERAS);

    // Ties the name of a modifier in the file to the number written for the script.
    struct tModifier {
        const char* name;
        int32_t type;
    };
    static constexpr tModifier MODIFIERS[] = {
        {"maxTorque", 0}, {"brakeForce", 1}, {"aeroCoeff", 2}, {"differentialLock", 3}};
    for (int k = 0; k < count; ++k) {
        // Slot k names a key, and its two values come from that key with a suffix. If
        // driveModifier_1 is brakeForce, aiModifier_1_type becomes 1, and aiModifier_1_0_value and
        // aiModifier_1_1_value take brakeForce_0 and brakeForce_1. The fallback none matches no
        // table entry, so such a slot keeps what it had. Two slots with the same name get the same
        // values.
        const std::string name = reader.getText(format("driveModifier_%d", k).c_str(), "none");
        for (const tModifier& modifier : MODIFIERS) {
            if (name != modifier.name)
                continue;
            const std::string key = modifier.name;
            writeInt(environment, format("aiModifier_%d_type", k), modifier.type);
            writeFloat(environment, format("aiModifier_%d_0_value", k), reader.getFloat((key + "_0").c_str(), 0.0f));
            writeFloat(environment, format("aiModifier_%d_1_value", k), reader.getFloat((key + "_1").c_str(), 1.0f));
        }
    }
}

// The camera number is ignored, so follow cameras share one set of defaults. Each value is used
// just where the file lacks the matching key.
cScriptConfigResource::tFollowCameraDefaults cScriptConfigResource::followCameraDefaults(int) const
{
    return {{0.0f, 0.3f, -1.0f}, {0.0f, 0.3f, -1.0f}, 4.0f, 4.0f, 9.0f};
}

cScriptConfigResource::tCarOwner cScriptConfigResource::applyFollowCameras(cConfigReader& reader)
{
    tCarOwner owner;
    // Holds the objects in the order of namedObjects, so index i means the same pair in both.
    // Inside this method the name hides the member that load casts to a script environment.
    std::vector<IBase*> base;
    for (const auto& entry : namedObjects)
        base.push_back(entry.second);
    for (size_t i = 0; i < namedObjects.size(); ++i) {
        const std::string& name = namedObjects[i].first;
        const size_t at = name.find("followCamera");
        if (at == std::string::npos)
            continue;
        int player = 0;
        // sscanf returns 1 as soon as the number is read, whether or not the dash follows, so the
        // dash is looked for separately. 2-Ai_followCamera3 gives player 2, and a name that starts
        // with a letter gives 0.
        if (std::sscanf(name.c_str(), "%d-", &player) != 1 || name.find('-') == std::string::npos)
            player = 0;
        // The owner is taken before the object is tested, so the name alone is enough even if the
        // camera is NULL or of another class. When several names match, the last one in the list
        // decides.
        owner.player = player;
        owner.prefix = name.find("Ai_") != std::string::npos      ? "Ai_"
                       : name.find("Multi_") != std::string::npos ? "Multi_"
                                                                  : "Player_";
        if (!base[i] || !KV_ASSERT(BASE, base[i]->classId == ClassID::CAMERA_FOLLOW))
            continue;
        int n = 0;
        // Reads the number right behind the word: followCamera3 gives n = 3, which selects keys
        // such as cameraFollow3_disp_x. Without a number there are no keys to look for, and the
        // camera keeps its settings.
        const int succesRead = std::sscanf(name.c_str() + at + std::strlen("followCamera"), "%d", &n);
        auto* camera = dynamic_cast<IFollowCamera*>(base[i]);
        if (!KV_ASSERT(BASE, succesRead == 1) || !camera)
            continue;

        auto axisKey = [n](const char* part, char axis) {
            char key[96];
            std::snprintf(key, sizeof(key), "cameraFollow%d_%s_%c", n, part, axis);
            return std::string(key);
        };
        // Each axis falls back on its own, so a file can give y alone and leave x and z at their
        // defaults.
        auto read3 = [&](const char* part, const glm::vec3& defaults) {
            return glm::vec4(reader.getFloat(axisKey(part, 'x').c_str(), defaults.x),
                             reader.getFloat(axisKey(part, 'y').c_str(), defaults.y),
                             reader.getFloat(axisKey(part, 'z').c_str(), defaults.z), 0.0f);
        };
        const tFollowCameraDefaults defaults = followCameraDefaults(n);
        const glm::vec4 displacement = read3("disp", glm::make_vec3(defaults.displacement));
        camera->setDisplacement(displacement);
        // Needs the displacement read just above: its mirror image in x is the fallback. A
        // displacement of (0.5, 0.3, -1) gives (-0.5, 0.3, -1) unless the file has reverseDisp
        // keys.
        camera->setReverseDisplacement(
            read3("reverseDisp", glm::vec3(-displacement.x, displacement.y, displacement.z)));
        camera->setView(read3("view", glm::make_vec3(defaults.view)));
        camera->setLag(reader.getFloat(format("cameraFollow%d_lag", n).c_str(), defaults.lag),
                       reader.getFloat(format("cameraFollow%d_yLag", n).c_str(), defaults.yLag));
        camera->setTurn(reader.getFloat(format("cameraFollow%d_turn", n).c_str(), defaults.turn));
    }
    return owner;
}

void cScriptConfigResource::makeExtraCameras(cConfigReader& reader, IScriptEnvironment* environment,
                                             const tCarOwner& owner)
{
    // The chassis is what the new cameras are attached to and the container is what holds them, so
    // without either no camera is made. The graph and the input are optional and are tested where
    // they are used.
    auto* chassis = dynamic_cast<IObject*>(findNamed("chasisObject"));
    auto* cameraContainer = dynamic_cast<ICameraContainer*>(findNamed("cameraContainer"));
    if (!chassis || !cameraContainer)
        return;
    auto* graph = dynamic_cast<cDependencyGraph*>(findNamed("dependencyGraph"));
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    int nCamera = reader.getInt("nCamera", 0);
    // The warning shows the file's value, so it comes before the clamp. A negative count ends as 0
    // and a large one as MAX_CAMERAS.
    if (nCamera < 0 || nCamera > MAX_CAMERAS) {
        LOG_WRN(BASE, "nCamera of %d in <%s> is out of range.", nCamera, filename ? filename : "");
        nCamera = std::clamp(nCamera, 0, MAX_CAMERAS);
    }

    // What every new camera gets: its input, its place in the container and after the car.
    auto place = [&](ICamera* camera, const char* fullName) {
        IInputComponent* inputComponent = camera->getInputComponent();
        // A camera without an input component, or a run without an input system, is added with
        // NO_INPUT instead of a registered index.
        const uint8_t inputIndex =
            inputComponent && input ? input->registerInputComponent(inputComponent, 0) : ICameraContainer::NO_INPUT;
        cameraContainer->addCamera(camera, inputIndex, fullName);
        if (graph) {
            // The link makes the camera depend on the chassis, so that it follows the car's
            // position of the same frame. The destructor removes both the link and the node again.
            graph->queueLink(chassis, camera, 1, 0);
            camera->insert(graph, 1);
        }
    };

    for (int s = 0; s < nCamera; ++s) {
        // A missing type reads as the word null. That and other words besides attached and
        // TvCamera match no branch below, so the entry makes no camera.
        const std::string type = reader.getText(format("camera%dType", s).c_str(), "null");
        const std::string name = reader.getText(format("camera%dName", s).c_str(), "null");
        char fullName[256];
        // Joins the owner and the camera's name: prefix Ai_, name rear and player 2 give
        // Ai_rear<2>. This keeps equal camera names of different cars apart in the container and
        // in the replay.
        std::snprintf(fullName, sizeof(fullName), "%s%s<%d>", owner.prefix, name.c_str(), owner.player);
        ICamera* existing = static_cast<size_t>(s) < createdCameras.size() ? createdCameras[s].second : nullptr;

        if (type == "attached") {
            const std::string config = reader.getText(format("camera%dConfig", s).c_str(), "null");
            const float offset[3] = {reader.getFloat(format("camera%dPositionX", s).c_str(), 0.0f),
                                     reader.getFloat(format("camera%dPositionY", s).c_str(), 0.0f),
                                     reader.getFloat(format("camera%dPositionZ", s).c_str(), 0.0f)};
            glm::vec3 view(reader.getFloat(format("camera%dViewDirectionX", s).c_str(), 0.0f),
                           reader.getFloat(format("camera%dViewDirectionY", s).c_str(), 0.0f),
                           reader.getFloat(format("camera%dViewDirectionZ", s).c_str(), 0.0f));
            ICamera* camera = existing;
            if (camera) {
                // A camera that was made as another type is reported here. If it is not an
                // attached camera, the cast below gives NULL and the rest of the entry is skipped.
                if (createdCameras[s].first != "attached")
                    LOG_ASSERT_TEXT(BASE, "strcmp(cameraTypes[j], \"attached\") == 0");
            } else {
                camera = kernelNew<ICamera>(ClassID::CAMERA_ATTACHED);
                if (!camera)
                    continue;
                // Listed before it is configured, so the destructor releases the camera even if a
                // later step ends this pass early.
                createdCameras.emplace_back("attached", camera);
                if (auto* attached = dynamic_cast<IAttachedCamera*>(camera))
                    attached->setObject(chassis);
                place(camera, fullName);
                if (environment) {
                    // Unlike the heap lists of applyLists, this parameter is itself the array of
                    // pointers, so its byte size gives the room: 32 bytes hold four pointers of 8
                    // bytes. nAttachedCamera is both the count and the next free index, and it
                    // grows only when a camera is stored. A full list logs a warning, and the
                    // camera still works outside the script's list.
                    auto* cameras = static_cast<ICamera**>(environment->getParameter("attachedCameras"));
                    int32_t* nAttachedCamera = intParameter(*environment, "nAttachedCamera");
                    const uint32_t room = environment->getParameterSize("attachedCameras") / sizeof(ICamera*);
                    if (cameras && nAttachedCamera && *nAttachedCamera >= 0 &&
                        static_cast<uint32_t>(*nAttachedCamera) < room)
                        cameras[(*nAttachedCamera)++] = camera;
                    else if (cameras && nAttachedCamera)
                        LOG_WRN(BASE, "No room for attached camera %s in the script's list.", fullName);
                }
                // Done when the camera is made, so another load does not register an existing
                // camera twice. Without a replay system the camera is simply not recorded.
                if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM)) {
                    replay->registerTransform(fullName, camera->getTransform());
                    auto* attached = dynamic_cast<IAttachedCamera*>(camera);
                    if (IScriptEnvironment* own = attached ? attached->getEnvironment() : nullptr) {
                        char fovName[300];
                        // The suffix keeps this entry's name apart from the transform's, since the
                        // replay system finds entries by name.
                        std::snprintf(fovName, sizeof(fovName), "%s fov", fullName);
                        replay->registerScriptEnvironment(fovName, own, "fov");
                    }
                }
            }
            auto* attached = dynamic_cast<IAttachedCamera*>(camera);
            if (!attached)
                continue;
            // Reached by new and existing cameras alike, so a further load applies changed
            // settings to a camera that is already there.
            attached->setOffset(offset);
            // A camera without a view direction keeps the one it has.
            if (const float length = glm::length(view); length > 0.0f) {
                // Scales the direction to length 1: (0, 3, 4) has length 5 and becomes (0, 0.6,
                // 0.8). The length test keeps a zero vector, which is what three missing keys
                // give, from being divided by 0.
                view /= length;
                const float direction[3] = {view.x, view.y, view.z};
                attached->setDirection(direction);
            }
            // No config name means there is no file with shake and curve settings, so the camera
            // keeps those it has.
            if (config == "null")
                continue;
            auto* cameraReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
            if (!cameraReader)
                continue;
            char path[300];
            std::snprintf(path, sizeof(path), "ini\\%s", config.c_str());
            cameraReader->load(path, false);
            cConfigReader& ini = *cameraReader;
            attached->setShakeFactor(ini.getFloat("shakeFactorX", 0.0f), ini.getFloat("shakeFactorY", 0.0f));
            attached->setFadeShake(ini.getFloat("collisionShakeFadeTime", 2.0f), ini.getFloat("collisionShakeFactorX", 2.0f),
                                   ini.getFloat("collisionShakeFactorY", 2.0f),
                                   ini.getFloat("frontalCollisionShakeFactorX", 200.0f),
                                   ini.getFloat("frontalCollisionShakeFactorY", 200.0f));
            // The count is cut to its low byte, as in applyCurves, so 258 gives 2 points. A point
            // with missing keys is still set, with its fallbacks.
            const uint8_t nCurvePoint = static_cast<uint8_t>(ini.getInt("nCurvePoint", 0));
            for (int i = 0; i < nCurvePoint; ++i)
                attached->setCurvePoint(i, ini.getFloat(format("point%d_speed", i).c_str(), 0.0f),
                                        ini.getFloat(format("point%d_fov", i).c_str(), 65.0f),
                                        ini.getFloat(format("point%d_mb", i).c_str(), 1200.0f));
            const uint8_t nNitroCurvePoint = static_cast<uint8_t>(ini.getInt("nNitroCurvePoint", 0));
            for (int i = 0; i < nNitroCurvePoint; ++i)
                attached->setNitroCurvePoint(i, ini.getFloat(format("nitroPoint%d_nitro", i).c_str(), 0.0f),
                                             ini.getFloat(format("nitroPoint%d_fov", i).c_str(), 65.0f),
                                             ini.getFloat(format("nitroPoint%d_mb", i).c_str(), 1200.0f));
            // Nothing between the load and this line leaves the pass, so the camera's reader is
            // released each time one was made.
            releaseObject(cameraReader);
        } else if (type == "TvCamera") {
            // A TV camera takes no settings from the file beyond its name, so an existing one
            // needs no further work.
            if (existing)
                continue;
            ICamera* camera = kernelNew<ICamera>(ClassID::CAMERA_TV);
            if (!camera)
                continue;
            createdCameras.emplace_back("TvCamera", camera);
            if (auto* tv = dynamic_cast<ICameraTV*>(camera))
                tv->setObject(chassis);
            place(camera, fullName);
        }
    }
}

void cScriptConfigResource::applyLists(cConfigReader& reader, IScriptEnvironment& environment)
{
    if (int32_t* nItem = intParameter(environment, "nItem")) {
        const int count = heldCount(reader.getInt("nItem", 0), "nItem");
        // Runs with the old count, before it is replaced, so that each name of the previous load
        // is freed.
        freeTexts(environment, "itemNames", std::max(*nItem, 0));
        // With an unchanged count the two arrays are kept and merely filled again.
        if (count != *nItem) {
            *nItem = count;
            resizeList<char*>(environment, "itemNames", count);
            resizeList<int32_t>(environment, "itemScores", count);
        }
        // The slots are read again instead of using what resizeList returned, because the resize
        // may have been skipped. An array that does not exist is passed over in the loop.
        auto** names = static_cast<char***>(parameterOfSize(environment, "itemNames", sizeof(void*)));
        auto** scores = static_cast<int32_t**>(parameterOfSize(environment, "itemScores", sizeof(void*)));
        for (int k = 0; k < *nItem; ++k) {
            if (scores && *scores)
                (*scores)[k] = reader.getInt(format("item_%d_score", k).c_str(), 0);
            // Each element gets a heap copy of its own, which the freeTexts call of the next load
            // releases.
            if (names && *names)
                (*names)[k] = duplicateString(reader.getText(format("item_%d_name", k).c_str(), "NULL").c_str());
        }
    }

    // One set of code serves three groups whose names differ by this word. Drift uses the count
    // nEncourageDriftText, the lists encourageDriftScores and encourageDriftTextIDs, and keys such
    // as encourageDriftText_0_score.
    for (const char* kind : {"Drift", "Draft", "Item"}) {
        const std::string countName = std::string("nEncourage") + kind + "Text";
        int32_t* nText = intParameter(environment, countName);
        if (!nText)
            continue;
        *nText = heldCount(reader.getInt(countName.c_str(), 0), countName.c_str());
        auto* scores = resizeList<int32_t>(environment, (std::string("encourage") + kind + "Scores").c_str(), *nText);
        auto* ids = resizeList<int32_t>(environment, (std::string("encourage") + kind + "TextIDs").c_str(), *nText);
        // The %d stays in the prefix and is filled in by format once the ending is added, so k = 2
        // gives encourageDriftText_2_textId.
        const std::string prefix = std::string("encourage") + kind + "Text_%d_";
        for (int k = 0; k < *nText; ++k) {
            if (scores)
                scores[k] = reader.getInt(format((prefix + "score").c_str(), k).c_str(), 0);
            if (ids)
                ids[k] = reader.getInt(format((prefix + "textId").c_str(), k).c_str(), 0);
        }
    }

    if (int32_t* nCar = intParameter(environment, "nCarProperty")) {
        // The order matters: free the texts, then replace the count, then resize. If a list shrank
        // from 5 to 3 first, the last two pointers would be gone before their texts were freed.
        freeTexts(environment, "carNames", std::max(*nCar, 0));
        *nCar = heldCount(reader.getInt("nCarProperty", 0), "nCarProperty");
        auto* names = resizeList<char*>(environment, "carNames", *nCar);
        auto* handlings = resizeList<int32_t>(environment, "carHandlings", *nCar);
        auto* accelerations = resizeList<int32_t>(environment, "carAccelerations", *nCar);
        auto* maxSpeeds = resizeList<int32_t>(environment, "carMaxSpeeds", *nCar);
        // The lists are independent: one that the script does not declare is NULL and is skipped,
        // while the others are still filled.
        for (int k = 0; k < *nCar; ++k) {
            if (names)
                names[k] = duplicateString(reader.getText(format("car_%d_Name", k).c_str(), "NULL").c_str());
            if (handlings)
                handlings[k] = reader.getInt(format("car_%d_Handling", k).c_str(), 0);
            if (accelerations)
                accelerations[k] = reader.getInt(format("car_%d_Acceleration", k).c_str(), 0);
            if (maxSpeeds)
                maxSpeeds[k] = reader.getInt(format("car_%d_MaxSpeed", k).c_str(), 0);
        }
    }

    if (int32_t* nRace = intParameter(environment, "nRaceProperty")) {
        freeTexts(environment, "raceNames", std::max(*nRace, 0));
        *nRace = heldCount(reader.getInt("nRaceProperty", 0), "nRaceProperty");
        auto* names = resizeList<char*>(environment, "raceNames", *nRace);
        // The integer lists with the key each element comes from.
        static constexpr const char* INT_LISTS[][2] = {
            {"raceTypes", "race_%d_Type"},
            {"raceShotIds", "race_%d_ShotId"},
            {"raceDifficulties", nullptr},
            {"raceGoldTrophyTimeMin", "race_%d_GoldTrophyTimeMin"},
            {"raceGoldTrophyTimeSec", "race_%d_GoldTrophyTimeSec"},
            {"raceGoldTrophyTimeMiliSec", "race_%d_GoldTrophyTimeMiliSec"},
            {"raceSilverTrophyTimeMin", "race_%d_SilverTrophyTimeMin"},
            {"raceSilverTrophyTimeSec", "race_%d_SilverTrophyTimeSec"},
            {"raceSilverTrophyTimeMiliSec", "race_%d_SilverTrophyTimeMiliSec"},
            {"raceBronzeTrophyTimeMin", "race_%d_BronzeTrophyTimeMin"},
            {"raceBronzeTrophyTimeSec", "race_%d_BronzeTrophyTimeSec"},
            {"raceBronzeTrophyTimeMiliSec", "race_%d_BronzeTrophyTimeMiliSec"},
        };
        // Runs parallel to INT_LISTS: lists[l] is the array for row l, or NULL when the script
        // lacks it or there are no races.
        int32_t* lists[std::size(INT_LISTS)];
        for (size_t l = 0; l < std::size(INT_LISTS); ++l)
            lists[l] = resizeList<int32_t>(environment, INT_LISTS[l][0], *nRace);
        for (int k = 0; k < *nRace; ++k) {
            if (names)
                names[k] = duplicateString(reader.getText(format("race_%d_Name", k).c_str(), "NULL").c_str());
            for (size_t l = 0; l < std::size(INT_LISTS); ++l) {
                if (!lists[l])
                    continue;
                // A row with a key is a plain number, so k = 4 in the raceShotIds row reads
                // race_4_ShotId. The row without one, raceDifficulties, goes on to the text
                // conversion below.
                if (INT_LISTS[l][1]) {
                    lists[l][k] = reader.getInt(format(INT_LISTS[l][1], k).c_str(), 0);
                    continue;
                }
                // The file gives a word and the script gets a number: easy is 0, normal is 1 and
                // hard is 2, in upper or lower case. A missing key counts as easy without a
                // warning, while an unknown word is logged and also stored as 0.
                const std::string difficulty = reader.getText(format("race_%d_Difficulty", k).c_str(), "easy");
                int32_t value = 0;
                if (strcasecmp(difficulty.c_str(), "normal") == 0)
                    value = 1;
                else if (strcasecmp(difficulty.c_str(), "hard") == 0)
                    value = 2;
                else if (strcasecmp(difficulty.c_str(), "easy") != 0)
                    LOG_WRN(BASE, "Unrecognized difficulty: %s", difficulty.c_str());
                lists[l][k] = value;
            }
        }
    }
}
