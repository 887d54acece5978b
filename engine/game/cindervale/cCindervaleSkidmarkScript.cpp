/*
 * Writes one wheel's marks straight into the emitter's position and colour buffers, which the
 * environment hands over as pointers. Each buffer entry is four floats, and points[] holds the
 * remaining life of the entry with the same index. A step first ages the old points and then lays
 * a new one if the wheel moved far enough. Between steps ringHead rests on the end marker of the
 * newest strip.
 */
#include "engine/game/cindervale/cCindervaleSkidmarkScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/cKernel.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t RING = cCindervaleSkidmarkScript::RING_SIZE;

void setEntry(float* positions, uint32_t index, float x, float y, float z)
{
    float* entry = positions + index * 4;
    entry[0] = x;
    entry[1] = y;
    entry[2] = z;
    entry[3] = 0.0f;
}

void setMarker(float* positions, uint32_t index, float marker)
{
    setEntry(positions, index, marker, marker, marker);
}

} // namespace

cCindervaleSkidmarkScript::cCindervaleSkidmarkScript()
{
    blockers = {LINK_TIMER};
    dependents = {LINK_OBJECT};
}

IScriptEnvironment* cCindervaleSkidmarkScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(SCRIPT_PARAMETER_POSITION, "worldPos");
    environment->addParameter(2, "particlePos");
    environment->addParameter(3, "particleColor");
    environment->addParameter(4, "nParticle");
    environment->addParameter(SCRIPT_PARAMETER_INT32, "generate");
    environment->addParameter(SCRIPT_PARAMETER_INT32, "paused");
    return environment;
}

void cCindervaleSkidmarkScript::init(IScriptEnvironment* environment)
{
    for (tPoint& point : points)
        point = {};
    auto** positions = static_cast<float**>(environment->getParameter("particlePos"));
    auto** colours = static_cast<float**>(environment->getParameter("particleColor"));
    // These parameters hold pointers to the buffers and to the counter, hence the double
    // indirection. The counter is zeroed here and step does not touch it.
    auto** count = static_cast<uint32_t**>(environment->getParameter("nParticle"));
    if (count && *count)
        **count = 0;
    for (uint32_t i = 0; i < RING; i++) {
        if (positions && *positions)
            setEntry(*positions, i, 0.0f, 0.0f, 0.0f);
        if (colours && *colours)
            for (int k = 0; k < 4; k++)
                (*colours)[i * 4 + k] = 1.0f;
    }
    lastPosition[0] = lastPosition[1] = lastPosition[2] = 0.0f;
    ringHead = 0;
    wasGenerating = 0;
}

void cCindervaleSkidmarkScript::step(IScriptEnvironment* environment)
{
    // A pause stops ageing as well, and lastPosition stays where it was.
    auto* paused = static_cast<int32_t*>(environment->getParameter("paused"));
    if (paused && *paused)
        return;
    auto** positionSlot = static_cast<float**>(environment->getParameter("particlePos"));
    auto** colourSlot = static_cast<float**>(environment->getParameter("particleColor"));
    auto* worldPos = static_cast<float*>(environment->getParameter("worldPos"));
    auto* generate = static_cast<int32_t*>(environment->getParameter("generate"));
    if (!positionSlot || !*positionSlot || !colourSlot || !*colourSlot || !worldPos)
        return;
    float* positions = *positionSlot;
    float* colours = *colourSlot;
    const float t = cindervaleFrameSeconds();

    for (uint32_t i = 0; i < RING; i++) {
        tPoint& point = points[i];
        if (!point.pointAlive)
            continue;
        point.pointLife -= t;
        if (point.pointLife > 0.0f) {
            // The last FADE_TIME seconds lower the alpha evenly: 1.5 s left gives 0.5.
            if (point.pointLife < FADE_TIME)
                colours[i * 4 + 3] = point.pointLife / FADE_TIME;
            continue;
        }
        // The oldest point dies: the strip's start marker moves onto it.
        point.pointAlive = 0;
        // The entry before the dead point held the start marker and is cleared; index 0 wraps to
        // the last entry.
        setEntry(positions, i == 0 ? RING - 1 : i - 1, 0.0f, 0.0f, 0.0f);
        setMarker(positions, i, START_MARKER);
        const uint32_t next = (i + 1) % RING;
        // With the end marker right behind, no point of the strip is left, so both markers are
        // wiped. The exact comparison works because markers are stored unchanged.
        if (positions[next * 4] == END_MARKER) {
            setEntry(positions, i, 0.0f, 0.0f, 0.0f);
            setEntry(positions, next, 0.0f, 0.0f, 0.0f);
        }
    }

    float p[3] = {worldPos[0], worldPos[1] + LIFT, worldPos[2]};
    // The raised height goes back into the parameter, so worldPos needs a fresh road position
    // before each step or the lift would add up.
    worldPos[1] = p[1];
    const float dx = p[0] - lastPosition[0], dy = p[1] - lastPosition[1], dz = p[2] - lastPosition[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    std::memcpy(lastPosition, p, sizeof(p));
    // A frame with too little movement also ends the strip. Its end marker is already in place, so
    // nothing more is written.
    if (!generate || *generate == 0 || d < MIN_STEP) {
        wasGenerating = 0;
        return;
    }
    uint32_t k = ringHead;
    // A new strip skips past the old end marker. With ringHead at 3, the start marker goes to 4,
    // the point to 5 and the end marker to 6. A strip that continues puts its point on 3, over the
    // end marker, and moves that to 4.
    if (!wasGenerating) {
        setMarker(positions, (ringHead + 1) % RING, START_MARKER);
        k = (ringHead + 2) % RING;
    }
    setEntry(positions, k, p[0], p[1], p[2]);
    for (int c = 0; c < 4; c++)
        colours[k * 4 + c] = 1.0f;
    points[k].pointLife = POINT_LIFE;
    points[k].pointAlive = 1;
    setMarker(positions, (k + 1) % RING, END_MARKER);
    ringHead = (k + 1) % RING;
    wasGenerating = 1;
}
