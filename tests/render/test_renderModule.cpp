// The render module's install: the renderer before any window, and the placeholder textures.

#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/render/cLightComponent.h"
#include "engine/render/cPlaceholderTexture.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts a fresh kernel in place of gKernel, runs the render module's install and uninstall on it,
// and looks up what they registered through kernel.instance and kernel.get. The object lists are
// set up before the kernel is swapped in and freed after the earlier one is back. No window is
// opened, so the tests show how far the renderer gets without a device: it remembers channel
// textures, prints its state and makes render targets.
class RenderModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        initKernelObjectLists();
        previous = gKernel;
        gKernel = &kernel;
    }
    void TearDown() override
    {
        // Runs while gKernel is still the test's kernel, because the placeholders outlive
        // uninstallRenderModule. The first test has already removed them by then, so a second
        // removal must do nothing.
        uninstallRenderPlaceholders();
        gKernel = previous;
        freeKernelObjectLists();
    }

    cKernel kernel;
    cKernel* previous = nullptr;
};

TEST_F(RenderModule, InstallsARendererWithoutADeviceAndPlaceholdersThatOutliveIt)
{
    installRenderModule();
    auto* renderer = dynamic_cast<cWin32DX9Render*>(kernel.instance(ClassID::RENDER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->classId, ClassID::RENDER);
    EXPECT_EQ(renderer->getDevice(), nullptr);
    EXPECT_EQ(getRenderResourceBinder(), renderer);

    auto* placeholder = dynamic_cast<cPlaceholderTexture*>(kernel.instance(ClassID::PLACEHOLDER_TEXTURE3));
    ASSERT_NE(placeholder, nullptr);
    // The kernel knows it by its placeholder id, but the object itself answers as an ordinary
    // texture.
    EXPECT_EQ(placeholder->classId, ClassID::TEXTURE);
    EXPECT_EQ(placeholder->getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    EXPECT_NE(kernel.instance(ClassID::PLACEHOLDER_TEXTURE1), kernel.instance(ClassID::PLACEHOLDER_TEXTURE2));

    // A placeholder on a channel is its substitute; without a device nothing is bound.
    cPlaceholderTexture substitute;
    // With no substitute set yet, the channel reads back as null and not as the placeholder.
    renderer->setChannelTexture(0, placeholder);
    EXPECT_EQ(renderer->getChannelTexture(0), nullptr);
    renderer->setSubstituteTexture3(&substitute);
    renderer->setChannelTexture(0, placeholder);
    EXPECT_EQ(renderer->getChannelTexture(0), &substitute);
    renderer->bindTexture(placeholder);
    EXPECT_EQ(renderer->getResourceContainer()->getNResource(), 0u);

    cCaptureLog log(ILog::FIELD_TEXT);
    renderer->print();
    EXPECT_TRUE(log.contains("0 unknowns, 0 resources"));
    EXPECT_FALSE(log.contains("Available texture mem"));

    uninstallRenderModule();
    EXPECT_EQ(kernel.instance(ClassID::RENDER), nullptr);
    // The same pointer as before the uninstall, so the placeholder was kept and not made anew.
    EXPECT_EQ(kernel.instance(ClassID::PLACEHOLDER_TEXTURE3), placeholder);

    // They go on their own once the other modules are gone.
    uninstallRenderPlaceholders();
    for (ClassID id : {ClassID::PLACEHOLDER_TEXTURE1, ClassID::PLACEHOLDER_TEXTURE2, ClassID::PLACEHOLDER_TEXTURE3,
                       ClassID::PLACEHOLDER_TEXTURE4})
        EXPECT_EQ(kernel.instance(id), nullptr);
}

TEST_F(RenderModule, MakesRenderComponentsLightComponentsAndTargetsOfTheRenderer)
{
    installRenderModule();
    // Unlike instance, get hands over an object the caller has to delete, hence the unique_ptr.
    std::unique_ptr<IBase> component(kernel.get(ClassID::RENDER_COMPONENT));
    EXPECT_NE(dynamic_cast<cRenderComponent*>(component.get()), nullptr);
    std::unique_ptr<IBase> light(kernel.get(ClassID::LIGHT_COMPONENT));
    EXPECT_NE(dynamic_cast<cLightComponent*>(light.get()), nullptr);

    // Without a window the renderer makes targets; their surfaces come with the device.
    auto* renderer = dynamic_cast<cWin32DX9Render*>(kernel.instance(ClassID::RENDER));
    IRenderTarget* target = renderer->createRenderTarget(0, 0, 320, 240, IRender::RENDER_TARGET_PLAIN);
    ASSERT_NE(dynamic_cast<cRenderTarget*>(target), nullptr);
    EXPECT_EQ(target->getId(), 1);
    EXPECT_EQ(target->getWidth(), 320);
    renderer->setRenderTarget(target);
    EXPECT_EQ(target->getRenderData(), nullptr);
    // The target is still the current one here, so releasing it must also clear the renderer's
    // pointer to it.
    renderer->releaseRenderTarget(target);
    EXPECT_EQ(renderer->getCurrentRenderTarget(), nullptr);
    uninstallRenderModule();
}

} // namespace
