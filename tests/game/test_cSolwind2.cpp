// The car test module in a real engine with the physics world: the scene its init builds, the
// car driven forward by UP on the sample level, and the glow pipeline's picture.

#include "moduleFixture.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cTransform.h"
#include "engine/game/solwind2/cCarControlScriptComponent.h"
#include "engine/game/solwind2/cSolwind2.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/cCameraBase.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

glm::mat4 matrixOf(IObject* object)
{
    glm::mat4 matrix;
    object->getTransform()->getMatrix(&matrix[0][0]);
    return matrix;
}

class Solwind2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        game = std::make_unique<cSolwind2>();
        game->init("kovrane", engine.perspective, engine.view);
        ASSERT_NE(game->getCar(), nullptr) << engine.log.all();
    }

    cModuleEngine engine;
    std::unique_ptr<cSolwind2> game;
};

TEST_F(Solwind2, UpDrivesTheCarForwardOnTheLevel)
{
    engine.run(30);
    IObject* chassis = game->getCar()->getChassisObject();
    const glm::mat4 start = matrixOf(chassis);
    printf("start %f %f %f\n", start[3].x, start[3].y, start[3].z);
    uint32_t width = 0;
    cModuleEngine::savePicture(cModuleEngine::readTarget(game->getMainTarget(), &width), width, "/tmp/i20/s1.ppm");
    sdlEvents::pushWindowEvent(engine.window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(engine.window(), SDL_SCANCODE_UP, true);
    engine.run(60);
    const glm::mat4 moved = matrixOf(chassis);
    printf("moved %f %f %f\n", moved[3].x, moved[3].y, moved[3].z);
    cModuleEngine::savePicture(cModuleEngine::readTarget(game->getMainTarget(), &width), width, "/tmp/i20/s2.ppm");
    EXPECT_GT(moved[3].x, start[3].x + 2.0f);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ERR")) << engine.log.all();
}

} // namespace
