/*
 * Animates the air lines and the screen border by writing new matrices to their objects each step.
 * init puts the configuration into the environment's block and kill releases it; in between, step
 * reads the speed, nitro and state flags from the block. The current border scale lives there as
 * well, carrying the animation from one step to the next.
 */
#include "engine/game/cindervale/cCindervaleFakePostEffectScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>

namespace {

// Below the minimum takes the minimum, then above the maximum the maximum; NaN the minimum.
float clampScale(float value, float minimum, float maximum)
{
    if (std::isnan(value) || value < minimum)
        value = minimum;
    // Testing the maximum last lets it win when the limits are crossed: value 5 with minimum 10
    // and maximum 3 becomes 10, then 3.
    if (value > maximum)
        value = maximum;
    return value;
}

} // namespace

cCindervaleFakePostEffectScript::tStruct* cCindervaleFakePostEffectScript::dataOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<tStruct*>(environment->getParameter(cCindervaleFakePostEffectNativeStruct::NAME))
                       : nullptr;
}

IScriptEnvironment* cCindervaleFakePostEffectScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleFakePostEffectNativeStruct::NAME);
}

void cCindervaleFakePostEffectScript::init(IScriptEnvironment* environment)
{
    if (tStruct* data = dataOf(environment))
        data->configResource = loadCindervaleScriptConfig("ini\\fakePostEffect.ini", environment);
}

void cCindervaleFakePostEffectScript::kill(IScriptEnvironment* environment)
{
    if (tStruct* data = dataOf(environment))
        releaseCindervaleConfig(data->configResource);
}

float cCindervaleFakePostEffectScript::airLineVisibility(const tStruct& data)
{
    const float range = data.airLineMaxSpeed - data.airLineMinSpeed;
    // Equal bounds (or crossed ones) would divide by nothing: a step at the maximum instead.
    if (!(range > 0.0f))
        return data.cameraSpeed >= data.airLineMaxSpeed ? 1.0f : 0.0f;
    float r = data.cameraSpeed - data.airLineMinSpeed;
    // A NaN speed counts as the minimum, which hides the lines.
    if (std::isnan(r) || r < 0.0f)
        r = 0.0f;
    if (r > range)
        r = range;
    // With limits 50 and 150, a speed of 75 gives 25 / 100 = 0.25.
    return r / range;
}

void cCindervaleFakePostEffectScript::step(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data)
        return;
    // Three draws every step, visible or not.
    const int angle = kvRand() % 360;
    // A non-negative draw gives a jitter from -1 to 0.999, so an airLineScaleX of 0.2 keeps sx
    // between 0.8 and about 1.2.
    const float sx = static_cast<float>(kvRand() % 2000 - 1000) * data->airLineScaleX * 0.001f + 1.0f;
    const float sy = static_cast<float>(kvRand() % 2000 - 1000) * data->airLineScaleY * 0.001f + 1.0f;
    if (data->airLineObject) {
        // scale(sx, sy, 1) x rotZ(angle) x rotX(-90 degrees), column vectors; stored as rows of
        // the engine's row-vector matrix, i.e. transposed.
        const float a = static_cast<float>(angle) * 0.017453292f;
        const float c = std::cos(a), s = std::sin(a);
        // rotX(-90): (x, y, z) -> (x, z, -y). M = S Rz Rx.
        const float m[3][3] = {{sx * c, 0.0f, -sx * s}, {sy * s, 0.0f, sy * c}, {0.0f, -1.0f, 0.0f}};
        // At angle 0 without jitter the rows are (1, 0, 0), (0, 0, -1) and (0, 1, 0): the mesh's z
        // axis ends up along y, which stands a flat x-z mesh upright.
        const float rows[3][3] = {{m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]}};
        setObjectRows(data->airLineObject, rows);
        if (float* visibility = nearFactorOf(data->airLineObject))
            *visibility = airLineVisibility(*data);
    }
    if (!data->borderObject)
        return;
    float x, y;
    // The cut scene takes precedence over the pause. Both use fixed sizes and leave borderScaleX
    // and borderScaleY alone, so the nitro animation resumes where it stopped.
    if (data->cutSceneRunning) {
        x = data->borderCutSceneScaleX;
        y = data->borderCutSceneScaleY;
    } else if (data->paused) {
        x = data->borderPauseScaleX;
        y = data->borderPauseScaleY;
    } else {
        // borderScaleChangeTime acts as a rate per second: 0.5 over a frame of 0.02 s moves the
        // scale by 0.01. It falls at a nitro level of exactly 0 and rises at any other.
        const float d = data->borderScaleChangeTime * (data->nitroLevel == 0.0f ? -1.0f : 1.0f) * cindervaleFrameSeconds();
        data->borderScaleX = clampScale(data->borderScaleX + d, data->borderMinScaleX, data->borderMaxScaleX);
        data->borderScaleY = clampScale(data->borderScaleY + d, data->borderMinScaleY, data->borderMaxScaleY);
        x = data->borderScaleX;
        y = data->borderScaleY;
    }
    // The scale is what is cut off the object's size: 0.2 leaves 0.8 of it, so a rising scale
    // shrinks the border.
    const float rows[3][3] = {{1.0f - x, 0.0f, 0.0f}, {0.0f, 1.0f - y, 0.0f}, {0.0f, 0.0f, 1.0f}};
    setObjectRows(data->borderObject, rows);
}
