/*
 * Runs one level with the player's up key held, then copies a screenshot to /tmp and prints the
 * engine's log.
 */
#include "brastel2TestSupport.h"
#include "engine/render/IRender.h"
#include <gtest/gtest.h>
#include <filesystem>
using namespace brastel2test;
TEST(Scratch, Shot)
{
    cBrastel2TestEngine engine;
    if (!engine.ready) GTEST_SKIP();
    cBrastel2 game;
    game.init("kovrane -loadLevel levels/green/12/green_level_12.kvl", engine.perspective, engine.view);
    engine.passes(5);
    // The player is looked up again before each pass; while there is none, the pass runs without
    // the key.
    for (int i = 0; i < 60; ++i) { if (auto* me = player(game)) me->keyUp = 1.0f; engine.passes(1); }
    engine.passes(3);
    gKernel->getInstance<IRender>(ClassID::RENDER)->takeScreenshot(nullptr);
    engine.passes(2);
    // Throws, failing the test, when the working folder has no screenshot.bmp; an earlier run's
    // copy is replaced.
    std::filesystem::copy_file("screenshot.bmp", "/tmp/b2shot.bmp", std::filesystem::copy_options::overwrite_existing);
    printf("%s\n", engine.log.all().c_str());
}
