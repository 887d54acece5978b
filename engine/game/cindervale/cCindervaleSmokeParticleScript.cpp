/*
 * Simulates one smoke emitter on a dense pool. The live particles fill the first *nParticle
 * entries of the position, colour and rotation/size arrays in the record, and particleStates holds
 * life and velocity under the same index, so all four must be moved together. A step ages and
 * removes particles before it emits new ones along the emitter's path since the last step. init
 * prepares the random offsets and loads the tuning, which kill releases.
 */
#include "engine/game/cindervale/cCindervaleSmokeParticleScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t CINDERVALE_SMOKE_PARTICLE_POOL = cCindervaleSmokeParticleScript::MAX_PARTICLES;

void moveEntry(float* array, uint32_t to, uint32_t from)
{
    std::memcpy(array + to * 4, array + from * 4, 4 * sizeof(float));
}

} // namespace

cCindervaleSmokeParticleScript::cCindervaleSmokeParticleScript()
{
    blockers = {LINK_TIMER};
    dependents = {LINK_OBJECT};
}

cCindervaleSmokeParticleScript::tStruct* cCindervaleSmokeParticleScript::dataOf(IScriptEnvironment* environment)
{
    return environment
               ? static_cast<tStruct*>(environment->getParameter(cCindervaleSmokeParticleScriptNativeStruct::NAME))
               : nullptr;
}

IScriptEnvironment* cCindervaleSmokeParticleScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleSmokeParticleScriptNativeStruct::NAME);
}

void cCindervaleSmokeParticleScript::init(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (data)
        data->configResource = loadCindervaleScriptConfig("ini\\smoke.ini", environment);
    emitAccumulator = 0.0f;
    std::memset(prevEmitterPosition, 0, sizeof(prevEmitterPosition));
    for (tParticle& particle : particleStates)
        particle = {};
    int t = 0;
    // Three rings of 15 directions, 24 degrees apart, fill 45 offsets. The radii are 0.3, 0.2 and
    // 0.1, and each coordinate draws its own extra of up to 0.05, which makes the rings uneven.
    for (int n = 3; n >= 1; n--) {
        const float a = static_cast<float>(n) * 0.1f;
        for (int angle = 0; angle < 360; angle += 24, t++) {
            const float radians = static_cast<float>(angle) * 0.017453292f;
            ringOffsets[t][0] = (a + static_cast<float>(kvRand()) / KV_RAND_MAX * 0.05f) * std::sin(radians);
            ringOffsets[t][1] = (a + static_cast<float>(kvRand()) / KV_RAND_MAX * 0.05f) * std::cos(radians);
        }
    }
}

void cCindervaleSmokeParticleScript::kill(IScriptEnvironment* environment)
{
    if (tStruct* data = dataOf(environment))
        releaseCindervaleConfig(data->configResource);
}

void cCindervaleSmokeParticleScript::step(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data || data->paused)
        return;
    if (!data->particlePos || !data->particleColor || !data->particleRotSize || !data->nParticle)
        return;
    const float dt = cindervaleFrameSeconds();
    const float position[4] = {data->objectMatrix[12], data->objectMatrix[13], data->objectMatrix[14], 0.0f};
    // A reference, so every change below reaches the emitter's own counter at once.
    uint32_t& count = *data->nParticle;
    if (count > CINDERVALE_SMOKE_PARTICLE_POOL)
        count = CINDERVALE_SMOKE_PARTICLE_POOL;

    // The index advances only for survivors. A dead particle's place is taken by the last one,
    // which must still be aged in this same step.
    for (uint32_t i = 0; i < count;) {
        tParticle& particle = particleStates[i];
        particle.life -= dt;
        if (particle.life > 0.0f) {
            float* p = data->particlePos + i * 4;
            float* colour = data->particleColor + i * 4;
            float* rotSize = data->particleRotSize + i * 4;
            // Position uses the velocity from before this frame's change.
            for (int k = 0; k < 4; k++)
                p[k] += dt * particle.velocity[k];
            // The random part runs from -25 to 24; with a scatter of 0.7 that gives -2.5 to 2.4.
            const float noiseX = static_cast<float>(kvRand() % 50 - 25) * data->scatter / 7.0f;
            const float noiseZ = static_cast<float>(kvRand() % 50 - 25) * data->scatter / 7.0f;
            particle.velocity[0] += dt * (data->deltaVelocity_x + noiseX);
            particle.velocity[1] += dt * data->deltaVelocity_y;
            particle.velocity[2] += dt * (data->deltaVelocity_z + noiseZ);
            colour[0] += dt * data->deltaColor_r;
            colour[1] += dt * data->deltaColor_g;
            colour[2] += dt * data->deltaColor_b;
            // Alpha is the share of life left: 1 s of 4 s gives 0.25.
            colour[3] = cindervaleQuotient(particle.life, data->life, 0.0f);
            rotSize[0] += dt * data->deltaRotation;
            rotSize[1] += dt * data->deltaSize_x;
            rotSize[2] += dt * data->deltaSize_y;
            i++;
            continue;
        }
        // With five particles and number 1 dead, count drops to 4 and entry 4 moves into entry 1.
        count--;
        moveEntry(data->particlePos, i, count);
        moveEntry(data->particleColor, i, count);
        moveEntry(data->particleRotSize, i, count);
        particleStates[i] = particleStates[count];
    }

    if (data->generate) {
        emitAccumulator += dt;
        if (count < CINDERVALE_SMOKE_PARTICLE_POOL) {
            // Seconds per particle. At a rate of 20 it is 0.05, so 0.12 s saved up yields two
            // particles and 0.02 s is carried over.
            const float period = cindervaleQuotient(1.0f, data->numGenerateParticle, 0.0f);
            uint32_t j = 0;
            // A period of 0 or less (no rate in the file) would never end the loop.
            while (period > 0.0f && emitAccumulator > period) {
                emitAccumulator -= period;
                j++;
            }
            // Holds the total at one below the pool size. Because count is less than the pool size
            // here, the subtraction can't wrap below zero. Particles cut off here are not made up
            // later, as their time is already spent.
            if (count + j > CINDERVALE_SMOKE_PARTICLE_POOL - 1)
                j = CINDERVALE_SMOKE_PARTICLE_POOL - 1 - count;
            float o[4];
            // The emitter's movement split into j equal parts; with nothing to emit the division
            // by zero is avoided.
            for (int k = 0; k < 4; k++)
                o[k] = j ? (position[k] - prevEmitterPosition[k]) / static_cast<float>(j) : 0.0f;
            for (uint32_t k = 1; k <= j; k++) {
                const int t = kvRand() % NUM_RING_OFFSETS;
                const float offset[4] = {ringOffsets[t][0], 0.05f, ringOffsets[t][1], 0.0f};
                float* p = data->particlePos + count * 4;
                // Spreads the batch along the path so that a fast emitter leaves no gaps: with j =
                // 4 the particles start at a quarter, half, three quarters and the full way, each
                // shifted by its scattered offset.
                for (int c = 0; c < 4; c++)
                    p[c] = prevEmitterPosition[c] + static_cast<float>(k) * o[c] + offset[c] * data->scatter;
                const float colour[4] = {data->initColor_r, data->initColor_g, data->initColor_b, 1.0f};
                std::memcpy(data->particleColor + count * 4, colour, sizeof(colour));
                const float rotSize[4] = {0.0f, data->initSize_x, data->initSize_y, 0.0f};
                std::memcpy(data->particleRotSize + count * 4, rotSize, sizeof(rotSize));
                tParticle& particle = particleStates[count];
                particle = {};
                particle.life = data->life;
                particle.velocity[0] = data->initVelocity_x;
                particle.velocity[1] = data->initVelocity_y;
                particle.velocity[2] = data->initVelocity_z;
                count++;
            }
        }
    }
    // Also stored while nothing is generated, so that smoke that sets in again starts at the
    // emitter and not in a trail from where it last stopped.
    std::memcpy(prevEmitterPosition, position, sizeof(position));
}
