/*
 * Checks how a script's parameters can be tied to outside data, as a replay does during playback.
 * An override keeps a pointer to the data and copies from it when it is set and again at a commit,
 * so a script may write over the value but loses that write at the next commit. Passing null ends
 * the override and leaves the parameter to the script. Arrays also take a pointer to their element
 * count.
 */
#include "engine/script/IScript.h"
#include "engine/script/cReplayScriptEnvironment.h"
#include "replayTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ReplayScriptEnvironment, OverriddenParameterReadsTheGivenDataUntilTheOverrideEnds)
{
    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "speed");
    environment.addParameter(IScript::SCRIPT_PARAMETER_INT32, "gear");
    float recorded = 12.5f;
    environment.setParameterOverride("speed", &recorded);
    EXPECT_TRUE(environment.isOverridden("speed"));
    EXPECT_EQ(floatParameter(environment, "speed"), 12.5f);

    // What the script writes lasts until the next commit; the other parameters are its own.
    setFloatParameter(environment, "speed", 1.0f);
    const int32_t gear = 3;
    std::memcpy(environment.getParameter("gear"), &gear, sizeof(gear));
    // The environment holds the address of this variable, not its value, so the change shows after
    // the commit. The variable has to outlive the override.
    recorded = 13.0f;
    environment.commit();
    EXPECT_EQ(floatParameter(environment, "speed"), 13.0f);
    EXPECT_EQ(*static_cast<int32_t*>(environment.getParameter("gear")), 3);

    environment.setParameterOverride("speed", nullptr);
    EXPECT_FALSE(environment.isOverridden("speed"));
    setFloatParameter(environment, "speed", 2.0f);
    environment.commit();
    EXPECT_EQ(floatParameter(environment, "speed"), 2.0f);
}

TEST(ReplayScriptEnvironment, ArrayOverrideCopiesTheCountAndTheElements)
{
    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_ARRAY, "points");
    std::vector<float> elements(3, 0.0f);
    auto* array = static_cast<IScript::tArray*>(environment.getParameter("points"));
    *array = {elements.data(), 0, 3, sizeof(float)};

    // Packed frame data: the count first, the elements after it, nothing aligned.
    uint8_t frame[1 + 4 + 3 * sizeof(float)] = {};
    const uint32_t count = 2;
    const float values[3] = {1.5f, 2.5f, 3.5f};
    std::memcpy(frame + 1, &count, sizeof(count));
    std::memcpy(frame + 5, values, sizeof(values));
    // Setting the override copies at once, without a commit: two elements arrive and the third
    // keeps its 0.
    environment.setArrayParameterOverride("points", frame + 5, reinterpret_cast<uint32_t*>(frame + 1));
    EXPECT_EQ(array->nElem, 2u);
    EXPECT_EQ(elements[0], 1.5f);
    EXPECT_EQ(elements[1], 2.5f);
    EXPECT_EQ(elements[2], 0.0f);

    // A count past the script's buffer fills the buffer and no more.
    const uint32_t tooMany = 50;
    std::memcpy(frame + 1, &tooMany, sizeof(tooMany));
    environment.commit();
    // The count of 50 is cut to the room for 3, so the third value, 3.5, now arrives too.
    EXPECT_EQ(array->nElem, 3u);
    EXPECT_EQ(elements[2], 3.5f);

    // With the override gone, the script's own count of 1 survives the commit instead of going
    // back to 3.
    environment.setArrayParameterOverride("points", nullptr, nullptr);
    array->nElem = 1;
    environment.commit();
    EXPECT_EQ(array->nElem, 1u);
}

TEST(ReplayScriptEnvironment, WrongOverridesAreReportedAndIgnored)
{
    cCaptureLog log;
    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_ARRAY, "points");
    environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "speed");
    float value = 1.0f;
    environment.setParameterOverride("points", &value);
    EXPECT_TRUE(log.contains("ASSERT parameter.type != IScript::SCRIPT_PARAMETER_ARRAY")) << log.all();
    environment.setArrayParameterOverride("points", &value, nullptr);
    EXPECT_TRUE(log.contains("ASSERT nElemPtr != NULL"));
    // The float's address serves just as a count pointer that is not null, so that the type check
    // is the one that fails.
    environment.setArrayParameterOverride("speed", &value, reinterpret_cast<uint32_t*>(&value));
    EXPECT_TRUE(log.contains("ASSERT parameter.type == IScript::SCRIPT_PARAMETER_ARRAY"));
    environment.setParameterOverride("missing", &value);
    EXPECT_TRUE(log.contains("ASSERT i >= 0"));
    // The refused calls leave no half-set override behind.
    EXPECT_FALSE(environment.isOverridden("points"));
    EXPECT_FALSE(environment.isOverridden("speed"));
}
