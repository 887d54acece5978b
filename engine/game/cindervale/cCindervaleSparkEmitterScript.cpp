/*
 * Runs a fixed pool of sparks: a step first ages the live ones, closes the gaps left by those that
 * ran out and redraws the trails, then, while generate is set, fills the free slots at the
 * contact. The pool is made by the first step that finds the buffers bound and is freed by kill.
 * Live sparks occupy slots 0 to nSparks - 1, and slot j owns a fixed stretch of the point and size
 * buffers. All state lives in the record that dataOf returns; the script object has no fields.
 */
#include "engine/game/cindervale/cCindervaleSparkEmitterScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

using tSpark = cCindervaleSparkEmitterScript::tSpark;
constexpr uint32_t CINDERVALE_SPARK_EMITTER_POOL = cCindervaleSparkEmitterScript::MAX_SPARKS;
constexpr uint32_t TRAIL = cCindervaleSparkEmitterScript::TRAIL_POINTS;

// Fills three components in steps of a thousandth: a remainder of 1500 gives 500 * 0.001 = 0.5.
// The result is not normalised; callers do that where they need a unit vector.
void randomVector(float* r)
{
    for (int k = 0; k < 3; k++)
        r[k] = static_cast<float>(kvRand() % 2000 - 1000) * 0.001f;
}

// FLT_MAX in all three components is the mark step writes while nothing is generated. The exact
// comparison works because the same constant was stored.
bool noPreviousContact(const float* p)
{
    return p[0] == FLT_MAX && p[1] == FLT_MAX && p[2] == FLT_MAX;
}

// Moves spark `from` with its trail points and sizes into the slot of spark `to`.
void moveSpark(tSpark& to, const tSpark& from)
{
    // The two pointers belong to the slot, not to the spark. The assignment below overwrites them,
    // so they are saved first and put back; otherwise two slots would write to the same stretch of
    // the buffers.
    float* points = to.points;
    float* sizes = to.sizes;
    std::memcpy(points, from.points, TRAIL * 4 * sizeof(float));
    std::memcpy(sizes, from.sizes, TRAIL * sizeof(float));
    to = from;
    to.points = points;
    to.sizes = sizes;
}

} // namespace

cCindervaleSparkEmitterScript::tStruct* cCindervaleSparkEmitterScript::dataOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<tStruct*>(environment->getParameter(cCindervaleSparkEmitterScriptNativeStruct::NAME))
                       : nullptr;
}

IScriptEnvironment* cCindervaleSparkEmitterScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleSparkEmitterScriptNativeStruct::NAME);
}

void cCindervaleSparkEmitterScript::init(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data)
        return;
    data->configResource = loadCindervaleScriptConfig("ini\\spark.ini", environment);
}

void cCindervaleSparkEmitterScript::kill(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data)
        return;
    // The cast restores the type the array was made with, which delete[] needs. The trails are not
    // freed here, since points and sizes lead into the emitter's buffers.
    delete[] static_cast<tSpark*>(data->sparks);
    data->sparks = nullptr;
    releaseCindervaleConfig(data->configResource);
}

void cCindervaleSparkEmitterScript::makePool(tStruct& data)
{
    auto* sparks = new tSpark[CINDERVALE_SPARK_EMITTER_POOL]();
    for (uint32_t j = 0; j < CINDERVALE_SPARK_EMITTER_POOL; j++) {
        // A spark takes 40 floats of positions and 10 sizes: spark 3 starts at float 120 of
        // particlePos and float 30 of particleSize. The buffers must hold 4000 and 1000 floats for
        // the full pool.
        sparks[j].points = data.particlePos + j * TRAIL * 4;
        sparks[j].sizes = data.particleSize + j * TRAIL;
        std::fill(sparks[j].points, sparks[j].points + TRAIL * 4, 0.0f);
        std::fill(sparks[j].sizes, sparks[j].sizes + TRAIL, data.sparkWidth * data.sparkWidthModifier);
    }
    data.sparks = sparks;
}

void cCindervaleSparkEmitterScript::updateSpark(tStruct& data, tSpark& spark, float dt)
{
    if (spark.type == SPARK_BROKEN) {
        // A broken spark is recomputed whole in each step. Its parameter is the time since birth,
        // shifted by 0.05 per point: with sparkLife 3 and life 0.6, point 0 lies at 0.65, point 5
        // at 0.4 and point 9 at 0.2.
        for (uint32_t i = 0; i < TRAIL; i++) {
            // The fifth powers of a parameter near 0 or 1 fall below the smallest float, and a
            // float underflow traps: the curve is summed in double and tiny values become 0.
            const double t = data.sparkLife * 0.33333334f - ((static_cast<float>(i) - 5.0f) * 0.05f + spark.life);
            const double u = 1.0 - t;
            const double w[6] = {u * u * u * u * u,         5.0 * t * u * u * u * u, 10.0 * t * t * u * u * u,
                                 10.0 * t * t * t * u * u, 5.0 * t * t * t * t * u, t * t * t * t * t};
            for (int k = 0; k < 3; k++) {
                double value = 0.0;
                for (int c = 0; c < 6; c++)
                    value += w[c] * spark.controlPoints[c][k];
                spark.points[i * 4 + k] = std::fabs(value) < FLT_MIN ? 0.0f : static_cast<float>(value);
            }
            spark.points[i * 4 + 3] = 0.0f;
            spark.sizes[i] = data.sparkBrokenWidth * data.sparkWidthModifier;
        }
        return;
    }
    // One more point for every tenth of a second of life used. A life longer than the
    // configuration should give would ask for no point or one past the trail: the count is held
    // to 1 .. 8 so that the head is always a point of the trail.
    int target = static_cast<int>(8.0f - 10.0f * (spark.life - std::fmod(spark.life, 0.1f)));
    // A life of 0.55 is cut to 0.5 and asks for 8 - 5 = 3 points.
    target = std::clamp(target, 1, MAX_TRAIL_TARGET);
    const int count = spark.nPoints;
    // Points already laid stay where they are; a new one starts from the point before it and moves
    // on by speed times dt. For a curved spark the share of its direction changes with the life
    // left, which bends the trail.
    for (int i = count; i < target; i++) {
        float v[3];
        for (int k = 0; k < 3; k++)
            v[k] = spark.type == SPARK_STRAIGHT ? spark.direction[k]
                                                : data.contactNormal[k] - spark.direction[k] * (0.8f - spark.life);
        const float* before = spark.points + (i > 0 ? i - 1 : 0) * 4;
        for (int k = 0; k < 3; k++)
            spark.points[i * 4 + k] = before[k] + v[k] * spark.speed * dt;
        spark.points[i * 4 + 3] = 0.0f;
        spark.sizes[i] = data.sparkWidth * data.sparkWidthModifier;
    }
    spark.nPoints = static_cast<uint8_t>(target);
    // The emitter is told of all ten points of a spark, so the unused ones are laid on the head.
    for (uint32_t i = static_cast<uint32_t>(target); i < TRAIL; i++)
        std::memcpy(spark.points + i * 4, spark.points + (target - 1) * 4, 4 * sizeof(float));
}

// Takes the next free slot, so the caller must have made sure there is one. s and m, the number
// within this batch and its size, matter only to broken sparks.
void cCindervaleSparkEmitterScript::newSpark(tStruct& data, uint32_t s, uint32_t m)
{
    auto* sparks = static_cast<tSpark*>(data.sparks);
    tSpark& spark = sparks[data.nSparks++];
    float r[3];
    randomVector(r);
    const uint8_t q = static_cast<uint8_t>(kvRand() % 100);
    // The second chance is a running total, not a share of its own: 30 and 70 give straight for q
    // 0 to 29, curved for 30 to 69 and broken from 70.
    if (q < static_cast<uint8_t>(static_cast<int>(data.sparkChanceToStraight)))
        spark.type = SPARK_STRAIGHT;
    else if (q < static_cast<uint8_t>(static_cast<int>(data.sparkChanceToCurve)))
        spark.type = SPARK_CURVED;
    else
        spark.type = SPARK_BROKEN;
    spark.nPoints = 2;
    spark.life = spark.type == SPARK_BROKEN ? data.sparkLife * 0.33333334f : data.sparkLife;
    spark.speed = data.sparkSpeed * data.spartSpeedModifier;
    const float* n = data.contactNormal;
    const float start[3] = {data.sparkStartDirectionX, data.sparkStartDirectionY, data.sparkStartDirectionZ};
    if (spark.type == SPARK_STRAIGHT) {
        float f[3];
        for (int k = 0; k < 3; k++)
            f[k] = (r[k] + n[k]) * 0.5f * data.sparkStraightLength;
        normaliseVector3(f);
        // The normal outweighs the random vector 11 to 1, so straight sparks leave in a narrow
        // bundle before the start direction is averaged in.
        for (int k = 0; k < 3; k++)
            spark.direction[k] = ((f[k] + 11.0f * n[k]) / 12.0f + start[k]) * 0.5f;
    } else if (spark.type == SPARK_CURVED) {
        normaliseVector3(r);
        // The cross product with the normal gives a random direction along the contact surface;
        // the normal is mixed in afterwards to lift it off.
        float c[3] = {r[1] * n[2] - r[2] * n[1], r[2] * n[0] - r[0] * n[2], r[0] * n[1] - r[1] * n[0]};
        normaliseVector3(c);
        for (int k = 0; k < 3; k++)
            spark.direction[k] =
                (cindervaleQuotient(c[k] + data.sparkCurveRandom * n[k], data.sparkCurveRandom + 1.0f, c[k]) *
                     data.sparkCurveLength +
                 start[k]) *
                0.5f;
    } else {
        std::memcpy(spark.direction, r, sizeof(r));
        // Spreads the curve starts along the path since the last contact: a batch of 4 starts at
        // 0.25, 0.5, 0.75 and 1.0 of the way, the last at the present contact.
        const float along = static_cast<float>(s + 1) / static_cast<float>(m);
        for (int k = 0; k < 3; k++)
            spark.controlPoints[0][k] =
                data.prevContactPosition[k] + (data.contactPosition[k] - data.prevContactPosition[k]) * along;
        float a[3];
        randomVector(a);
        normaliseVector3(a);
        // The shared vector a pushes all five points to one side, while rj scatters them singly.
        for (int j = 1; j < 6; j++) {
            float rj[3];
            randomVector(rj);
            normaliseVector3(rj);
            for (int k = 0; k < 3; k++)
                spark.controlPoints[j][k] = data.contactPosition[k] + (rj[k] + a[k]) * data.sparkBrokenLength;
        }
    }
    for (int k = 0; k < 3; k++) {
        // Two points are laid, matching nPoints = 2, and the rest repeat the second.
        spark.points[k] = data.contactPosition[k];
        spark.points[4 + k] = spark.points[k] + spark.direction[k];
    }
    spark.points[3] = spark.points[7] = 0.0f;
    for (uint32_t i = 2; i < TRAIL; i++)
        std::memcpy(spark.points + i * 4, spark.points + 4, 4 * sizeof(float));
}

void cCindervaleSparkEmitterScript::step(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data || data->paused || !data->particlePos || !data->particleSize)
        return;
    const float dt = cindervaleFrameSeconds();
    if (!data->sparks)
        makePool(*data);
    auto* sparks = static_cast<tSpark*>(data->sparks);

    for (uint32_t k = 0; k < data->nSparks;) {
        tSpark& spark = sparks[k];
        spark.life -= dt;
        if (spark.life < 0.0f) {
            // The last spark fills the gap and k stays put, so that the moved spark is aged in
            // this step too.
            data->nSparks--;
            if (k != data->nSparks)
                moveSpark(spark, sparks[data->nSparks]);
            continue;
        }
        updateSpark(*data, spark, dt);
        k++;
    }

    if (!data->generate) {
        // Forgets the old contact, so that the next scrape does not spread its sparks along a line
        // from where the last one ended.
        data->prevContactPosition[0] = data->prevContactPosition[1] = data->prevContactPosition[2] = FLT_MAX;
    } else {
        if (noPreviousContact(data->prevContactPosition))
            std::memcpy(data->prevContactPosition, data->contactPosition, sizeof(data->contactPosition));
        const float a = dt + data->remTime;
        if (dt <= 1.0f) {
            const uint32_t k = static_cast<uint8_t>(static_cast<int32_t>(data->sparkAmount * a));
            data->remTime = a - static_cast<float>(k) * 0.01f;
            if (k + data->nSparks <= CINDERVALE_SPARK_EMITTER_POOL) {
                // The pool is filled up, not by k: the rate only decides whether sparks come.
                const uint32_t m = CINDERVALE_SPARK_EMITTER_POOL - data->nSparks;
                for (uint32_t s = 0; s < m; s++)
                    newSpark(*data, s, m);
                std::memcpy(data->prevContactPosition, data->contactPosition, sizeof(data->contactPosition));
            }
        }
    }
    if (data->particleNum)
        *data->particleNum = data->nSparks * TRAIL;
}
