// The first castle game's name field, fed key events frame by frame as the menu hands them on:
// a key held for a short press types one letter at any frame rate; held past the delay it
// repeats.

#include "brastelTestSupport.h"

#include "engine/script/IScript.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/kernel/IInput.h"

#include "support/cTestKernelTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace brastelProfilePageTests {

using brasteltest::cBrastelScriptKernel;

class BrastelProfilePage : public ::testing::Test {
protected:
    BrastelProfilePage()
    {
        registry.kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        script = registry.script("brastelMenuProfilePageScript");
        page = script ? script->createEnvironment() : nullptr;
        if (!page)
            return;
        *static_cast<int32_t*>(page->getParameter("profileState")) = 1;
        *static_cast<int32_t*>(page->getParameter("selectedProfile")) = 0;
        std::strcpy(static_cast<char*>(page->getParameter("profileName0")), " ");
    }
    ~BrastelProfilePage() override
    {
        if (page)
            script->deleteEnvironment(page);
        registry.kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
    }

    void event(int key, uint32_t type)
    {
        const std::string text = std::to_string(key) + ", " + std::to_string(type) + ", 0";
        script->callFunction(page, "handleKeyEvent", text.c_str());
    }
    // A press, a held event every further frame the key is down, a release.
    void hold(int key, float seconds, float fps)
    {
        timer.delta = 1.0f / fps;
        event(key, IInput::EVENT_PRESS);
        for (int frame = 1; frame < static_cast<int>(std::lround(seconds * fps)); ++frame)
            event(key, IInput::EVENT_HELD);
        event(key, IInput::EVENT_RELEASE);
    }
    std::string typed() const { return static_cast<const char*>(page->getParameter("profileName0")); }

    cBrastelScriptKernel registry;
    cTestKernelTimer timer;
    IScript* script = nullptr;
    IScriptEnvironment* page = nullptr;
};

TEST_F(BrastelProfilePage, KeysHeldAShortMomentTypeOneLetterEachAtAnyFrameRate)
{
    // p l a y e r 2
    const int keys[] = {25, 38, 30, 21, 18, 19, 3};
    for (float fps : {10.0f, 25.0f, 60.0f}) {
        SCOPED_TRACE(fps);
        std::strcpy(static_cast<char*>(page->getParameter("profileName0")), " ");
        for (int key : keys)
            hold(key, 0.15f, fps);
        // The field ends in its cursor cell.
        EXPECT_EQ(typed(), "player2 ");
    }
}

TEST_F(BrastelProfilePage, AHeldKeyRepeatsOnlyAfterHalfASecond)
{
    ASSERT_NE(page, nullptr);
    hold(30, 0.45f, 25.0f);
    EXPECT_EQ(typed(), "a ");
    hold(30, 1.0f, 25.0f);
    EXPECT_GT(typed().size(), std::string("aa ").size());
}

} // namespace brastelProfilePageTests
