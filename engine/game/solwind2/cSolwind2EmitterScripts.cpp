/*
 * Runs the per-frame particle logic of two emitters, rising smoke and strips of skid marks. Each
 * constructor registers a native struct under a fixed name, createEnvironment builds the parameter
 * block from that struct, and init and step fetch the record back from the block by the same name.
 * What has to last from one frame to the next is kept in that record, not in the script object.
 * step writes the points into the emitter's arrays and their number through nParticle.
 */
#include "engine/game/solwind2/cSolwind2EmitterScripts.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"
#include "engine/script/cNativeStructContainer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// These names serve both for registering the struct and for finding the record in the environment,
// so both uses must stay the same string.
constexpr const char* SMOKE_STRUCT = "cSolwind2SmokeScriptNativeStruct";
constexpr const char* SKID_STRUCT = "cSolwind2SkidMarkScriptNativeStruct";

// Without a timer the delta is 0, so puffs neither age nor move.
float frameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

// -1 .. 1 from the engine's generator.
float spread()
{
    return static_cast<float>(kvRand()) / KV_RAND_MAX * 2.0f - 1.0f;
}

// The lookup comes first so that a second script of the same kind does not register the name
// again.
template <class tStruct> void registerOnce(const char* name)
{
    auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    if (structs && !structs->findStruct(name))
        structs->registerStruct(new tStruct, name);
}

} // namespace

// ---- smoke ----------------------------------------------------------------------------------

cSolwind2SmokeScriptNativeStruct::cSolwind2SmokeScriptNativeStruct()
    : NativeStruct(SMOKE_STRUCT, sizeof(tSolwind2SmokeRecord))
{
    // The entries follow the declaration order of the record and restate its types by hand, so a
    // changed field has to be changed in both places.
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, generate, "int32");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, particlePos, "float*");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, particleColor, "float*");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, particleRotSize, "float*");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, nParticle, "uint32*");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, objectMatrix, "float[16]");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, puffPosition, "float[MAX_PUFFS * 3]");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, puffVelocity, "float[MAX_PUFFS * 3]");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, puffAge, "float[MAX_PUFFS]");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, nextPuff, "uint32");
    NATIVE_STRUCT_MEMBER(tSolwind2SmokeRecord, emitTimer, "float");
    addTailPadding();
}

cSolwind2SmokeScript::cSolwind2SmokeScript()
{
    blockers = {LINK_TIMER};
    dependents = {LINK_OBJECT};
    registerOnce<cSolwind2SmokeScriptNativeStruct>(SMOKE_STRUCT);
}

IScriptEnvironment* cSolwind2SmokeScript::createEnvironment()
{
    return createNativeStructEnvironment(SMOKE_STRUCT);
}

// An age of LIFE marks a free slot for step. An age of zero would instead mean a newborn puff in
// all 48 slots.
void cSolwind2SmokeScript::init(IScriptEnvironment* environment)
{
    auto* smoke = static_cast<tSolwind2SmokeRecord*>(environment->getParameter(SMOKE_STRUCT));
    if (!smoke)
        return;
    // Every puff starts dead.
    std::fill(std::begin(smoke->puffAge), std::end(smoke->puffAge), LIFE);
}

void cSolwind2SmokeScript::step(IScriptEnvironment* environment)
{
    auto* smoke = static_cast<tSolwind2SmokeRecord*>(environment->getParameter(SMOKE_STRUCT));
    if (!smoke || !smoke->particlePos || !smoke->particleColor || !smoke->particleRotSize || !smoke->nParticle)
        return;
    const float dt = frameSeconds();
    constexpr uint32_t N = tSolwind2SmokeRecord::MAX_PUFFS;

    // The timer also runs down while nothing is generated, so after a pause the first puff comes
    // at once. It is reset, not topped up, so a frame of 0.1 s still emits one puff.
    smoke->emitTimer -= dt;
    if (smoke->generate && smoke->emitTimer <= 0.0f) {
        smoke->emitTimer = EMIT_INTERVAL;
        // The slots are reused in turn. One puff per 0.04 s living 1.2 s makes about 30 alive at a
        // time, so with 48 slots the oldest is dead before its slot comes round again.
        const uint32_t i = smoke->nextPuff % N;
        smoke->nextPuff = (i + 1) % N;
        smoke->puffAge[i] = 0.0f;
        // Elements 12 to 14 of the matrix are its translation, so the puff starts where the
        // emitter is now and does not follow it later.
        for (int k = 0; k < 3; ++k)
            smoke->puffPosition[i * 3 + k] = smoke->objectMatrix[12 + k];
        // Sideways speed lies within -0.6 to 0.6 and upward speed within 0.5 to 1.1, so a puff
        // cannot start downwards.
        smoke->puffVelocity[i * 3] = spread() * 0.6f;
        smoke->puffVelocity[i * 3 + 1] = 0.8f + 0.3f * spread();
        smoke->puffVelocity[i * 3 + 2] = spread() * 0.6f;
    }

    // Living puffs are packed to the front of the output arrays: i is the slot in the record,
    // alive the place written, and they differ once a dead slot is skipped.
    uint32_t alive = 0;
    for (uint32_t i = 0; i < N; ++i) {
        if (smoke->puffAge[i] >= LIFE)
            continue;
        smoke->puffAge[i] += dt;
        // A puff that passes LIFE in this frame is still written once, clamped to t = 1 where its
        // alpha is 0, and is skipped from the next frame on.
        const float t = std::min(smoke->puffAge[i] / LIFE, 1.0f);
        for (int k = 0; k < 3; ++k)
            smoke->puffPosition[i * 3 + k] += smoke->puffVelocity[i * 3 + k] * dt;
        float* position = smoke->particlePos + alive * 4;
        std::memcpy(position, &smoke->puffPosition[i * 3], 3 * sizeof(float));
        position[3] = 1.0f;
        // Halfway through its life, at t = 0.5, a puff has grey 0.675, alpha 0.35 and size 1.7.
        const float grey = 0.75f - 0.15f * t;
        const float colour[4] = {grey, grey, grey, 0.7f * (1.0f - t)};
        std::memcpy(smoke->particleColor + alive * 4, colour, sizeof(colour));
        const float size = 0.6f + 2.2f * t;
        const float rotationAndSize[4] = {t * 2.0f, size, size, 0.0f};
        std::memcpy(smoke->particleRotSize + alive * 4, rotationAndSize, sizeof(rotationAndSize));
        ++alive;
    }
    *smoke->nParticle = alive;
}

// ---- skid marks -----------------------------------------------------------------------------

cSolwind2SkidMarkScriptNativeStruct::cSolwind2SkidMarkScriptNativeStruct()
    : NativeStruct(SKID_STRUCT, sizeof(tSolwind2SkidMarkRecord))
{
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, generate, "int32");
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, particlePos, "float*");
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, particleColor, "float*");
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, nParticle, "uint32*");
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, drawing, "int32");
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, count, "uint32");
    NATIVE_STRUCT_MEMBER(tSolwind2SkidMarkRecord, last, "float[3]");
    addTailPadding();
}

cSolwind2SkidMarkScript::cSolwind2SkidMarkScript()
{
    blockers = {LINK_TIMER};
    dependents = {LINK_OBJECT};
    registerOnce<cSolwind2SkidMarkScriptNativeStruct>(SKID_STRUCT);
}

IScriptEnvironment* cSolwind2SkidMarkScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(SKID_STRUCT);
    if (environment)
        environment->addParameter(SCRIPT_PARAMETER_POSITION, "pos");
    return environment;
}

// The field last needs no value here, because step fills it when a strip opens and reads it only
// while one is open.
void cSolwind2SkidMarkScript::init(IScriptEnvironment* environment)
{
    if (auto* skid = static_cast<tSolwind2SkidMarkRecord*>(environment->getParameter(SKID_STRUCT))) {
        skid->drawing = 0;
        skid->count = 0;
    }
}

void cSolwind2SkidMarkScript::step(IScriptEnvironment* environment)
{
    auto* skid = static_cast<tSolwind2SkidMarkRecord*>(environment->getParameter(SKID_STRUCT));
    const auto* pos = static_cast<const float*>(environment->getParameter("pos"));
    if (!skid || !pos || !skid->particlePos || !skid->particleColor || !skid->nParticle)
        return;
    // The point lies 0.33 below the hub, which is the wheel radius less 0.02 that lifts the mark
    // off the ground.
    const float ground[3] = {pos[0], pos[1] - WHEEL_RADIUS + 0.02f, pos[2]};
    // The index counts points of four floats. A marker is an ordinary point whose x holds the
    // marker value.
    auto write = [skid](uint32_t index, float x, float y, float z) {
        float* point = skid->particlePos + index * 4;
        point[0] = x, point[1] = y, point[2] = z, point[3] = 1.0f;
        const float colour[4] = {0.08f, 0.08f, 0.08f, 0.7f};
        std::memcpy(skid->particleColor + index * 4, colour, sizeof(colour));
    };
    auto remember = [skid, &ground] { std::memcpy(skid->last, ground, sizeof(ground)); };

    // Opening a strip takes three slots: with count 997 it fills 997 to 999, with 998 it begins
    // again at 0.
    if (skid->generate && !skid->drawing) {
        // Room for the start marker, the first point and an end marker.
        if (skid->count + 3 > CAPACITY)
            skid->count = 0;
        write(skid->count, START_MARKER, 0.0f, 0.0f);
        write(skid->count + 1, ground[0], ground[1], ground[2]);
        write(skid->count + 2, END_MARKER, 0.0f, 0.0f);
        // The end marker is left out of count so that the next point overwrites it. From count 0,
        // slots 0 to 2 are written and count becomes 2; the next point goes into slot 2 and the
        // marker moves to slot 3. While the strip is open, the number handed to the emitter adds
        // the marker back.
        skid->count += 2;
        skid->drawing = 1;
        remember();
    } else if (skid->generate && skid->drawing) {
        // Only the distance on the ground counts, so a wheel bouncing on the spot adds no points.
        const float dx = ground[0] - skid->last[0], dz = ground[2] - skid->last[2];
        if (std::sqrt(dx * dx + dz * dz) >= SPACING) {
            if (skid->count + 2 > CAPACITY) {
                // The ring is full: the marks start over from this point.
                skid->count = 0;
                skid->drawing = 0;
                // With drawing and count cleared, the nested call takes the opening branch, so it
                // goes one level deep. It also sets nParticle, which is why this call returns
                // straight away.
                step(environment);
                return;
            }
            write(skid->count, ground[0], ground[1], ground[2]);
            write(skid->count + 1, END_MARKER, 0.0f, 0.0f);
            skid->count += 1;
            remember();
        }
    } else if (!skid->generate && skid->drawing) {
        // The end marker after the last point stays: the strip is closed.
        skid->count += 1;
        skid->drawing = 0;
    }
    *skid->nParticle = skid->drawing ? skid->count + 1 : skid->count;
}
