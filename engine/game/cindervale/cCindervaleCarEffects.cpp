/*
 * Builds and tears down what surrounds a car's effect script: the effect and scoring components,
 * lights, shadow, engine sound, and the wheels' sparks, smoke and skid marks. initCarEffects
 * creates the two components first, since later steps write into their blocks, then wires pointers
 * between the blocks, registers the replay's entries and calls buildWheelEffects once per wheel.
 * What it makes is kept in the car's record, from which killCarEffects later finds it. Teardown
 * first cuts the transforms, graph links and render targets that still point at an object, and
 * only then releases it. The physics car must exist before initCarEffects runs.
 */
#include "engine/game/cindervale/cCindervaleCarEffects.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cModuleScript.h"
#include "engine/base/cConfigReader.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScript.h"
#include "engine/game/cindervale/cCindervaleCarEngineSound.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleScoringScript.h"
#include "engine/game/cindervale/cCindervaleSkidmarkScript.h"
#include "engine/game/cindervale/cCindervaleSmokeParticleScript.h"
#include "engine/game/cindervale/cCindervaleSparkEmitterScript.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleCarValues.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"
#include "engine/render/cParticleEmitter.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/script/IScriptResource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using tCarData = cCindervale::tCarData;

constexpr const char* EFFECT_STRUCT = "cCindervaleCarEffectControlScriptNativeStruct";
constexpr const char* SCORING_STRUCT = "cCindervaleScoringScriptNativeStruct";
// Indexed by wheel number, so wheel 0 is front left, 1 front right, 2 rear left and 3 rear right.
// The smoke table below must keep the same order.
constexpr const char* WHEEL_SKIDMARK_FLAGS[4] = {"wheelFrontLeftGenerateSkidmark", "wheelFrontRightGenerateSkidmark",
                                                 "wheelRearLeftGenerateSkidmark", "wheelRearRightGenerateSkidmark"};
constexpr const char* WHEEL_SMOKE_FLAGS[4] = {"wheelFrontLeftGenerateSmoke", "wheelFrontRightGenerateSmoke",
                                              "wheelRearLeftGenerateSmoke", "wheelRearRightGenerateSmoke"};
// The effect block's members that a replay records.
constexpr const char* EFFECT_REPLAY_MEMBERS[] = {
    "crashTimer", "skidTimer", "driftTimer", "nitroTimer", "engineRpm", "chasisMatrix", "wheelIsSlip",
    "wheelIsDrift", "gasPedal", "gearChange", "velocity", "wheelSlipFrontLeft", "wheelSlipFrontRight",
    "wheelSlipRearLeft", "wheelSlipRearRight", "isBrake", "isReverse", "nitroKey", "nitroUsed", "nitroLevel",
    "aiNitroOverride", "carFlashingTime", "carFlashingVisibleChangeTime", "carFlashingVisible", "wrongWayTime",
    "haveSpark", "glassDamageDataVertexWeightArray", "bodyDamageDataVertexWeightArray", "crashPositions",
    "crashSoundPlay", "soundPlay"};
// These texts are looked up in the spark script's environment and also become part of the
// recording's entry names, so their spelling has to stay as it is.
constexpr const char* SPARK_REPLAY_MEMBERS[] = {"contactPosition", "contactNormal", "sparkWidthModifier",
                                                "spartSpeedModifier", "generate"};

// Names come in pairs for each kind of light, and initCarEffects derives the kind from the
// position: index / 2 gives 0 for the head lights, 1 for the brake lights and 2 for the reverse
// lights. A new name must keep that pairing.
constexpr const char* LIGHT_OBJECT_NAMES[] = {"flare_elso",  "additive_elso",  "flare_fek",
                                              "additive_fek", "flare_tolato", "additive_tolato"};
// 3 kinds of 4 lights each give 12 slots, so teardown walks slots 0 to 11.
constexpr uint32_t NUM_LIGHT_SLOTS =
    cCindervaleCarEffectControlScript::NUM_LIGHT_TYPES * cCindervaleCarEffectControlScript::MAX_CARLIGHT_PER_TYPE;

// Goes from component to resource to script and gives NULL if any link is absent or the script is
// of another class. It needs the resource alive, so teardown calls it before deleteComponent.
cCindervaleCarEffectControlScript* effectScriptOf(IScriptComponent* component)
{
    IScriptResource* resource = component ? component->getResource() : nullptr;
    return resource ? dynamic_cast<cCindervaleCarEffectControlScript*>(resource->getScript()) : nullptr;
}

IRender* renderer()
{
    return kernelSingleton<IRender>(ClassID::RENDER);
}

// Does nothing when the game's pause node is of another class or absent, or when the component has
// no environment. A car can therefore be built without a pause.
void registerWithPause(cCindervale& game, IScriptComponent* component)
{
    if (auto* pause = dynamic_cast<cCindervalePause*>(game.pauseNode); pause && component && component->getEnvironment())
        cCindervalePause::registerBase(component->getEnvironment(), pause);
}

// The effect resource with its engine sound, whose two cues the car ini may name.
IScriptResource* newCarEffectScriptResource(const tCarData& record)
{
    // The defaults hold when the car has no ini, when no reader can be made, and for a cue that
    // the ini does not name.
    auto* resource = new cCindervaleCarEffectControlScriptResource();
    std::string onCue = "car1_on";
    std::string offCue = "car1_off";
    if (record.carConfigResource && record.carConfigResource->filename)
        if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
            reader->load(record.carConfigResource->filename, false);
            cCindervaleCarValues::reportMissing(*reader, record.carConfigResource->filename);
            onCue = reader->getText("engineSoundOnCueName", "car1_on");
            offCue = reader->getText("engineSoundOffCueName", "car1_off");
            // Both cue names were copied into the strings above, so the reader can go before they
            // are used.
            releaseObject(reader);
        }
    resource->setCarEngineSoundCueNames(onCue.c_str(), offCue.c_str());
    return resource;
}

// The type is checked first because the result is used as the address of a whole block. A
// parameter of another type gives NULL instead of a pointer to something smaller.
void* structOf(IScriptEnvironment* environment, const char* name)
{
    if (!environment || environment->getParameterType(name) != IScript::SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return environment->getParameter(name);
}

// Gives NULL for a NULL resource or when the kernel makes no component, and callers test for that
// to leave out the effect. The resource must be set before anyone asks the component for its
// environment.
IScriptComponent* newComponent(IScriptResource* resource, const char* name)
{
    auto* component = resource ? kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT) : nullptr;
    if (!component)
        return nullptr;
    component->setName(name);
    component->setResource(resource);
    return component;
}

IRenderComponent* cindervaleCarEffectsRenderOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// The resource is read before the component is released, because afterwards the component can no
// longer be asked for it. Both are released here, so a resource must not be shared between two
// components that end this way.
void deleteComponent(IScriptComponent* component)
{
    if (!component)
        return;
    IScriptResource* resource = component->getResource();
    releaseObject(component);
    releaseObject(resource);
}

// Makes the three particle effects of wheel w. Each part stands alone: if its component cannot be
// made, the others are still built. Each part stores its component and emitter in the record,
// registers with the pause, wires a pointer into the effect block, joins the dependency graph and
// names its entries in the replay.
void buildWheelEffects(tCarEffectsSetUp& s, uint8_t w, IScriptEnvironment* effectEnvironment)
{
    cCindervale& game = s.game;
    tCarData& record = s.record;
    ICarPhysicsComponent* car = record.car;
    IRenderTarget* main = game.mainRenderTarget;
    // Particle setting 1 is the one that uses the depth target. Other nonzero values still build
    // the smoke, but without it.
    const bool softParticles = game.options && game.options->getParticles() == 1;
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    cCindervaleCarControlScriptNativeStruct::tStruct* data = record.controlComponent ? record.controlComponent->getCarData() : nullptr;
    IScriptEnvironment* carEnvironment = record.controlComponent ? record.controlComponent->getEnvironment() : nullptr;
    char name[64];

    // Sparks where the car scrapes.
    if (IScriptComponent* spark = newComponent(new cCindervaleSparkEmitterScriptResource(), "sparkScriptComponent")) {
        record.sparkComponents[w] = spark;
        registerWithPause(game, spark);
        // For w = 2 this gives "spark2ScriptEnvironment", a member name that sparkEnvironment(2)
        // reads back.
        std::snprintf(name, sizeof(name), "spark%dScriptEnvironment", w);
        // The effect script drives the emitter through its own block's member of that name.
        setEnvironmentPointer(carEnvironment, name, spark->getEnvironment());
        setEnvironmentPointer(effectEnvironment, name, spark->getEnvironment());
        if (auto* emitter = kernelNew<cSparkEmitter>(ClassID::SPARK_EMITTER)) {
            record.sparkEmitters[w] = emitter;
            if (main && emitter->getRenderComponent())
                main->addRenderComponent(emitter->getRenderComponent());
            emitter->setControlScript(spark);
        }
        // The first argument of queueLink runs before the second, so the spark script steps after
        // the physics car has moved.
        if (s.graph)
            s.graph->queueLink(car, spark, 1, 0);
        if (replay)
            for (const char* member : SPARK_REPLAY_MEMBERS) {
                // Car 0, wheel 2 and "generate" give "car0_spark2_generate". The car and wheel
                // numbers keep the entries of equal scripts apart.
                std::snprintf(name, sizeof(name), "car%d_spark%d_%s", s.n, w, member);
                replay->registerScriptEnvironment(name, spark->getEnvironment(), member);
            }
    }

    // Smoke from the tyre.
    if (IScriptComponent* smoke = newComponent(new cCindervaleSmokeParticleScriptResource(), "smokeScriptComponent")) {
        record.smokeComponents[w] = smoke;
        registerWithPause(game, smoke);
        if (auto* emitter = kernelNew<cParticleEmitter>(ClassID::PARTICLE_EMITTER)) {
            record.smokeEmitters[w] = emitter;
            emitter->setControlScript(smoke);
            IObject* object = emitter->getObject();
            car->attachObjectToWheel(object, w);
            if (main && cindervaleCarEffectsRenderOf(object))
                main->addRenderComponent(cindervaleCarEffectsRenderOf(object));
            if (s.graph) {
                smoke->insert(s.graph, 1);
                if (object)
                    object->insert(s.graph, 1);
            }
            // The smoke reads the depth target, so that target has to be ready before the smoke
            // object. The link enforces this order, and initCarEffects adds the step before it,
            // chassis to depth target.
            if (softParticles && game.depthRenderTarget) {
                emitter->setDepthRenderTarget(game.depthRenderTarget);
                if (s.graph && object)
                    s.graph->queueLink(game.depthRenderTarget, object, 1, 0);
            }
            if (replay && object) {
                std::snprintf(name, sizeof(name), "car%d_smoke%d", s.n, w);
                replay->registerTransform(name, object->getTransform());
            }
        }
        // Stores the address of the smoke script's "generate" value, so the effect script can
        // raise the flag directly without a lookup by name. It is done outside the emitter's
        // block, so the pointer is valid even if no emitter was made. Without a smoke environment
        // it becomes NULL.
        setEnvironmentPointer(effectEnvironment, WHEEL_SMOKE_FLAGS[w], smoke->getEnvironment() ? smoke->getEnvironment()->getParameter("generate") : nullptr);
        if (replay) {
            std::snprintf(name, sizeof(name), "car%d_smoke%d_generate", s.n, w);
            replay->registerScriptEnvironment(name, smoke->getEnvironment(), "generate");
        }
    }

    // Skid marks behind the wheel.
    if (IScriptComponent* skid = newComponent(new cCindervaleSkidmarkScriptResource(), "Skidmark ScriptComponent")) {
        record.skidmarkComponents[w] = skid;
        registerWithPause(game, skid);
        IObject* wheel = car->getWheelObject(w);
        KV_ASSERT(GAME, wheel != NULL);
        // The skid mark uses the polygon emitter's class id, but is handled through the same
        // cParticleEmitter interface as the smoke.
        if (auto* emitter = kernelNew<cParticleEmitter>(ClassID::POLYGON_EMITTER)) {
            record.skidmarkEmitters[w] = emitter;
            emitter->setControlScript(skid);
            IObject* object = emitter->getObject();
            car->attachObjectToWheel(object, w);
            if (main && cindervaleCarEffectsRenderOf(object))
                main->addRenderComponent(cindervaleCarEffectsRenderOf(object));
            if (s.graph) {
                // The mark is laid from the wheel's position, so its script waits for the wheel
                // object and not only for the car. Teardown removes this same link.
                if (wheel)
                    s.graph->queueLink(wheel, skid, 1, 0);
                skid->insert(s.graph, 1);
                if (object)
                    object->insert(s.graph, 1);
            }
            if (replay && object) {
                std::snprintf(name, sizeof(name), "car%d_skidmark%d", s.n, w);
                replay->registerTransform(name, object->getTransform());
            }
        }
        setEnvironmentPointer(effectEnvironment, WHEEL_SKIDMARK_FLAGS[w], skid->getEnvironment() ? skid->getEnvironment()->getParameter("generate") : nullptr);
        if (replay) {
            std::snprintf(name, sizeof(name), "car%d_skidmark%d_generate", s.n, w);
            replay->registerScriptEnvironment(name, skid->getEnvironment(), "generate");
        }
    }
    (void)data;
}

} // namespace

// Writes a pointer into a parameter found by name. The size test keeps a pointer from running over
// a smaller parameter: with 8-byte pointers a 4-byte int32 is left alone. The value is the pointer
// itself, so passing NULL clears the slot. A NULL environment is ignored, which lets callers pass
// one without testing it.
void setEnvironmentPointer(IScriptEnvironment* environment, const char* name, const void* value)
{
    if (environment && environment->getParameterSize(name) >= sizeof(void*))
        if (void* slot = environment->getParameter(name))
            std::memcpy(slot, &value, sizeof(value));
}

// When no slot is found for the name, nothing is written and the caller is not told, so a
// misspelled name goes unnoticed.
void setEnvironmentInt(IScriptEnvironment* environment, const char* name, int32_t value)
{
    if (int32_t* slot = intParameter(environment, name))
        *slot = value;
}

void setEnvironmentFloat(IScriptEnvironment* environment, const char* name, float value)
{
    if (float* slot = floatParameter(environment, name))
        *slot = value;
}

// Sets up the effects of one car. It follows the numbered steps in order: the components come
// first because the steps after them use their environments, and the wheels' particles come last
// because they write into the finished effect block. A component that could not be made leaves its
// environment NULL, and the steps that depend on it are skipped.
void initCarEffects(tCarEffectsSetUp& s)
{
    cCindervale& game = s.game;
    tCarData& record = s.record;
    ICarPhysicsComponent* car = record.car;
    IObject* chassis = car->getChassisObject();
    cCindervaleScriptComponent* control = record.controlComponent;
    cCindervaleCarControlScriptNativeStruct::tStruct* data = control ? control->getCarData() : nullptr;
    IScriptEnvironment* carEnvironment = control ? control->getEnvironment() : nullptr;
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    cDependencyGraph* graph = s.graph;
    // The longest text here, "car effect control script 0 - glassDamageDataVertexWeightArray", has
    // 62 characters. Longer ones would be cut by snprintf, and two cut names could become equal.
    char name[96];

    // 15: the effect and scoring components, effect before scoring, both after the car.
    record.effectComponent = newComponent(newCarEffectScriptResource(record), "carEffectControlScriptComponent");
    record.scoringComponent = newComponent(new cCindervaleScoringScriptResource(), "scoringControlScriptComponent");
    IScriptEnvironment* effect = record.effectComponent ? record.effectComponent->getEnvironment() : nullptr;
    IScriptEnvironment* scoring = record.scoringComponent ? record.scoringComponent->getEnvironment() : nullptr;
    if (graph) {
        for (IScriptComponent* component : {record.effectComponent, record.scoringComponent})
            if (component) {
                component->insert(graph, 1);
                graph->queueLink(car, component, 1, 0);
            }
        // Scoring reads the effect block through carEffectScriptData, so it has to run after the
        // effect script has updated that block in the same frame.
        if (record.effectComponent && record.scoringComponent)
            graph->queueLink(record.effectComponent, record.scoringComponent, 1, 0);
    }

    // 16: the two blocks; both stop with the race's pause.
    registerWithPause(game, record.effectComponent);
    registerWithPause(game, record.scoringComponent);
    if (effect) {
        // Car 0 plays at full volume, while the others are scaled by the option for AI cars.
        // Without options they also get 1.0.
        setEnvironmentFloat(effect, "soundVolumeFactor", s.n == 0 ? 1.0f : (game.options ? game.options->getAiVolumeFactor() : 1.0f));
        // Starts at 0 in the menu, and also when there are no options.
        setEnvironmentInt(effect, "startEngineSound", game.options && !game.options->getMenu() ? 1 : 0);
    }
    if (scoring) {
        // Only car 0 is connected to the HUD, so the other cars' scores do not reach it from here.
        if (s.n == 0 && game.hudScriptComponent)
            setEnvironmentPointer(scoring, "hudEnvironmnet", game.hudScriptComponent->getEnvironment());
        // A raw pointer into the effect component's environment, or NULL if that component is
        // absent. It is good only while the effect component lives.
        setEnvironmentPointer(scoring, "carEffectScriptData", structOf(effect, EFFECT_STRUCT));
        setEnvironmentPointer(scoring, "level", s.level);
        setEnvironmentInt(scoring, "nitroKeyCode", game.profile ? game.profile->getControlKey(5) : 0);
        // With a race configuration of another class the four score switches keep the values that
        // the scoring block started with.
        if (auto* config = dynamic_cast<cCindervaleRaceConfig*>(game.raceConfig)) {
            setEnvironmentInt(scoring, "isSpeedScoreEnabled", config->getSpeedScoreEnabled());
            setEnvironmentInt(scoring, "isDriftScoreEnabled", config->getDriftScoreEnabled());
            setEnvironmentInt(scoring, "isDraftScoreEnabled", config->getDraftScoreEnabled());
            setEnvironmentInt(scoring, "isItemScoreEnabled", config->getItemScoreEnabled());
        }
        setEnvironmentInt(scoring, "scoreModificationEnabled", s.isAi ? 1 : 0);
        setEnvironmentInt(scoring, "raceMode", game.raceType);
    }
    if (data) {
        data->speedMatchKeyCode = game.profile ? game.profile->getControlKey(9) : 0;
        data->scoringComponent = record.scoringComponent;
        data->scoringEnvironment = scoring;
    }

    // 17: the car's ini into the effect block.
    if (effect) {
        if (record.carConfigResource && record.carConfigResource->filename) {
            // What it repairs is named with the car block already.
            record.effectConfigResource = new cCindervaleCarConfigResource(false);
            // The file name and the target environment must both be set before load, which reads
            // the ini and fills the effect block.
            record.effectConfigResource->setFilename(record.carConfigResource->filename);
            record.effectConfigResource->setBase(effect);
            record.effectConfigResource->load();
        }
        // The dents: the collision mesh's vertices weight the body's and the glass's.
        if (cCindervaleCarEffectControlScript* script = effectScriptOf(record.effectComponent)) {
            // The mesh goes in first, because the body and glass weights are worked out from its
            // vertices.
            script->setDamageMesh(car->getCollisionGeometry());
            script->createBodyDamageData(cindervaleCarEffectsRenderOf(s.body));
            script->createGlassDamageData(cindervaleCarEffectsRenderOf(s.glass));
        }
        // The car, effect and scoring blocks point at each other from here on. They are wired only
        // now, when all three environments are known.
        setEnvironmentPointer(effect, "carControlScriptEnvironment", carEnvironment);
        setEnvironmentPointer(effect, "scoringEnvironment", scoring);
    }
    if (data)
        data->effectScriptEnvironment = effect;

    // 18: the shadow and the matrices the effects draw with.
    if (effect && chassis) {
        uint32_t nFoundObj = 0;
        IObject** found = nullptr;
        // The search hands back an array that the caller has to free. The free below runs also
        // when nothing was found, where found may still be NULL, which free accepts.
        cCindervale::findAllObjectsByName(chassis, "_shadow", &nFoundObj, &found);
        if (nFoundObj) {
            KV_ASSERT(GAME, nFoundObj == 1);
            setEnvironmentPointer(effect, "spotShadowTransform", found[0]->getTransform());
        }
        std::free(found);
        // From now on the transform itself writes its world matrix into the block, so nobody has
        // to copy it each frame. The registered address stays in the transform until
        // killCarEffects takes it out.
        if (void* matrix = effect->getParameter("chasisMatrix"))
            chassis->getTransform()->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
        for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w) {
            std::snprintf(name, sizeof(name), "wheel%dMatrix", w);
            IObject* wheel = car->getWheelObject(w);
            if (void* matrix = effect->getParameter(name); matrix && wheel)
                wheel->getTransform()->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
        }
    }

    // 19: what the replay records of the blocks and the car's drawn parts.
    if (replay) {
        if (scoring) {
            std::snprintf(name, sizeof(name), "car scoringscript %d score", s.n);
            replay->registerScriptEnvironment(name, scoring, "score");
        }
        // Each member gets an entry of its own, so the list can grow without changing the names of
        // the entries already in it.
        if (effect)
            for (const char* member : EFFECT_REPLAY_MEMBERS) {
                std::snprintf(name, sizeof(name), "car effect control script %d - %s", s.n, member);
                replay->registerScriptEnvironment(name, effect, member);
            }
        // The wheels' names keep their odd spacing: recordings name their entries so.
        IObject* parents[1 + tCarData::NUM_WHEELS] = {chassis, car->getWheelObject(0), car->getWheelObject(1),
                                                      car->getWheelObject(2), car->getWheelObject(3)};
        // Index 0 is the chassis and indices 1 to 4 are wheels 0 to 3, hence p - 1 in the wheel's
        // name. A parent without an object tree contributes nothing.
        for (int p = 0; p < 1 + tCarData::NUM_WHEELS; ++p) {
            auto* tree = parents[p] ? dynamic_cast<cObjectTreeComponent*>(
                                          parents[p]->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))
                                    : nullptr;
            for (uint16_t c = 0; tree && c < tree->getNChild(); ++c) {
                IRenderComponent* drawn = cindervaleCarEffectsRenderOf(tree->getChild(c));
                // Children without a render component are skipped but still counted. If child 0 is
                // not drawn and child 1 is, the entry is called child 1, so the numbers follow the
                // tree and may have gaps.
                if (!drawn)
                    continue;
                // The space flag in "% d" puts a blank before a number that is not negative: car
                // 0, wheel 0, child 2 becomes "car 0 wheel  0child 2", with two blanks after
                // "wheel".
                if (p == 0)
                    std::snprintf(name, sizeof(name), "car %d chasis child %d", s.n, c);
                else
                    std::snprintf(name, sizeof(name), "car %d wheel % dchild %d", s.n, p - 1, c);
                replay->registerRenderComponent(name, drawn);
            }
        }
    }

    // 20: the head, brake and reverse lights, each with an occlusion query of its own.
    if (cCindervaleCarEffectControlScript* script = effectScriptOf(record.effectComponent); script && chassis) {
        IRender* render = renderer();
        for (uint32_t j = 0; j < std::size(LIGHT_OBJECT_NAMES); ++j) {
            uint32_t nFoundObj = 0;
            IObject** found = nullptr;
            cCindervale::findAllObjectsByName(chassis, LIGHT_OBJECT_NAMES[j], &nFoundObj, &found);
            for (uint32_t i = 0; i < nFoundObj; ++i) {
                const float origin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                // The query is taken before the light is offered, since addCarLightObject stores
                // its id with the light. Without a renderer the id is NO_QUERY, and the light is
                // still added.
                const uint8_t query = render ? render->addVertexToQuery(origin, game.mainRenderTarget)
                                             : cCindervaleCarEffectControlScript::NO_QUERY;
                // j / 2 turns the name's index into the kind: "additive_fek" is index 3 and gives
                // kind 1, brake. A flare and its additive partner thus share one kind and count
                // towards the same limit of 4.
                if (script->addCarLightObject(found[i], j / 2, query) < 0) {
                    // A refused light has no slot to remember its query, so the query is given
                    // back at once. Teardown could not find it later.
                    if (render && query != cCindervaleCarEffectControlScript::NO_QUERY)
                        render->removeQueryVertex(query, game.mainRenderTarget);
                    continue;
                }
                // The light object is updated before the effect script that works with it.
                if (graph)
                    graph->queueLink(found[i], record.effectComponent, 1, 0);
            }
            std::free(found);
        }
    }

    // 21: the engine sound follows the car.
    if (cCindervaleCarEffectControlScript* script = effectScriptOf(record.effectComponent))
        if (cCindervaleCarEngineSound* engine = script->getEngineSound())
            for (ISoundInstance* instance : {engine->first, engine->second})
                if (instance) {
                    if (graph)
                        graph->queueLink(car, instance, 1, 0);
                    instance->setVolume(0.01f);
                }

    // 22: the wheels' particles.
    if (game.options && game.options->getParticles()) {
        for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w)
            buildWheelEffects(s, w, effect);
        // Completes the chain chassis, depth target, smoke: the depth picture must contain the
        // chassis as it stands in this frame. One link serves all wheels, so it is made outside
        // the loop.
        if (game.options->getParticles() == 1 && graph && game.depthRenderTarget)
            graph->queueLink(chassis, game.depthRenderTarget, 1, 0);
    }
}

// Undoes initCarEffects from what the record holds. It accepts a missing graph, car, render target
// or component and skips the work that needs it. The order matters: pointers into the effect block
// are withdrawn first, then the scripts leave the graph, and the effect and scoring components are
// deleted last, because the lights and the engine sound are reached through the effect script.
void killCarEffects(cCindervale& game, tCarData& record)
{
    cDependencyGraph* graph = game.dependencyGraph;
    ICarPhysicsComponent* car = record.car;
    IRenderTarget* main = game.mainRenderTarget;

    // The transforms stop writing into the effect block before it goes.
    IScriptEnvironment* effect = record.effectComponent ? record.effectComponent->getEnvironment() : nullptr;
    if (effect && car) {
        // The transform is told the same address it was given in initCarEffects. Left registered,
        // it would go on writing a matrix into freed memory.
        if (IObject* chassis = car->getChassisObject(); chassis && effect->getParameter("chasisMatrix"))
            chassis->getTransform()->unRegisterUpdatePointer(effect->getParameter("chasisMatrix"));
        char name[32];
        for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w) {
            std::snprintf(name, sizeof(name), "wheel%dMatrix", w);
            IObject* wheel = car->getWheelObject(w);
            if (void* matrix = effect->getParameter(name); matrix && wheel)
                wheel->getTransform()->unRegisterUpdatePointer(matrix);
        }
    }

    // 5, 6: effect and scoring out of the graph.
    if (graph && car) {
        // The effect script leaves the graph before the wheels' scripts are deleted below, because
        // its block holds pointers to their environments and flags.
        if (record.effectComponent) {
            graph->removeLink(car, record.effectComponent);
            record.effectComponent->remove(graph);
        }
        if (record.scoringComponent) {
            graph->removeLink(car, record.scoringComponent);
            // This link was made only when both components existed, so its removal asks for both
            // as well.
            if (record.effectComponent)
                graph->removeLink(record.effectComponent, record.scoringComponent);
            record.scoringComponent->remove(graph);
        }
    }

    // 7: the lights and their queries.
    if (cCindervaleCarEffectControlScript* script = effectScriptOf(record.effectComponent)) {
        IRender* render = renderer();
        for (uint32_t slot = 0; slot < NUM_LIGHT_SLOTS; ++slot) {
            uint8_t query = cCindervaleCarEffectControlScript::NO_QUERY;
            // Empties the slot and returns the light that was in it, with its query id in query.
            // Slots may be free between used ones, so an empty one is passed over and does not end
            // the loop.
            IObject* light = script->removeCarLightObject(slot, &query);
            if (!light)
                continue;
            if (render && query != cCindervaleCarEffectControlScript::NO_QUERY)
                render->removeQueryVertex(query, main);
            if (graph)
                graph->removeLink(light, record.effectComponent);
        }
        // 8: the engine sound.
        if (cCindervaleCarEngineSound* engine = script->getEngineSound(); engine && graph && car)
            for (ISoundInstance* instance : {engine->first, engine->second})
                if (instance)
                    graph->removeLink(car, instance);
    }

    // 9: the wheels' particles.
    for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w) {
        // The record decides what is torn down, not the particle option, so an effect that was
        // never built is passed over.
        if (IScriptComponent* spark = record.sparkComponents[w]) {
            if (graph) {
                spark->remove(graph);
                if (car)
                    graph->removeLink(car, spark);
            }
            deleteComponent(spark);
            if (cSparkEmitter* emitter = record.sparkEmitters[w]) {
                // The render target still refers to the emitter's render component, so that is
                // taken out before the emitter is released.
                if (main && emitter->getRenderComponent())
                    main->removeRenderComponent(emitter->getRenderComponent());
                releaseObject(emitter);
            }
        }
        if (IScriptComponent* smoke = record.smokeComponents[w]) {
            if (graph)
                smoke->remove(graph);
            deleteComponent(smoke);
            if (cParticleEmitter* emitter = record.smokeEmitters[w]) {
                IObject* object = emitter->getObject();
                if (graph && object) {
                    object->remove(graph);
                    // Repeats the condition under which buildWheelEffects made the link, so the
                    // particle option and the depth target must be the same at teardown as they
                    // were at build time.
                    if (game.options && game.options->getParticles() == 1 && game.depthRenderTarget)
                        graph->removeLink(game.depthRenderTarget, object);
                }
                if (main && cindervaleCarEffectsRenderOf(object))
                    main->removeRenderComponent(cindervaleCarEffectsRenderOf(object));
                releaseObject(emitter);
            }
        }
        if (IScriptComponent* skid = record.skidmarkComponents[w]) {
            if (graph) {
                skid->remove(graph);
                // The counterpart of the link from wheel to skid script. It needs the car, since
                // the wheel object is asked from it.
                if (IObject* wheel = car ? car->getWheelObject(w) : nullptr)
                    graph->removeLink(wheel, skid);
            }
            deleteComponent(skid);
            if (cParticleEmitter* emitter = record.skidmarkEmitters[w]) {
                IObject* object = emitter->getObject();
                if (graph && object)
                    object->remove(graph);
                if (main && cindervaleCarEffectsRenderOf(object))
                    main->removeRenderComponent(cindervaleCarEffectsRenderOf(object));
                releaseObject(emitter);
            }
        }
    }

    // 11: the effect and scoring components with their resources.
    deleteComponent(record.effectComponent);
    deleteComponent(record.scoringComponent);
    // Cleared so that a later test of the record finds no component instead of a released one.
    record.effectComponent = nullptr;
    record.scoringComponent = nullptr;
}
