// The menu's default scripts: the button's functions and the item animator's sprite-sheet
// steps.

#include "script/menuTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cDefaultButtonScript.h"
#include "engine/base/defaultmenuscripts/cDefaultItemAnimatorScript.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/kernel/cXmlProcessor.h"
#include "engine/render/cRenderComponent.h"

namespace {

using namespace menutest;

// Runs the default page, button and item animator scripts as the menu would, and checks their
// answers and their effect on texts and render components. A test calls start() to get an
// environment and the record inside it, fills in the record's inputs, then drives the script with
// init, callFunction or step. The record is shared memory: the test reads the script's results
// from the same pointer it wrote its inputs through. Each environment is remembered by the
// fixture, so that teardown can kill and delete it while the base fixture still stands.
class DefaultMenuScripts : public MenuTest {
protected:
    void TearDown() override
    {
        // A test may already have killed its environment, so kill has to bear a second call here,
        // for the button even with its object set to NULL.
        for (auto& [script, environment] : environments) {
            script->kill(environment);
            script->deleteEnvironment(environment);
        }
        MenuTest::TearDown();
    }
    IScript* scriptOf(const char* name)
    {
        return gKernel->getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM)->findScriptResource(name)->getScript();
    }
    // The cast is unchecked: tRecord has to be the type that structName registers. The environment
    // is remembered before the record is returned, so a test that leaves early through an ASSERT
    // is still cleaned up. init is left to the caller, because the record must be filled first.
    template <class tRecord> tRecord* start(const char* scriptName, const char* structName, IScriptEnvironment*& out)
    {
        IScript* script = scriptOf(scriptName);
        out = script->createEnvironment();
        environments.emplace_back(script, out);
        return static_cast<tRecord*>(out->getParameter(structName));
    }
    // Gives NULL when the slot holds no cRenderComponent; the object itself must not be NULL.
    cRenderComponent* renderOf(IObject* object)
    {
        return dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
    }

    std::vector<std::pair<IScript*, IScriptEnvironment*>> environments;
};

TEST_F(DefaultMenuScripts, AllThreeAreRegisteredWithTheirStructs)
{
    auto* container = gKernel->getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    for (const char* name : {"cDefaultPageScriptNativeStruct", "cDefaultButtonScriptNativeStruct",
                             "cDefaultItemAnimatorScriptNativeStruct"})
        EXPECT_NE(container->findStruct(name), nullptr) << name;
    NativeStruct* button = container->findStruct("cDefaultButtonScriptNativeStruct");
    // start() casts the environment's raw memory to the C++ record, so the registered size has to
    // agree with it.
    EXPECT_EQ(button->getStructSize(), sizeof(tDefaultButtonScriptData));
    // Members are addressed by position: a new one placed before "enabled" shifts the index.
    EXPECT_STREQ(button->getMemberName(4), "enabled");
    EXPECT_STREQ(button->getMemberType(4), "uint8");
    IScript* page = scriptOf("defaultPageScript");
    EXPECT_EQ(page->getNumBlockers(), 0u);
    EXPECT_EQ(page->callFunction(nullptr, "anything", ""), 0);
}

TEST_F(DefaultMenuScripts, AButtonTakesTheFocusColoursItsLabelAndMovesItsTexture)
{
    IScriptEnvironment* environment = nullptr;
    auto* record = start<tDefaultButtonScriptData>("defaultButtonScript", "cDefaultButtonScriptNativeStruct", environment);
    IScript* button = scriptOf("defaultButtonScript");
    IText* text = fonts->createText("test");
    record->text = text;
    record->level = menu->getMenuLevel();
    record->object = menu->getMenuLevel()->getObjectByName("button1");
    // -1 refuses the focus. The button refuses it until init has run, and the same call answers 1
    // right after.
    EXPECT_EQ(button->callFunction(environment, "onMouseEnter", ""), -1);
    button->init(environment);
    EXPECT_EQ(button->callFunction(environment, "onMouseEnter", ""), 1);
    EXPECT_EQ(button->callFunction(environment, "onMouseClick", "0.5, 0.5"), 0);

    EXPECT_EQ(button->callFunction(environment, "setColor", "1, 0.5, 0.25"), 1);
    EXPECT_EQ(static_cast<cText*>(text)->getColor()[1], 0.5f);
    // Two numbers instead of three: the call fails as a whole, and blue keeps the 0.25 of the call
    // before.
    EXPECT_EQ(button->callFunction(environment, "setColor", "1, 0"), -1);
    EXPECT_TRUE(log.contains("Unable to parse parameters from (1, 0)"));
    EXPECT_EQ(static_cast<cText*>(text)->getColor()[2], 0.25f);

    EXPECT_EQ(button->callFunction(environment, "setUvOffset", "0.25, 0.5"), 1);
    ASSERT_NE(record->uvData, nullptr);
    // Compares addresses, not values: the render component points into the script's own offset
    // array, which is why kill has to take the pointer back.
    EXPECT_EQ(renderOf(record->object)->getUvData(), record->uvData->offset);
    EXPECT_EQ(record->uvData->offset[1], 0.5f);

    // Disabled: no focus, colour and offset ignored, still answering 1.
    for (const char* parameters : {"false", ""}) {
        // Enabled anew each round, so that "false" and the empty text each have to disable the
        // button on their own.
        button->callFunction(environment, "setEnabled", "true");
        EXPECT_EQ(button->callFunction(environment, "setEnabled", parameters), 1);
        EXPECT_EQ(button->callFunction(environment, "onMouseEnter", ""), -1) << parameters;
    }
    EXPECT_EQ(button->callFunction(environment, "setColor", "0, 0, 0"), 1);
    EXPECT_EQ(static_cast<cText*>(text)->getColor()[0], 1.0f);
    EXPECT_EQ(button->callFunction(environment, "setUvOffset", "0.75, 0"), 1);
    EXPECT_EQ(record->uvData->offset[0], 0.25f);
    EXPECT_EQ(button->callFunction(environment, "unknown", ""), 0);

    // setVisible shows or hides the object and enables or disables with it.
    EXPECT_EQ(button->callFunction(environment, "setVisible", "true"), 1);
    EXPECT_EQ(button->callFunction(environment, "onMouseEnter", ""), 1);
    EXPECT_EQ(button->callFunction(environment, "setVisible", "false"), 1);
    EXPECT_EQ(button->callFunction(environment, "onMouseEnter", ""), -1);

    // kill takes the offset back from the render component.
    button->kill(environment);
    EXPECT_EQ(renderOf(record->object)->getUvData(), nullptr);
    EXPECT_EQ(record->uvData, nullptr);
    record->object = nullptr;
    // setVisible left the button disabled, and a disabled button answers 1 to setUvOffset.
    // Enabling it lets the call get as far as the missing object.
    button->callFunction(environment, "setEnabled", "true");
    EXPECT_EQ(button->callFunction(environment, "setUvOffset", "0.1, 0.1"), -1);
    EXPECT_TRUE(log.contains("setUvOffset() failed since the object is NULL."));
    fonts->destroyText(text);
}

TEST_F(DefaultMenuScripts, TheAnimatorStepsThroughItsSpriteSheet)
{
    IScriptEnvironment* environment = nullptr;
    auto* record = start<tDefaultItemAnimatorScriptData>("defaultItemAnimatorScript",
                                                         "cDefaultItemAnimatorScriptNativeStruct", environment);
    IScript* animator = scriptOf("defaultItemAnimatorScript");
    cXmlProcessor document;
    document.parse("<item animationFps=\"10\" framesPerRow=\"4\" numTotalFrames=\"8\" />");
    record->node = document.getRootNode();
    record->object = menu->getMenuLevel()->getObjectByName("button2");
    // init reads the three properties from the node and the size from the object, so both are set
    // before it.
    animator->init(environment);
    ASSERT_NE(record->uvData, nullptr);
    EXPECT_EQ(renderOf(record->object)->getUvData(), record->uvData->offset);
    // The button's quad is 2 by 1; its material has no texture, which is reported.
    EXPECT_EQ(record->width, 2);
    EXPECT_EQ(record->height, 1);
    EXPECT_TRUE(log.contains("ASSERT material->getTextureNumber() > 0"));
    EXPECT_EQ(record->animationFps, 10.0f);
    EXPECT_EQ(record->framesPerRow, 4);
    EXPECT_EQ(record->numTotalFrames, 8);
    EXPECT_EQ(animator->callFunction(environment, "onMouseEnter", ""), -1);
    EXPECT_EQ(animator->callFunction(environment, "setColor", ""), 0);

    // 64 by 64 frames on a 256 by 128 sheet.
    record->width = 64;
    record->height = 64;
    record->textureWidth = 256;
    record->textureHeight = 128;
    // At 10 frames a second, 0.1 seconds is one frame for each step.
    timer.delta = 0.1f;
    std::vector<std::pair<float, float>> offsets;
    for (int i = 0; i < 9; ++i) {
        animator->step(environment);
        offsets.emplace_back(record->uvData->offset[0], record->uvData->offset[1]);
    }
    // The first step already leaves frame 0. Frame 4 is column 0 of row 1, hence (0, 0.5); the
    // eighth step wraps from frame 7 to 0. The fractions are exact in binary, so they can be
    // compared without a tolerance.
    const std::vector<std::pair<float, float>> expected = {{0.25f, 0.0f}, {0.5f, 0.0f}, {0.75f, 0.0f}, {0.0f, 0.5f},
                                                           {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {0.0f, 0.0f},
                                                           {0.25f, 0.0f}};
    EXPECT_EQ(offsets, expected);
    // A long frame advances several frames at once and keeps the rest.
    timer.delta = 0.35f;
    animator->step(environment);
    EXPECT_EQ(record->activeFrameId, 4);
    EXPECT_NEAR(record->animationTimer, 0.05f, 1e-5f);
    // A sheet without rows stays still rather than dividing by zero.
    record->framesPerRow = 0;
    animator->step(environment);
    EXPECT_EQ(record->activeFrameId, 4);
    animator->kill(environment);
    EXPECT_EQ(renderOf(record->object)->getUvData(), nullptr);
}

TEST_F(DefaultMenuScripts, AnAnimatorWithoutItsPropertiesPlaysOneFrameAtTwelveFramesASecond)
{
    IScriptEnvironment* environment = nullptr;
    auto* record = start<tDefaultItemAnimatorScriptData>("defaultItemAnimatorScript",
                                                         "cDefaultItemAnimatorScriptNativeStruct", environment);
    IScript* animator = scriptOf("defaultItemAnimatorScript");
    // Neither node nor object is set: init has to fall back on its defaults and still create
    // uvData, which is read below.
    animator->init(environment);
    EXPECT_EQ(record->animationFps, 12.0f);
    EXPECT_EQ(record->framesPerRow, 1);
    EXPECT_EQ(record->numTotalFrames, 1);
    // One second is twelve frames at the default rate, yet with a single frame each of them wraps
    // back to 0.
    timer.delta = 1.0f;
    animator->step(environment);
    EXPECT_EQ(record->uvData->offset[0], 0.0f);
    EXPECT_EQ(record->activeFrameId, 0);
}

} // namespace
