/*
 * Tests the input system's scopes through cWin32Input, and its table of key names. A scope is made
 * when first asked for and holds a list of components, the index of the active one and its hot
 * keys. The components are key maps that record what they are sent, which shows who hears a key
 * release when the active one changes. 0xFF means "none" for scope ids and component indexes
 * alike, so it is also the answer to a refused registration. Failed checks are read back from the
 * capture log.
 */
#include "engine/kernel/cWin32Input.h"
#include "inputDoubles.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Members are built in order and destroyed in reverse, so the log is there before the input system
// and outlives it.
class InputScopes : public ::testing::Test {
protected:
    cCaptureLog log;
    cWin32Input input;
};

int firstCalls = 0;
int secondCalls = 0;
// The two callbacks differ so that a hot key record can be told by the function it holds.
void first(void*) { ++firstCalls; }
void second(void*) { ++secondCalls; }

} // namespace

TEST(KeyNames, TableHasTheNamedCodesOnly)
{
    // Several codes may share a name, as 1, 39 and 41 do with ESC, so a name doesn't lead back to
    // one code.
    const struct { uint32_t code; const char* name; } cases[] = {
        {1, "ESC"}, {39, "ESC"}, {41, "ESC"}, {52, ";"}, {43, "\\"}, {14, "BACKSPACE"},
        {59, "F1"}, {68, "F10"}, {87, "F11"}, {156, "NUM ENTER"}, {184, "RIGHT ALT"},
        {200, "UP"}, {211, "DELETE"}, {242, "MOUSE WHEEL"}, {246, "MOUSE BUTTON 4"},
        {303, "JOY Rx AXIS"}, {307, "JOY SLIDER1 AXIS"}, {400, "JOY BUTTON 0"}, {409, "JOY BUTTON 9"},
        {453, "JOY POV SOUTH"},
        {0, nullptr}, {29, nullptr}, {42, nullptr}, {56, nullptr}, {255, nullptr}, {299, nullptr},
        {410, nullptr}, {511, nullptr}, {512, nullptr}, {600, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = IInput::getKeyName(c.code);
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.code;
        else
            EXPECT_EQ(name, nullptr) << c.code;
    }
    // The total catches a name gained or lost at a code not sampled above. It counts codes, so ESC
    // adds three.
    int named = 0;
    for (uint32_t code = 0; code < IInput::NUM_KEY_NAMES; ++code)
        named += IInput::getKeyName(code) != nullptr;
    EXPECT_EQ(named, 125);
}

TEST_F(InputScopes, AskingForAScopeMakesEveryMissingOneBeforeIt)
{
    ASSERT_NE(input.getScope(0), nullptr);
    EXPECT_EQ(input.nScope(), 1);
    // With scope 0 present, asking for 3 adds 1, 2 and 3, which makes four.
    cInputScope* scope3 = input.getScope(3);
    ASSERT_NE(scope3, nullptr);
    EXPECT_EQ(input.nScope(), 4);
    for (uint8_t id = 1; id <= 3; ++id) {
        cInputScope* scope = input.getScope(id);
        EXPECT_EQ(scope->nHotkey(), 0);
        EXPECT_EQ(scope->nInputComponent(), 0);
        EXPECT_EQ(scope->activeInputComponent, 0xFF);
    }
    EXPECT_EQ(input.getScope(3), scope3);
}

TEST_F(InputScopes, ScopeIdNoneIsRefused)
{
    EXPECT_EQ(input.getScope(0xFF), nullptr);
    // The refusal comes before any scope is made.
    EXPECT_EQ(input.nScope(), 0);
    cKeymapComponent component({});
    EXPECT_EQ(input.registerInputComponent(&component, 0xFF), 0xFF);
    EXPECT_TRUE(log.contains("ASSERT scope != NULL"));
}

TEST_F(InputScopes, ComponentsAreRegisteredOnce)
{
    cKeymapComponent a({}), b({});
    EXPECT_EQ(input.registerInputComponent(&a, 1), 0);
    EXPECT_EQ(input.registerInputComponent(&b, 1), 1);
    // Registering again returns the index already held and adds no second entry.
    EXPECT_EQ(input.registerInputComponent(&a, 1), 0);
    EXPECT_EQ(input.getScope(1)->nInputComponent(), 2);
    EXPECT_EQ(input.registerInputComponent(nullptr, 1), 0xFF);
    EXPECT_TRUE(log.contains("ASSERT inputComponent != NULL"));
}

TEST_F(InputScopes, AScopeHoldsAtMost255Components)
{
    std::vector<cKeymapComponent*> components;
    for (int i = 0; i < 256; ++i)
        components.push_back(new cKeymapComponent({}));
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(input.registerInputComponent(components[i], 0), i);
    // Valid indexes run from 0 to 254. One more component would get 255, which is 0xFF and could
    // not be told from "none".
    EXPECT_EQ(input.registerInputComponent(components[255], 0), 0xFF);
    EXPECT_EQ(input.getScope(0)->nInputComponent(), 255);
    EXPECT_TRUE(log.contains("ASSERT scope->nInputComponent < 0xFF"));
    for (cKeymapComponent* component : components)
        delete component;
}

TEST_F(InputScopes, UnregisteredComponentsLeaveFromTheEndOnly)
{
    cKeymapComponent a({}), b({});
    input.registerInputComponent(&a, 0);
    input.registerInputComponent(&b, 0);
    input.unregisterInputComponent(&a);
    cInputScope* scope = input.getScope(0);
    // Removing a at once would shift b to another index, so its slot is only marked. When b leaves
    // the end of the list, the marked slot before it goes too.
    ASSERT_EQ(scope->nInputComponent(), 2);
    EXPECT_EQ(scope->pendingRemoval[0], 1);
    input.unregisterInputComponent(&b);
    EXPECT_EQ(scope->nInputComponent(), 0);
}

TEST_F(InputScopes, UnregisteringWorksOnScopeZeroOnly)
{
    cKeymapComponent a({});
    input.registerInputComponent(&a, 2);
    input.unregisterInputComponent(&a);
    // The call takes no scope id and looks in scope 0, so a component registered in scope 2 stays
    // listed.
    EXPECT_EQ(input.getScope(2)->nInputComponent(), 1);
}

TEST_F(InputScopes, SwitchingTheActiveComponentReleasesItsKeyboardKeys)
{
    cKeymapComponent old({{30, 0}, {243, 0}, {400, 0}, {255, 0}, {200, 4}, {300, 0}});
    cKeymapComponent next({{30, 0}});
    input.registerInputComponent(&old, 0);
    input.registerInputComponent(&next, 0);
    input.setActiveInputComponent(0, 0);
    EXPECT_TRUE(old.calls.empty());
    // Choosing the component that is already active sends no releases.
    input.setActiveInputComponent(0, 0);
    EXPECT_TRUE(old.calls.empty());
    input.setActiveInputComponent(0, 1);
    // Event 4 is the release. It goes to index 0 (code 30) and index 4 (code 200, whatever its
    // control state), while codes 243, 400, 255 and 300 get nothing.
    EXPECT_EQ(old.calls, (std::vector<cKeymapComponent::tCall>{{'k', 0, 4}, {'k', 4, 4}}));
    EXPECT_EQ(input.getScope(0)->activeInputComponent, 1);
    input.setActiveInputComponent(0, 0xFF);
    EXPECT_EQ(next.keyEvents(0), (std::vector<uint32_t>{4}));
    EXPECT_EQ(input.getScope(0)->activeInputComponent, 0xFF);
}

TEST_F(InputScopes, AnIndexPastTheListIsReportedAndRefused)
{
    cKeymapComponent a({{30, 0}});
    input.registerInputComponent(&a, 0);
    input.setActiveInputComponent(0, 0);
    input.setActiveInputComponent(0, 5);
    EXPECT_TRUE(log.contains("ASSERT inputComponentId < scope->nInputComponent || inputComponentId == 0xFF"));
    // The index is checked before anything is released, so the old component stays active and
    // hears nothing.
    EXPECT_EQ(input.getScope(0)->activeInputComponent, 0);
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(InputScopes, AnUnregisteredActiveComponentHearsNothingMore)
{
    cKeymapComponent a({{30, 0}}), b({{30, 0}});
    input.registerInputComponent(&a, 0);
    input.registerInputComponent(&b, 0);
    input.setActiveInputComponent(0, 0);
    input.unregisterInputComponent(&a);
    // The slot of a is still there, marked, because b sits behind it. Switching away must not send
    // a its release, since its owner may have destroyed it by then.
    input.setActiveInputComponent(0, 1);
    EXPECT_TRUE(a.calls.empty());
    // b is both active and last, so the list empties and the active index must not keep pointing
    // into it.
    input.unregisterInputComponent(&b);
    EXPECT_EQ(input.getScope(0)->activeInputComponent, 0xFF);
}

TEST_F(InputScopes, HotKeysAreKeptByKeyAndModifiers)
{
    EXPECT_TRUE(input.registerHotkey(0, first, 59, 0, 1, nullptr));
    // Key code and modifiers together identify a record; the second attempt fails and the first
    // callback stays.
    EXPECT_FALSE(input.registerHotkey(0, second, 59, 0, 1, nullptr));
    EXPECT_TRUE(input.registerHotkey(0, second, 59, 1, 1, nullptr));
    EXPECT_TRUE(input.registerHotkey(0, second, 60, 0, 4, nullptr));
    cInputScope* scope = input.getScope(0);
    ASSERT_EQ(scope->nHotkey(), 3);
    EXPECT_EQ(scope->hotkeys[0].callback, &first);

    // The last record moves into the gap.
    input.unregisterHotkey(0, 59, 0);
    // Records (59,0), (59,1), (60,0) become (60,0), (59,1), so positions in the list are not
    // stable across a removal.
    ASSERT_EQ(scope->nHotkey(), 2);
    EXPECT_EQ(scope->hotkeys[0].keyCode, 60);
    EXPECT_EQ(scope->hotkeys[1].keyCode, 59);
    input.unregisterHotkey(0, 61, 0);
    EXPECT_EQ(scope->nHotkey(), 2);
}
