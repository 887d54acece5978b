#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleSparkEmitterScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// The sparks of one car contact: a pool of MAX_SPARKS sparks, each a trail of TRAIL_POINTS points
// written straight into the spark emitter's buffers. Straight sparks fly along their direction,
// curved ones bend toward the contact normal, broken ones follow a quintic curve about the
// contact. The car effect script says where and how hard the car scrapes.
class cCindervaleSparkEmitterScript : public cModuleScript {
public:
    using tStruct = cCindervaleSparkEmitterScriptNativeStruct::tStruct;
    static constexpr uint32_t MAX_SPARKS = 100;
    static constexpr uint32_t TRAIL_POINTS = 10;
    // A straight or curved trail grows to this many points; the rest repeat its head.
    static constexpr int MAX_TRAIL_TARGET = 8;
    enum tSparkType : uint8_t { SPARK_STRAIGHT = 0, SPARK_CURVED = 1, SPARK_BROKEN = 2 };

    struct tSpark {
        uint8_t type;
        float life;
        float speed;
        float direction[3];
        float controlPoints[6][3];
        float* points;   // TRAIL_POINTS x 4 floats of the emitter's point buffer
        float* sizes;    // TRAIL_POINTS floats of the emitter's size buffer
        uint8_t nPoints;
    };

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);

private:
    void makePool(tStruct& data);
    void updateSpark(tStruct& data, tSpark& spark, float dt);
    void newSpark(tStruct& data, uint32_t s, uint32_t m);
};

// Made directly by the car builder, one per contact.
class cCindervaleSparkEmitterScriptResource : public IScriptResource {
public:
    cCindervaleSparkEmitterScriptResource() : IScriptResource(new cCindervaleSparkEmitterScript) {}
};
