// Views and the window button as the class registry makes them.

#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/base/IRenderResource.h"
#include "engine/kernel/IDependencyNode.h"
#include "engine/render/cWindowComponentReader.h"
#include "engine/window/IView.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cWindowButton.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace {

// The window module's factories in a registry of the test's own, with the live-object list.
class WindowModule : public ::testing::Test {
protected:
    // The current registry is remembered before it is replaced. The install call takes no
    // registry, so gKernel must already point at the test's own when it runs.
    WindowModule() : previous(gKernel)
    {
        initKernelObjectLists();
        gKernel = &kernel;
        installWindowModule();
    }
    ~WindowModule() override
    {
        // Undoes the set-up in reverse: the factories leave while gKernel still names the test's
        // registry, and the object lists are freed last.
        uninstallWindowModule();
        gKernel = previous;
        freeKernelObjectLists();
    }

    // The view part the registry hands out, and the window component around it.
    IWindowComponent* makeView(ClassID id)
    {
        IBase* base = kernel.get(id);
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that
        // returns a value. A null object passes through the casts as null, which the caller can
        // check.
        EXPECT_NE(base, nullptr);
        EXPECT_NE(dynamic_cast<IView*>(base), nullptr);
        // The fixture owns the object from here on; the pointer returned is borrowed and ends with
        // its entry in this list.
        made.emplace_back(base);
        return dynamic_cast<IWindowComponent*>(base);
    }

    // The channel is recorded as well, so the asserts can be matched with the WINDOW prefix.
    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_CHANNEL | ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cKernel kernel;
    std::vector<std::unique_ptr<IBase>> made;

private:
    // The registry that was in force before the test, put back by the destructor.
    cKernel* previous;
};

const ClassID VIEW_IDS[] = {ClassID::VIEW2D, ClassID::VIEW3D, ClassID::VIEW_GRAPH};

TEST_F(WindowModule, FreshViewIsOnePixelAtTheOriginWithNothingAttached)
{
    for (ClassID id : VIEW_IDS) {
        SCOPED_TRACE(static_cast<int>(id));
        // Taken anew for each kind of view, so the check is on the change and not on what else is
        // alive.
        const int before = gLiveObjectList->count;
        IWindowComponent* view = makeView(id);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(dynamic_cast<IBase*>(view)->classId, id);
        EXPECT_EQ(gLiveObjectList->count, before + 1);
        EXPECT_EQ(view->width, 1);
        EXPECT_EQ(view->height, 1);
        EXPECT_EQ(view->x, 0);
        EXPECT_EQ(view->y, 0);
        EXPECT_EQ(view->renderType, IWindowComponent::WINDOW_COMPONENT_UNKNOWN);
        EXPECT_EQ(view->getRenderTarget(), nullptr);
        EXPECT_EQ(view->getPerspective(), nullptr);
        EXPECT_EQ(view->getScriptComponent(), nullptr);
        // Deletes the view through its IBase pointer, after which the live-object count must be
        // back where it was.
        made.pop_back();
        EXPECT_EQ(gLiveObjectList->count, before);
    }
}

// For pixel (100, 150) x is 100 / 800 = 0.125. Downward y is 150 / 600 = 0.25, and the 3-D view
// gives 1 - 0.25 = 0.75. The last case lies outside the view and shows that nothing is clamped.
TEST_F(WindowModule, ViewsConvertBetweenPixelsAndTheirNormalisedRectangle)
{
    // An 800 x 600 view: the 3-D view's y grows upwards, the others' downwards.
    const struct {
        ClassID id;
        float pixels[2];
        float normalised[2];
    } cases[] = {
        {ClassID::VIEW3D, {100, 150}, {0.125f, 0.75f}},
        {ClassID::VIEW3D, {0, 0}, {0.0f, 1.0f}},
        {ClassID::VIEW3D, {800, 600}, {1.0f, 0.0f}},
        {ClassID::VIEW2D, {100, 150}, {0.125f, 0.25f}},
        {ClassID::VIEW2D, {800, 600}, {1.0f, 1.0f}},
        {ClassID::VIEW_GRAPH, {100, 150}, {0.125f, 0.25f}},
        {ClassID::VIEW_GRAPH, {-80, 660}, {-0.1f, 1.1f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.id) << " at " << c.pixels[0] << ", " << c.pixels[1]);
        IWindowComponent* view = makeView(c.id);
        view->width = 800;
        view->height = 600;
        float point[2] = {c.pixels[0], c.pixels[1]};
        view->toNormalized(point);
        EXPECT_FLOAT_EQ(point[0], c.normalised[0]);
        EXPECT_FLOAT_EQ(point[1], c.normalised[1]);
        // The normalised point is converted back in place, so this checks the round trip. The
        // small tolerance allows for float rounding.
        view->toPixels(point);
        EXPECT_NEAR(point[0], c.pixels[0], 1e-3);
        EXPECT_NEAR(point[1], c.pixels[1], 1e-3);
    }
}

// On a view the two setters store nothing and the two getters answer null and 0, each logging an
// assert while the program goes on.
TEST_F(WindowModule, ViewsHoldNoRenderData)
{
    IWindowComponent* view = makeView(ClassID::VIEW3D);
    int marker = 0;
    view->setRenderData(&marker);
    view->setStateFlags(2);
    EXPECT_EQ(view->getRenderData(), nullptr);
    EXPECT_EQ(view->getStateFlags(), 0);
    // Each function was called exactly once above; another call to one of them would change its
    // count.
    for (const char* function : {"IWindowComponent::setRenderData", "IWindowComponent::setStateFlags",
                                 "IWindowComponent::getRenderData", "IWindowComponent::getStateFlags"})
        EXPECT_EQ(log.count(std::string("WINDOW ") + function + " ASSERT ASSERT FAILED"), 1) << function << "\n" << log.all();
}

TEST_F(WindowModule, WindowButtonIsADrawableComponentAndAQuietNode)
{
    IBase* base = kernel.get(ClassID::WINDOW_BUTTON);
    ASSERT_NE(base, nullptr);
    made.emplace_back(base);
    auto* node = dynamic_cast<IDependencyNode*>(base);
    auto* button = dynamic_cast<IWindowComponent*>(base);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(base->classId, ClassID::WINDOW_BUTTON);
    EXPECT_STREQ(node->getName(), "");
    // A new button is valid without having been resolved, and resolving it succeeds.
    EXPECT_TRUE(node->isValid());
    EXPECT_TRUE(node->resolve());
    EXPECT_EQ(button->renderType, IWindowComponent::WINDOW_COMPONENT_BUTTON);

    int data = 0;
    button->setRenderData(&data);
    button->setStateFlags(3);
    // Unlike a view, the button keeps the renderer's pointer and flags as given.
    EXPECT_EQ(button->getRenderData(), &data);
    EXPECT_EQ(button->getStateFlags(), 3);
    // Not a view: nothing to place it with.
    button->setRenderTarget(reinterpret_cast<IRenderTarget*>(&data));
    // The target passed in was only the address of an int, a marker never meant to be used as a
    // target; the button drops it.
    EXPECT_EQ(button->getRenderTarget(), nullptr);
    // None of these calls logs anything on a button, where a view logs an assert for the render
    // data and state flags.
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(WindowModule, RendererReadsTheRectangleTypeAndRenderResourceOfAComponent)
{
    // A null component is refused with false, even with no place to write the result.
    ASSERT_TRUE(cWindowComponentReader::read(nullptr, nullptr) == false);
    IBase* base = kernel.get(ClassID::WINDOW_BUTTON);
    made.emplace_back(base);
    auto* button = dynamic_cast<IWindowComponent*>(base);
    button->x = -3;
    button->y = 4;
    button->width = 50;
    button->height = 20;
    tWindowComponentInfo info;
    ASSERT_TRUE(cWindowComponentReader::read(button, &info));
    EXPECT_EQ(info.x, -3);
    EXPECT_EQ(info.y, 4);
    EXPECT_EQ(info.width, 50);
    EXPECT_EQ(info.height, 20);
    EXPECT_EQ(info.renderType, tWindowComponentInfo::WINDOW_BUTTON);
    // Compared after a cast to the same base, since the bases of one object may lie at different
    // addresses.
    ASSERT_EQ(info.resource, dynamic_cast<IRenderResource*>(base));
    // The render-resource part and the component share the renderer's data.
    int data = 0;
    info.resource->setRenderData(&data);
    info.resource->setStateFlags(IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(button->getRenderData(), &data);
    EXPECT_EQ(button->getStateFlags(), IRenderResource::RESOURCE_BINDED);

    // A view is read too; it is nothing the renderer draws or keeps data for.
    ASSERT_TRUE(cWindowComponentReader::read(makeView(ClassID::VIEW3D), &info));
    EXPECT_EQ(info.renderType, tWindowComponentInfo::WINDOW_COMPONENT_UNKNOWN);
    // The same info was filled from the button before, so null here shows that read() overwrites
    // the old resource.
    EXPECT_EQ(info.resource, nullptr);

    // Without the window module the renderer reads nothing.
    uninstallWindowModule();
    // The button is still alive and was readable a moment ago; only the module's absence makes the
    // read fail.
    EXPECT_FALSE(cWindowComponentReader::read(button, &info));
    // Installed again because the fixture's destructor uninstalls the module once more.
    installWindowModule();
}

} // namespace
