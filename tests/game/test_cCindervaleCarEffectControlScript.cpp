// The car effect script's reset of a computer-driven car that stands still: by the time it has
// been slow, at any frame rate.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScript.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cCindervaleCarEffectControlScriptTests {

using tEffect = cCindervaleCarEffectControlScript::tStruct;
using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;

class CindervaleCarEffectControlScript : public cScriptTest {
protected:
    CindervaleCarEffectControlScript()
    {
        structs.registerStruct(new cCindervaleCarEffectControlScriptNativeStruct, cCindervaleCarEffectControlScript::STRUCT_NAME);
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, "cCindervaleCarControlScriptNativeStruct");
        carEnvironment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cCindervaleCarControlScriptNativeStruct");
        car = static_cast<tCar*>(carEnvironment.getParameter("cCindervaleCarControlScriptNativeStruct"));
    }

    cScriptEnvironment carEnvironment;
    tCar* car = nullptr;
};

// A computer-driven car crawling along a barrier slower than 0.6 a second is put back on the
// track after a second of it, at 10 frames a second as at 60 or 200; one moving at 1 a second
// never is.
TEST_F(CindervaleCarEffectControlScript, AComputerCarIsResetAfterASecondSlowerThanASpeedAtAnyFrameRate)
{
    struct tCase {
        float speed;
        int fps;
        bool reset;
    };
    const tCase cases[] = {{0.3f, 60, true},   {0.3f, 10, true},    {0.3f, 200, true},
                           {1.0f, 60, false},  {1.0f, 10, false},   {1.0f, 200, false}};
    for (const tCase& c : cases) {
        cCindervaleCarEffectControlScriptResource resource;
        auto& script = *static_cast<cCindervaleCarEffectControlScript*>(resource.getScript());
        IScriptEnvironment* environment = script.createEnvironment();
        tEffect* effect = cCindervaleCarEffectControlScript::dataOf(environment);
        ASSERT_NE(effect, nullptr);
        std::memset(static_cast<void*>(car), 0, sizeof(tCar));
        car->aiControl = 1;
        car->haveControl = 1;
        car->visible = 1;
        effect->carControlScriptEnvironment = &carEnvironment;
        effect->chasisMatrix[0] = effect->chasisMatrix[5] = effect->chasisMatrix[10] = effect->chasisMatrix[15] = 1.0f;
        timer.delta = 1.0f / static_cast<float>(c.fps);
        float resetAt = -1.0f;
        for (int frame = 1; frame <= 3 * c.fps && resetAt < 0.0f; ++frame) {
            effect->chasisMatrix[12] += c.speed * timer.delta;
            script.step(environment);
            if (car->resetCar)
                resetAt = static_cast<float>(frame) * timer.delta;
        }
        if (c.reset) {
            EXPECT_GE(resetAt, 1.0f - 0.5f * timer.delta) << c.speed << " at " << c.fps << " frames a second";
            EXPECT_LE(resetAt, 1.0f + 1.5f * timer.delta) << c.speed << " at " << c.fps << " frames a second";
        } else {
            EXPECT_LT(resetAt, 0.0f) << c.speed << " at " << c.fps << " frames a second";
        }
        script.deleteEnvironment(environment);
    }
}

} // namespace cCindervaleCarEffectControlScriptTests
