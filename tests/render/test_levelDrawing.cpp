// A level read from its kvl file and drawn: the small level fixture of the base tests loads
// through the instance pool with materials from their ini files, and one frame drawn through
// the level's front camera shows its objects where their frames put them.

#include "engine/base/ICameraContainer.h"
#include "engine/base/ILodData.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cXmlProcessor.h"
#include "support/cTempFolder.h"

#include "render/renderTargetTestSupport.h"

#include <filesystem>

namespace {

using namespace rendertest;

class LevelDrawing : public RenderTargetTest {
protected:
    void SetUp() override
    {
        RenderTargetTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::copy(std::string(KV_TEST_DATA_DIR) + "/../base/fixtures/level", folder.path,
                              std::filesystem::copy_options::recursive);
        folder.write("shaders/tint.shader", TINT_SHADER);
        folder.write("ini/material/red.ini", "shader = tint\ndiffuse_r = 1\ndiffuse_g = 0\ndiffuse_b = 0\n");
        folder.write("ini/material/green.ini", "shader = tint\ndiffuse_r = 0\ndiffuse_g = 1\ndiffuse_b = 0\n");
        files.setRootDirectory(folder.path.c_str());
        cKernel& kernel = registry.kernel;
        kernel.instance(ClassID::FILE_MANAGER) = &files;
        installScriptModule();
        installBaseModule();
        kernel.instance(ClassID::DEPENDENCY_GRAPH) = &graph;
        kernel.factory(ClassID::CAMERA_FIXED) = kernelFactory<cFixedCamera>;
        modulesInstalled = true;
    }

    void TearDown() override
    {
        delete level;
        level = nullptr;
        releaseObject(container);
        container = nullptr;
        if (modulesInstalled) {
            registry.kernel.instance(ClassID::DEPENDENCY_GRAPH) = nullptr;
            uninstallBaseModule();
            uninstallScriptModule();
            registry.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        }
        RenderTargetTest::TearDown();
    }

    // A pixel of a surface SIZE wide; 0 outside it.
    static uint32_t at(const std::vector<uint32_t>& pixels, glm::ivec2 p)
    {
        if (p.x < 0 || p.y < 0 || p.x >= int(SIZE) || size_t(p.y) * SIZE + p.x >= pixels.size())
            return 0;
        return pixels[p.y * SIZE + p.x];
    }

    cTempFolder folder;
    cWin32FileManager files;
    cDependencyGraph graph;
    cLevel* level = nullptr;
    ICameraContainer* container = nullptr;
    bool modulesInstalled = false;
};

TEST_F(LevelDrawing, FrameThroughTheLevelsCameraShowsItsObjectsWhereTheirFramesPutThem)
{
    renderer->setClearColor(0, 0, 0);
    IRenderTarget* target = addTarget(SIZE, SIZE);
    ASSERT_NE(target, nullptr);
    container = dynamic_cast<ICameraContainer*>(registry.kernel.get(ClassID::CAMERA_CONTAINER));
    ASSERT_NE(container, nullptr);
    container->addRenderTarget(target);

    level = new cLevel;
    const char* const groups[] = {"bonus", nullptr};
    level->setActiveGroups(groups);
    IRenderTarget* targets[] = {target, nullptr};
    level->setRenderTargets(targets);
    level->setCameraContainer(container);
    auto* document = new cXmlProcessor;
    document->parseFromFile("levels/small.kvl");
    level->load(document);
    level->finishLoading();
    ASSERT_EQ(level->getLoadingState(), cLevel::STATE_LOADED);
    ASSERT_EQ(level->getNumInstances(), 25u);

    ICamera* front = container->getCameraByName("front");
    ASSERT_NE(front, nullptr);
    container->switchCamera(front);
    front->resolve();
    // What the options and the renderer do before the first frame: every LOD data preloads its
    // geometries and materials, and they are made on the device.
    auto* lods = registry.kernel.getInstance<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER);
    ASSERT_NE(lods, nullptr);
    lods->applyModifiers();
    lods->bindAll();
    // The graph's pass: each object resolves before its tree, which moves the parts.
    for (uint32_t i = 0; i < level->getNumInstances(); ++i) {
        IObject* object = level->getInstance(i);
        object->resolve();
        if (IComponent* tree = object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))
            tree->resolve();
    }
    drawFrame(target);

    const std::vector<uint32_t> pixels = readTarget(target);
    ASSERT_EQ(pixels.size(), SIZE * SIZE);
    // The crate at (-3, 0, 0) is red; the house at (3, 0, 0) red below and green above.
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(-3, 0, 0))), RED));
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(3, -0.5f, 0))), RED));
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(3, 0.5f, 0))), GREEN));
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(0, -3, 0))), BLACK));
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(-3, 2, 0))), BLACK));
    // Left of the middle for the crate, right of it for the house.
    EXPECT_LT(projectedPixel(target, glm::vec3(-3, 0, 0)).x, static_cast<int>(SIZE / 2));
    EXPECT_GT(projectedPixel(target, glm::vec3(3, 0, 0)).x, static_cast<int>(SIZE / 2));
}

} // namespace
