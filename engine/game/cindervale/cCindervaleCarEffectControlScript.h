#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <memory>
#include <vector>

class IGeometry;
class IObject;
class IRenderComponent;
class cCindervaleCarEngineSound;
struct tDamageData;

// Everything of a car that is seen, heard and felt but does not drive it: the engine, crash,
// scrape, skid, drift, nitro, horn and gear sounds, the dents of body and glass, the lights, the
// wheels' smoke and skid-mark flags, the sparks, the car's HUD values, force feedback, the blink
// after a reset, the upside-down and stuck reset, the spot shadow and the nitro flames. Fed by
// the car control script through its block every physics step, stepped once per frame. Every
// car has its own script object: the lights, the engine sound and the damage mesh live here.
class cCindervaleCarEffectControlScript : public cModuleScript {
public:
    using tStruct = cCindervaleCarEffectControlScriptNativeStruct::tStruct;
    using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;
    static constexpr const char* STRUCT_NAME = cCindervaleCarEffectControlScriptNativeStruct::NAME;
    static constexpr uint32_t NUM_LIGHT_TYPES = 3;
    static constexpr uint32_t MAX_CARLIGHT_PER_TYPE = 4;
    static constexpr uint8_t NO_QUERY = 255;
    static constexpr const char* CRASH_CUES[cCindervaleCarEffectControlScriptNativeStruct::NUM_CRASH_SOUND] = {
        "crash_big",    "crash_med",    "crash_small",  "crash_verysmall", "crash_big",    "crash_med",
        "crash_small",  "carcar_big",   "carcar_med",   "carcar_verysmall", "simblock.000", "simblock.001",
        "simblock.002", "simblock.003", "simblock.004", "simblock.005",   "simblock.006", "simblock.007",
        "simblock.008", "roadsign",     "kasztni",      "garbage_container", "woobox",     "crash_extrabig"};
    static constexpr const char* SOUND_CUES[cCindervaleCarEffectControlScriptNativeStruct::NUM_SOUND] = {
        "surlodas", "skid", "sodrodas_mely", "nitroready", "nitro", "NitroUse", "gear_change", "horn"};
    enum tSound : int { SOUND_SCRAPE, SOUND_SKID, SOUND_DRIFT, SOUND_NITRO_READY, SOUND_NITRO, SOUND_NITRO_USE,
                        SOUND_GEAR_CHANGE, SOUND_HORN };
    static constexpr int CRASH_SIMBLOCK = 10;
    static constexpr int CRASH_ROADSIGN = 19;
    static constexpr int CRASH_GROUND = 20;
    static constexpr int CRASH_GARBAGE = 21;
    static constexpr int CRASH_WOOBOX = 22;
    static constexpr int CRASH_EXTRA_BIG = 23;

    cCindervaleCarEffectControlScript();
    ~cCindervaleCarEffectControlScript() override;

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);

    // Called by the car builder.
    void setCarEngineSoundCueNames(const char* firstCue, const char* secondCue);
    // kind 0 head, 1 brake, 2 reverse light; the light's slot, or -1 when refused.
    int addCarLightObject(IObject* object, uint32_t kind, uint8_t queryId);
    // The light's object, its query id in queryId; NULL for an empty slot.
    IObject* removeCarLightObject(uint32_t lightID, uint8_t* queryId);
    void setDamageMesh(IGeometry* geometry);
    void createBodyDamageData(IRenderComponent* component);
    void createGlassDamageData(IRenderComponent* component);

    cCindervaleCarEngineSound* getEngineSound() { return engineSound.get(); }
    tDamageData* getBodyDamageData() { return bodyDamageData.get(); }
    tDamageData* getGlassDamageData() { return glassDamageData.get(); }
    float getLightIntensity(uint32_t slot) const;
    float getUpsideDownTime() const { return upsideDownTime; }

private:
    struct tLight;

    void stepPause(tStruct& data);
    void stepSounds(tStruct& data, tCar* car, float dt);
    void stepCrashes(tStruct& data, tCar* car);
    void stepFadingSound(tStruct& data, int sound, float slip, float threshold, float& timer, float dt);
    void stepNitroSound(tStruct& data, tCar* car, float dt);
    void stepPlayRequests(tStruct& data);
    void stepWheelsAndSparks(tStruct& data, tCar* car);
    void stepLights(tStruct& data, float dt);
    void stepHud(tStruct& data, tCar* car, float dt);
    void stepDamage(tStruct& data);
    void stepSpotShadow(tStruct& data);
    void stepForceFeedback(tStruct& data, tCar* car);
    void stepReset(tStruct& data, tCar* car, float dt);
    void stepBlinking(tStruct& data, tCar* car, float dt);
    void stepNitro(tStruct& data, tCar* car);

    std::vector<std::unique_ptr<tLight>> lights;
    std::unique_ptr<cCindervaleCarEngineSound> engineSound;
    float upsideDownTime = 0.0f;
    float stuckTime = 0.0f;
    float lastPosition[3] = {};
    std::unique_ptr<tDamageData> bodyDamageData;
    std::unique_ptr<tDamageData> glassDamageData;
    std::vector<float> damageVertices;   // 4 floats per vertex
    std::vector<int32_t> damageIndices;
    uint32_t nDamageVertex = 0;
    uint8_t engineSoundStarted = 0;
    uint8_t pausedSeen = 0;
    uint8_t wrongWayRising = 1;
};

class cCindervaleCarEffectControlScriptResource : public IScriptResource {
public:
    cCindervaleCarEffectControlScriptResource() : IScriptResource(new cCindervaleCarEffectControlScript) {}
    // Asserts that the script has no engine sound yet.
    void setCarEngineSoundCueNames(const char* firstCue, const char* secondCue);
};
