// The level editor hosting the second castle game in this process: started on a level, driven
// with the keys and mouse texts its script receives, saved, undone and redone.

#include "engine/application/editor/cEditor.h"
#include "engine/application/editor/cEditorScript.h"
#include "engine/base/ILevel.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cActionQueue.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cText.h"
#include "engine/base/cTransform.h"
#include "engine/game/IGame.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2GateScript.h"
#include "engine/game/brastel2/cBrastel2HudScript.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernelTimerNode.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/startup.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/dialog/platformDialog.h"
#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cFileSizeLimit.h"
#include "support/cTempFolder.h"
#include "support/sdlEvents.h"
#include "support/sampleContentCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

const char kLevel[] = "levels/green/02/green_level_02.kvl";

// A TGA picture: 24 or 32 bits, stored top row first or, as painting programs write by default,
// bottom row first; pixel(x, y) gives each pixel's bytes (B, G, R, A), y from the top.
std::string tgaPicture(uint16_t width, uint16_t height, int bits, bool topRowFirst,
                       const std::function<std::string(int x, int y)>& pixel)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = char(bits);
    bytes[17] = char((topRowFirst ? 0x20 : 0) | (bits == 32 ? 8 : 0));
    for (int row = 0; row < height; ++row) {
        const int y = topRowFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x)
            bytes += pixel(x, y).substr(0, size_t(bits / 8));
    }
    return bytes;
}

void quitPass()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

// The engine as the tool start-up sets it up, in a working folder beside a copy of the second
// castle game's content (the editor roots at "../Brastel2").
class cEditorEngine : public cEngineSetup {
public:
    explicit cEditorEngine(const std::string& gameFolder = "brastel2") : game(gameFolder)
    {
        if (const char* source = std::getenv("KV_SOURCE_DIR"))
            copySampleContent(std::filesystem::path(source) / "data" / game, folder / game);
        previousFolder = std::filesystem::current_path();
        // The editor starts in the game's folder, which its root "../Brastel2" names again.
        std::filesystem::current_path(folder / game);
        ready = open(1280, 800);
        if (auto* timer = gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(60.0f);
    }
    ~cEditorEngine()
    {
        platform::clearFileDialogAnswer();
        close();
        std::filesystem::current_path(previousFolder);
    }

    void passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler->addCallbackEvent(0, quitPass, false);
            scheduler->run();
        }
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(folder / (game + "/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(folder / (game + "/" + name)).parent_path());
        std::ofstream(folder / (game + "/" + name), std::ios::binary) << bytes;
    }

    std::string game;
    cCaptureLog log;
    cTempFolder folder;
    std::filesystem::path previousFolder;
    bool ready = false;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        editor = new cEditor;
        const std::string command = std::string("kovrane -game=brastel2 -level=") + kLevel;
        editor->init(command.c_str(), engine.perspective, engine.view);
        engine.passes(2);
        ASSERT_NE(editor->getEditorScriptComponent(), nullptr) << engine.log.all();
    }
    void TearDown() override
    {
        delete editor;
    }

    tEditorScriptData* data() { return cEditorScript::dataOf(editor->getEditorScriptComponent()->getEnvironment()); }
    ILevel* level() { return data()->level; }
    cSelectionList* selection() { return gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST); }
    IObject* object(const char* name) { return level()->getObjectByName(name); }

    int call(const char* function, const std::string& parameters)
    {
        auto* system = gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
        return system->callFunction(editor->getEditorScriptComponent(), function, parameters.c_str());
    }
    static std::string point(float x, float y) { return "x=" + std::to_string(x) + "; y=" + std::to_string(y) + ";"; }
    static std::string point(float x, float y, int buttons)
    {
        return point(x, y) + " buttonState=" + std::to_string(buttons) + ";";
    }

    // Where the object's centre shows in the game view, in pixels.
    glm::vec2 pixelOf(IObject* target)
    {
        float matrix[16];
        target->getTransform()->getMatrix(matrix);
        float screen[3] = {matrix[12], matrix[13], matrix[14]};
        data()->renderTarget->project(screen);
        editor->getGameView()->toPixels(screen);
        return {screen[0], screen[1]};
    }
    // Where a point of the field shows in the game view, in pixels.
    glm::vec2 pixelAt(float x, float y)
    {
        float screen[3] = {x, y, 89.0f};
        data()->renderTarget->project(screen);
        editor->getGameView()->toPixels(screen);
        return {screen[0], screen[1]};
    }
    glm::vec4 positionOf(IObject* target)
    {
        float matrix[16];
        target->getTransform()->getMatrix(matrix);
        return {matrix[12], matrix[13], matrix[14], 1.0f};
    }

    void moveTo(glm::vec2 at) { call("onMouseMove", point(at.x, at.y)); }
    void click(glm::vec2 at, int buttons = 1)
    {
        moveTo(at);
        call("onMouseClick", point(at.x, at.y, buttons));
        call("onMouseRelease", point(at.x, at.y, 0));
    }
    // A key of the editor's key map for one frame: pressed, then held (which reads 0.0 for
    // every key but Ctrl).
    void press(float tEditorScriptData::*key)
    {
        data()->*key = 1.0f;
        engine.passes(1);
        data()->*key = 0.0f;
    }
    std::string savedLevel()
    {
        press(&tEditorScriptData::keyCtrlS);
        return engine.read(kLevel);
    }

    cEditorEngine engine;
    cEditor* editor = nullptr;
};

} // namespace

TEST(EditorArguments, LevelValueLosesOnePairOfQuotes)
{
    const struct {
        const char* commandLine;
        const char* level;
    } cases[] = {
        {"kovrane -level=levels/a.kvl -game=brastel", "levels/a.kvl"},
        {"kovrane -level=\"levels/my level.kvl\" -game=brastel", "levels/my level.kvl"},
        // The program's command line quotes an argument with a blank as a whole.
        {"kovrane \"-level=levels/my level.kvl\" -game=brastel", "levels/my level.kvl"},
        // A lone quote is kept: nothing before the value is taken.
        {"kovrane -level=\"levels/a.kvl", "\"levels/a.kvl"},
        {"kovrane -game=brastel", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(cEditor::levelArgument(c.commandLine), c.level);
    }
    EXPECT_EQ(cEditor::levelArgument(("kovrane -level=" + std::string(400, 'a')).c_str()).size(), 255u);
}

TEST(EditorArguments, HostedGamesByNameInAnyCase)
{
    const char* folder = nullptr;
    int index = -1;
    EXPECT_TRUE(cEditor::findHostedGame("BRASTEL3", &folder, &index));
    EXPECT_STREQ(folder, "../Brastel3");
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(cEditor::findHostedGame("brastel", &folder, &index));
    EXPECT_STREQ(folder, "../Brastel");
    EXPECT_FALSE(cEditor::findHostedGame("cindervale", &folder, &index));
}

TEST_F(EditorTest, StartsEditingAndF1SwitchesThePlayTest)
{
    auto* gameTimer = dynamic_cast<cPausableKernelTimerNode*>(gKernel->instance(ClassID::TIMER));
    ASSERT_NE(gameTimer, nullptr);
    auto* input = gKernel->getInstance<IInput>(ClassID::INPUT);
    EXPECT_FALSE(gameTimer->isRunning());
    EXPECT_EQ(input->getActiveScope(), cEditor::EDITOR_SCOPE);
    EXPECT_EQ(data()->editorIsActive, 1);
    EXPECT_TRUE(engine.log.contains("Stop"));

    IObject* gate = object("gate.001");
    ASSERT_NE(gate, nullptr);
    click(pixelOf(gate));
    ASSERT_EQ(selection()->getNumSelectedObjects(), 1);
    EXPECT_EQ(selection()->getSelectedObject(0), gate);

    cEditor::unpauseGame();
    engine.passes(1);
    EXPECT_TRUE(gameTimer->isRunning());
    EXPECT_EQ(input->getActiveScope(), cEditor::GAME_SCOPE);
    EXPECT_EQ(data()->editorIsActive, 0);
    EXPECT_EQ(selection()->getNumSelectedObjects(), 0);
    // While the game runs the editor takes no clicks.
    click(pixelOf(object("key.001")));
    EXPECT_EQ(selection()->getNumSelectedObjects(), 0);

    cEditor::pauseGame();
    EXPECT_FALSE(gameTimer->isRunning());
    ASSERT_EQ(selection()->getNumSelectedObjects(), 1);
    EXPECT_EQ(selection()->getSelectedObject(0), gate);
    // Each stop starts the level's scripts again on their own objects (the player's too).
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// In a play test the game runs its own flow, which may end the level and load it (or another)
// again, be started again as a whole, or end the play with a game over that waits on its dialog. F1 then goes back to editing the level opened from its
// file: nothing of the level that went is used, undo included.
TEST_F(EditorTest, AFinishedPlayTestLevelIsOpenedAgainOnStop)
{
    const std::string file = kLevel;
    const struct {
        const char* name;
        std::function<void(IGame*)> replace;
    } cases[] = {
        {"the game's next level",
         [&](IGame* game) {
             auto* castleGame = dynamic_cast<cBrastel2*>(game);
             ASSERT_NE(castleGame, nullptr);
             castleGame->killGame();
             castleGame->initGame(file.c_str());
         }},
        {"the game started again",
         [&](IGame* game) {
             game->kill();
             game->init(("kovrane -loadLevel " + file).c_str(), engine.perspective, editor->getGameView());
         }},
        {"a game over waiting on its dialog",
         [&](IGame* game) {
             auto* castleGame = dynamic_cast<cBrastel2*>(game);
             ASSERT_NE(castleGame, nullptr);
             auto* hud = cBrastel2HudScript::dataOf(castleGame->getHudScriptComponent()->getEnvironment());
             ASSERT_NE(hud, nullptr);
             hud->dialogType = tBrastel2HudScriptData::DIALOG_LOSE;
             hud->visible = 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int left = engine.log.count("The game left the level during the play test");
        IObject* gate = object("gate.001");
        ASSERT_NE(gate, nullptr);
        click(pixelOf(gate));
        press(&tEditorScriptData::keyDelete);
        ASSERT_EQ(object("gate.001"), nullptr);

        cEditor::unpauseGame();
        engine.passes(1);
        IGame* game = editor->getGame();
        c.replace(game);
        engine.passes(1);

        cEditor::pauseGame();
        ASSERT_EQ(level(), game->getLevel());
        EXPECT_FALSE(game->isPlayOver());
        EXPECT_EQ(engine.log.count("The game left the level during the play test"), left + 1) << engine.log.all();
        EXPECT_EQ(data()->editorIsActive, 1);
        EXPECT_EQ(selection()->getNumSelectedObjects(), 0);
        ASSERT_NE(object("gate.001"), nullptr) << "the file's level, without the unsaved delete";
        press(&tEditorScriptData::keyCtrlZ);
        click(pixelOf(object("gate.001")));
        ASSERT_EQ(selection()->getNumSelectedObjects(), 1);
        EXPECT_EQ(selection()->getSelectedObject(0), object("gate.001"));
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    }
}

// F1 is a hot key: the stop runs inside a pass, from the input's node, and the level it opens
// again takes the old level's links away while other nodes of the pass still wait to run.
TEST_F(EditorTest, AStopInsideAPassOpensTheLevelAgainWithoutLeavingNodesWaiting)
{
    struct cStopNode : IDependencyNode {
        bool resolve() override
        {
            if (armed)
                cEditor::pauseGame();
            armed = false;
            return true;
        }
        bool armed = false;
    };
    auto* graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    ASSERT_NE(graph, nullptr);
    cStopNode stop;
    graph->queueLink(graph->getRootNode(), &stop, 1, 0);

    cEditor::unpauseGame();
    engine.passes(1);
    auto* castleGame = dynamic_cast<cBrastel2*>(editor->getGame());
    ASSERT_NE(castleGame, nullptr);
    castleGame->killGame();
    castleGame->initGame(kLevel);
    engine.passes(1);

    stop.armed = true;
    engine.passes(2);
    EXPECT_FALSE(stop.armed);
    EXPECT_EQ(data()->editorIsActive, 1);
    EXPECT_TRUE(engine.log.contains("The game left the level during the play test")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("Dependency cycle")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    graph->removeLink(graph->getRootNode(), &stop);
}

// What the game's scripts make at run time (the player's ring here) stays when the selection is
// deleted: its script deletes it itself when a play test starts and would delete it again.
TEST_F(EditorTest, DeleteLeavesWhatTheGameMadeAndDeletesTheRest)
{
    auto* levelObject = dynamic_cast<cLevel*>(level());
    ASSERT_NE(levelObject, nullptr);
    IObject* ring = nullptr;
    for (uint32_t i = 0; i < levelObject->getNumInstances() && !ring; ++i)
        if (IObject* object = levelObject->getInstance(i); std::string(object->getObjectName()).rfind("playerRing(", 0) == 0)
            ring = object;
    ASSERT_NE(ring, nullptr);
    const std::string ringName = ring->getObjectName();
    IObject* gate = object("gate.001");
    ASSERT_NE(gate, nullptr);
    selection()->addObject(ring);
    selection()->addObject(gate);

    press(&tEditorScriptData::keyDelete);
    EXPECT_EQ(object(ringName.c_str()), ring);
    EXPECT_EQ(object("gate.001"), nullptr);
    EXPECT_TRUE(engine.log.contains("is made by the game: not deleted.")) << engine.log.all();

    cEditor::unpauseGame();
    engine.passes(2);
    cEditor::pauseGame();
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The keys and mouse move, duplicate, link and delete objects and draw a graph; Ctrl+S writes a
// level that loads back with those changes; undo then redo of each change saves the same level.
TEST_F(EditorTest, ScriptedEditsSaveALevelThatLoadsBackAndUndoRedoKeepsEachOne)
{
    auto checkUndoRedo = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::string after = savedLevel();
        press(&tEditorScriptData::keyCtrlZ);
        press(&tEditorScriptData::keyCtrlY);
        EXPECT_EQ(savedLevel(), after);
    };

    // Insert: the object file chosen in the dialog, under the game's objects folder.
    auto* levelObject = dynamic_cast<cLevel*>(level());
    ASSERT_NE(levelObject, nullptr);
    const uint32_t instancesBefore = levelObject->getNumInstances();
    platform::setFileDialogAnswer((engine.folder / "brastel2/objects/Common/key/gateKey.kvo").c_str());
    moveTo({640, 200});
    press(&tEditorScriptData::keyInsert);
    EXPECT_EQ(levelObject->getNumInstances(), instancesBefore + 1) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("Insert object from file: "));
    checkUndoRedo("insert");
    // A file outside an objects folder inserts nothing.
    platform::setFileDialogAnswer((engine.folder / "brastel2/levels/hud/hud.kvl").c_str());
    press(&tEditorScriptData::keyInsert);
    EXPECT_EQ(levelObject->getNumInstances(), instancesBefore + 1);
    EXPECT_TRUE(engine.log.contains("hud.kvl> is not in an objects folder: nothing inserted (objects are placed from <" +
                                    std::filesystem::canonical(engine.folder / "brastel2/objects").string() + ">)"))
        << engine.log.all();
    EXPECT_EQ(platform::getLastFileDialogRequest().initialDirectory, "..\\Brastel2\\objects");
    platform::clearFileDialogAnswer();

    // Move: W, a press on the selected gate and a drag of 40 pixels right.
    IObject* gate = object("gate.001");
    ASSERT_NE(gate, nullptr);
    const glm::vec4 gateBefore = positionOf(gate);
    click(pixelOf(gate));
    press(&tEditorScriptData::keyW);
    const glm::vec2 at = pixelOf(gate);
    moveTo(at);
    call("onMouseClick", point(at.x, at.y, 1));
    call("onMouseMove", point(at.x + 20, at.y));
    call("onMouseMove", point(at.x + 40, at.y));
    call("onMouseRelease", point(at.x + 40, at.y, 0));
    EXPECT_GT(positionOf(gate).x, gateBefore.x + 1.0f);
    EXPECT_FLOAT_EQ(positionOf(gate).y, gateBefore.y);
    checkUndoRedo("move");

    // Duplicate: Ctrl+D puts a copy of the gate under the mouse.
    press(&tEditorScriptData::keyQ);
    moveTo({300, 300});
    press(&tEditorScriptData::keyCtrlD);
    IObject* copy = object("gate.002");
    ASSERT_NE(copy, nullptr) << engine.log.all();
    checkUndoRedo("duplicate");

    // Link: the key takes the counter of the copied gate, which the copy left selected.
    ASSERT_EQ(selection()->getNumSelectedObjects(), 1);
    EXPECT_EQ(selection()->getSelectedObject(0), object("gate.002"));
    data()->keyControlDown = 1.0f;
    click(pixelOf(object("key.001")));
    data()->keyControlDown = 0.0f;
    ASSERT_EQ(selection()->getNumSelectedObjects(), 2);
    press(&tEditorScriptData::keyL);
    EXPECT_NE(object("key.002"), nullptr) << engine.log.all();
    checkUndoRedo("link");

    // Delete: the catapult goes.
    click(pixelOf(object("catapult1")));
    ASSERT_EQ(selection()->getNumSelectedObjects(), 1);
    press(&tEditorScriptData::keyDelete);
    EXPECT_EQ(object("catapult1"), nullptr);
    checkUndoRedo("delete");

    // A graph: a first node in empty space, then a node linked from it.
    press(&tEditorScriptData::keyG);
    click({100, 150});
    ASSERT_NE(level()->getGraph("graph.path.0000"), nullptr);
    click({200, 150});
    cGraph* graph = level()->getGraph("graph.path.0000");
    ASSERT_EQ(graph->getNumNodes(), 2u);
    EXPECT_EQ(graph->getNodes()[0]->getNumLinks(), 1u);
    checkUndoRedo("graph");

    const std::string saved = savedLevel();
    EXPECT_NE(saved.find("gate.002"), std::string::npos);
    EXPECT_NE(saved.find("key.002"), std::string::npos);
    EXPECT_EQ(saved.find("catapult1"), std::string::npos);
    EXPECT_EQ(saved.find("/editor/box"), std::string::npos) << "node boxes are the editor's own";
    EXPECT_NE(saved.find("graph.path.0000"), std::string::npos) << engine.log.all();

    // The saved file loads back with the changes.
    auto* loader = gKernel->getInstance<cLevelLoader>(ClassID::LEVEL_LOADER);
    cLevel* loaded = loader->loadLevelNow(kLevel, nullptr, nullptr);
    ASSERT_NE(loaded, nullptr);
    loaded->finishLoading();
    EXPECT_NE(loaded->getObjectByName("gate.002"), nullptr);
    EXPECT_NE(loaded->getObjectByName("key.002"), nullptr);
    EXPECT_EQ(loaded->getObjectByName("catapult1"), nullptr);
    IObject* movedGate = loaded->getObjectByName("gate.001");
    ASSERT_NE(movedGate, nullptr);
    EXPECT_NEAR(positionOf(movedGate).x, positionOf(gate).x, 0.01f);
    cGraph* loadedGraph = loaded->getGraph("graph.path.0000");
    ASSERT_NE(loadedGraph, nullptr);
    EXPECT_EQ(loadedGraph->getNumNodes(), 2u);
    loader->removeLevel(loaded);
}

// Insert places only the hosted game's own objects: one of another game's objects folder is
// refused as a file outside any objects folder is, with the folder objects come from; the
// game's own object is taken whichever way its path is spelled.
TEST_F(EditorTest, InsertTakesOnlyTheGamesOwnObjects)
{
    const std::filesystem::path source = std::filesystem::path(std::getenv("KV_SOURCE_DIR")) / "data";
    std::filesystem::create_directories(engine.folder / "brastel3/objects/game");
    std::filesystem::copy_file(source / "brastel3/objects/game/giant.kvo", engine.folder / "brastel3/objects/game/giant.kvo");
    auto* levelObject = dynamic_cast<cLevel*>(level());
    ASSERT_NE(levelObject, nullptr);
    const std::string objects = std::filesystem::canonical(engine.folder / "brastel2/objects").string();
    const struct {
        const char* file;
        const char* said;
        bool inserted;
    } cases[] = {
        {"brastel3/objects/game/giant.kvo", "giant.kvo> is not one of this game's objects: nothing inserted", false},
        {"brastel2/objects/../../brastel3/objects/game/giant.kvo", "is not one of this game's objects", false},
        {"brastel2/levels/hud/hud.kvl", "hud.kvl> is not in an objects folder: nothing inserted", false},
        {"brastel2/levels/../objects/Common/key/gateKey.kvo", "Insert object from file: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        engine.log.lines.clear();
        const uint32_t before = levelObject->getNumInstances();
        platform::setFileDialogAnswer((engine.folder / c.file).c_str());
        moveTo({640, 200});
        press(&tEditorScriptData::keyInsert);
        EXPECT_EQ(levelObject->getNumInstances(), before + (c.inserted ? 1 : 0)) << engine.log.all();
        EXPECT_TRUE(engine.log.contains(c.said)) << engine.log.all();
        if (!c.inserted) {
            EXPECT_TRUE(engine.log.contains("(objects are placed from <" + objects + ">)")) << engine.log.all();
        }
        EXPECT_FALSE(engine.log.contains("Failed to load geometry")) << engine.log.all();
    }
    platform::clearFileDialogAnswer();
}

// A key copied in the editor and linked to a copied gate, in either order of selection, is the
// key of that gate in the game: in a play test, capturing the key opens the copied gate.
TEST_F(EditorTest, ACopiedKeyLinkedToACopiedGateOpensItInThePlayTest)
{
    auto copyTo = [&](const char* name, float x, float y) {
        click(pixelOf(object(name)));
        moveTo(pixelAt(x, y));
        press(&tEditorScriptData::keyCtrlD);
        return selection()->getNumSelectedObjects() == 1 ? selection()->getSelectedObject(0) : nullptr;
    };
    IObject* key = copyTo("key.001", 150, 600);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->getObjectName(), "key.002(/Common/key/gateKey)") << "a copied key is a key";
    ASSERT_NE(copyTo("gate.001", 900, 650), nullptr);
    IObject* gate = copyTo("gate.001", 1000, 650);
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->getObjectName(), "gate.003(/sets/Green/gate/gate)");

    // The key first, then the gate: the key's object file names a "gate" too, which is no gate.
    click(pixelOf(key));
    data()->keyControlDown = 1.0f;
    click(pixelOf(gate));
    data()->keyControlDown = 0.0f;
    ASSERT_EQ(selection()->getNumSelectedObjects(), 2);
    press(&tEditorScriptData::keyL);
    EXPECT_STREQ(key->getObjectName(), "key.003(/Common/key/gateKey)") << engine.log.all();
    press(&tEditorScriptData::keyCtrlZ);
    EXPECT_STREQ(key->getObjectName(), "key.002(/Common/key/gateKey)");
    // The gate first, then the key.
    click(pixelOf(gate));
    data()->keyControlDown = 1.0f;
    click(pixelOf(key));
    data()->keyControlDown = 0.0f;
    press(&tEditorScriptData::keyL);
    ASSERT_STREQ(key->getObjectName(), "key.003(/Common/key/gateKey)") << engine.log.all();

    // The play test: the player walks up from its start, which captures the field's left part
    // with the copied key; the copied gate opens a little later.
    cEditor::unpauseGame();
    engine.passes(1);
    auto* game = dynamic_cast<cBrastel2*>(editor->getGame());
    ASSERT_NE(game, nullptr);
    // The game steps without drawing: only what it does counts here.
    gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH)
        ->removeLink(game->getCamera(), game->getMainRenderTarget());
    auto* player = cBrastel2PlayerControlScript::dataOf(game->getPlayerControlScriptComponent()->getEnvironment());
    ASSERT_NE(player, nullptr);
    tBrastel2GateScriptData* copiedGate = nullptr;
    for (uint32_t i = 0; i < level()->getNScriptComponents("brastel2GateScript"); ++i) {
        auto* candidate = cBrastel2GateScript::dataOf(level()->getScriptComponent("brastel2GateScript", i)->getEnvironment());
        if (candidate && candidate->object == gate)
            copiedGate = candidate;
    }
    ASSERT_NE(copiedGate, nullptr);
    player->playerInvulnerableAfterDieTime = 100.0f;
    for (int pass = 0; pass < 600 && player->playerCapturedState == 0; ++pass) {
        player->keyUp = 1.0f;
        engine.passes(1);
    }
    player->keyUp = 0.0f;
    ASSERT_NE(player->playerCapturedState, 0);
    for (int pass = 0; pass < 400 && !copiedGate->doOpen; ++pass)
        engine.passes(1);
    EXPECT_EQ(copiedGate->doOpen, 1);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(EditorTest, ModeKeysLogOnceAndHelpListsTheKeys)
{
    press(&tEditorScriptData::keyW);
    press(&tEditorScriptData::keyW);
    EXPECT_EQ(engine.log.count("Move mode"), 1);
    data()->keyQ = 1.0f;
    data()->keyDelete = 1.0f;
    click(pixelOf(object("gate.001")));
    engine.passes(1);
    // Q won the frame: the Delete was lost.
    EXPECT_EQ(data()->state, cEditorScriptNativeStruct::STATE_SELECT);
    EXPECT_NE(object("gate.001"), nullptr);
    press(&tEditorScriptData::keyH);
    EXPECT_TRUE(engine.log.contains("Ctrl + Shift + S - Save as..."));
}

// Without a level to edit (none named, the named one missing or cut short, and the dialog
// cancelled) the editor ends through the main loop, and the program with 1. A level cut short
// is not opened for editing: saved, it would lose what was cut off.
TEST(EditorStart, CancelledDialogQuits)
{
    for (const char* command : {"kovrane -game=brastel2", "kovrane -game=brastel2 -level=levels/missing.kvl",
                                "kovrane -game=brastel2 -level=levels/cut.kvl"}) {
        SCOPED_TRACE(command);
        cEditorEngine engine;
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        const std::string whole = engine.read(kLevel);
        std::ofstream(engine.folder / "brastel2/levels/cut.kvl") << whole.substr(0, whole.size() / 2);
        setProgramExitCode(0);
        platform::setFileDialogCancel();
        cEditor editor;
        editor.init(command, engine.perspective, engine.view);
        EXPECT_EQ(editor.getEditorScriptComponent(), nullptr);
        EXPECT_TRUE(engine.log.contains("No level to edit: the editor ends.")) << engine.log.all();
        EXPECT_EQ(engine.log.contains("does not read whole"), std::string(command).find("cut.kvl") != std::string::npos);
        // A missing level is told with the folder searched.
        EXPECT_EQ(engine.log.contains("No level <levels/missing.kvl> in the data folder <" +
                                      std::filesystem::canonical(engine.folder / "brastel2").string() + ">"),
                  std::string(command).find("missing.kvl") != std::string::npos)
            << engine.log.all();
        EXPECT_EQ(getProgramExitCode(), 1);
        // The quit comes from the main loop's next pass; a late stop keeps the test from hanging.
        engine.scheduler->addCallbackEvent(5000, quitPass, false);
        const auto start = std::chrono::steady_clock::now();
        engine.scheduler->run();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
    setProgramExitCode(0);
}

TEST(EditorStart, UnsupportedGameQuits)
{
    cEditorEngine engine;
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    setProgramExitCode(0);
    cEditor editor;
    editor.init("kovrane -game=cindervale -level=levels/x.kvl", engine.perspective, engine.view);
    EXPECT_TRUE(engine.log.contains("Not supported game <cindervale>"));
    EXPECT_TRUE(engine.log.contains("The editor hosts the games (-game=): brastel, brastel2, brastel3"))
        << engine.log.all();
    EXPECT_EQ(getProgramExitCode(), 1);
    EXPECT_EQ(editor.getGame(), nullptr);
    engine.scheduler->addCallbackEvent(5000, quitPass, false);
    const auto start = std::chrono::steady_clock::now();
    engine.scheduler->run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    setProgramExitCode(0);
}

// An editor gone gives the engine back what it took: the timer root in its slot (the module
// that made it deletes it) and its game view's render target (targets share 255 ids).
TEST(EditorStart, AnEditorGoneGivesBackTheTimerAndItsViewsTarget)
{
    cEditorEngine engine;
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    auto* renderer = gKernel->getInstance<cWin32DX9Render>(ClassID::RENDER);
    ASSERT_NE(renderer, nullptr);
    IBase* const timer = gKernel->instance(ClassID::TIMER);
    const tFactory factory = gKernel->factory(ClassID::TIMER);
    // The renderer keeps an entry for every target it made; a released one's is empty.
    auto liveTargets = [renderer] {
        int count = 0;
        for (uint32_t i = 0; i < renderer->getNRenderTarget(); ++i)
            count += renderer->getRenderTargetAt(i) ? 1 : 0;
        return count;
    };
    const int targets = liveTargets();
    {
        cEditor editor;
        editor.init((std::string("kovrane -game=brastel2 -level=") + kLevel).c_str(), engine.perspective, engine.view);
        engine.passes(1);
        ASSERT_NE(editor.getGameView(), nullptr) << engine.log.all();
        EXPECT_NE(gKernel->instance(ClassID::TIMER), timer);
        EXPECT_GT(liveTargets(), targets);
    }
    EXPECT_EQ(gKernel->instance(ClassID::TIMER), timer);
    EXPECT_EQ(gKernel->factory(ClassID::TIMER), factory);
    EXPECT_EQ(liveTargets(), targets);
}

// "ini/editor.ini": frozen objects are never picked; counts out of range are refused.
TEST(EditorSettings, FrozenObjectsAreNotPickedAndBadCountsAreRefused)
{
    const struct {
        const char* ini;
        uint16_t nFrozen;
        bool refused;
    } cases[] = {
        {"nFrozenObjects = 1\nfrozenObject_0 = gate.001\nnObjectNamesNotToSave = 1\nobjectNameNotToSave_0 = /editor/box\n", 1,
         false},
        {"nFrozenObjects = -5\nnObjectNamesNotToSave = 2000000000\n", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        cEditorEngine engine;
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        std::ofstream(engine.folder / "brastel2/ini/editor.ini") << c.ini;
        std::filesystem::remove(engine.folder / "brastel2/ini/editor.dat");
        cEditor editor;
        editor.init((std::string("kovrane -level=") + kLevel).c_str(), engine.perspective, engine.view);
        engine.passes(2);
        ASSERT_NE(editor.getEditorScriptComponent(), nullptr) << engine.log.all();
        tEditorScriptData* data = cEditorScript::dataOf(editor.getEditorScriptComponent()->getEnvironment());
        EXPECT_EQ(data->nFrozenInstanceIds, c.nFrozen);
        EXPECT_EQ(data->defaultNumOfFrozenInstances, c.nFrozen);
        EXPECT_EQ(engine.log.contains("refused"), c.refused) << engine.log.all();
        ASSERT_NE(data->objectNamesNotToSave, nullptr);
        if (c.refused) {
            EXPECT_EQ(data->objectNamesNotToSave[0], nullptr);
            continue;
        }
        EXPECT_STREQ(data->objectNamesNotToSave[0], "/editor/box");
        EXPECT_EQ(data->objectNamesNotToSave[1], nullptr);
        IObject* gate = data->level->getObjectByName("gate.001");
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(data->frozenInstanceIds[0], static_cast<uint32_t>(gate->getInstanceId()));
        // A click where the gate is picks what lies under it instead.
        float matrix[16];
        gate->getTransform()->getMatrix(matrix);
        float screen[3] = {matrix[12], matrix[13], matrix[14]};
        data->renderTarget->project(screen);
        editor.getGameView()->toPixels(screen);
        const std::string at = "x=" + std::to_string(screen[0]) + "; y=" + std::to_string(screen[1]) + ";";
        auto* system = gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
        system->callFunction(editor.getEditorScriptComponent(), "onMouseClick", (at + " buttonState=1;").c_str());
        auto* selection = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
        for (uint16_t i = 0; i < selection->getNumSelectedObjects(); ++i)
            EXPECT_NE(selection->getSelectedObject(i), gate);
        selection->clear();
    }
}

// Ctrl+N writes the three material files of a level picture, and never over existing ones.
// Ctrl+N on a picture writes its three material files where none exists, and the level being
// edited takes it as its background.
TEST_F(EditorTest, NewLevelPictureWritesItsThreeMaterialFilesOnce)
{
    // Of the second game's pictures' shape, twice as wide as high; transparent beyond its field (the
    // top left 40 x 25), which the game does not draw.
    const std::string picture = tgaPicture(64, 32, 32, false, [](int x, int y) {
        return std::string("\x20\x80\x40", 3) + (x < 40 && y < 25 ? '\xff' : '\x00');
    });
    engine.write("textures/castle_field.tga", picture);
    platform::setFileDialogAnswer((engine.folder / "brastel2/textures/castle_field.tga").c_str());
    press(&tEditorScriptData::keyCtrlN);
    EXPECT_EQ(engine.read("ini/material/castle_field.ini"),
              "shader=\"simple\"\r\nnTexture=1\r\ntexture_0_filename=\"castle_field.tga\"\r\n");
    EXPECT_EQ(engine.read("ini/material/castle_field_b.ini"),
              "shader=\"simple\"\r\nnTexture=1\r\ntexture_0_filename=\"castle_field_b.tga\"\r\n");
    EXPECT_EQ(engine.read("ini/material/castle_field_mask.ini"),
              "shader=\"simple\"\r\nnTexture=1\r\ntexture_0_filename=\"castle_field.tga\"\r\n");
    EXPECT_TRUE(std::filesystem::exists(engine.folder / "brastel2/shaders/simple.shader")) << "a shader the game has";
    // Every picture they name is there: the "_b" picture starts as a copy of the picture.
    EXPECT_EQ(engine.read("textures/castle_field_b.tga"), picture);
    EXPECT_TRUE(engine.log.contains("castle_field_b.tga> written as a copy of <")) << engine.log.all();
    // The level takes the picture: saved, it names the new material, and its captured ground (its
    // own object here) is an object of the picture, beside the game's other objects.
    EXPECT_NE(savedLevel().find("<property key=\"backgroundMaterial\" value=\"/castle_field\" />"), std::string::npos);
    EXPECT_NE(engine.read("objects/castle_field/background.kvo").find("<material id=\"0\" name=\"/castle_field\" />"),
              std::string::npos);

    std::ofstream(engine.folder / "brastel2/ini/material/castle_field_b.ini") << "kept";
    std::ofstream(engine.folder / "brastel2/textures/castle_field_b.tga") << "painted since";
    press(&tEditorScriptData::keyCtrlN);
    EXPECT_EQ(engine.read("ini/material/castle_field_b.ini"), "kept");
    EXPECT_EQ(engine.read("textures/castle_field_b.tga"), "painted since");
    // A picture outside a textures folder writes nothing.
    platform::setFileDialogAnswer((engine.folder / "brastel2/levels/other.tga").c_str());
    press(&tEditorScriptData::keyCtrlN);
    EXPECT_FALSE(std::filesystem::exists(engine.folder / "brastel2/ini/material/other.ini"));
}

// Material files refused for their size (a file-size limit, as a full disk) are not left cut
// short, where every later Ctrl+N would keep them as they are: none is there, and the log says
// why. The next Ctrl+N writes them whole.
TEST_F(EditorTest, NewLevelPictureFilesRefusedForTheirSizeAreNotLeftCutShort)
{
    const std::string picture = tgaPicture(64, 32, 32, false, [](int, int) { return std::string("pppp"); });
    engine.write("textures/castle_field.tga", picture);
    platform::setFileDialogAnswer((engine.folder / "brastel2/textures/castle_field.tga").c_str());
    {
        cFileSizeLimit limit(8);
        ASSERT_TRUE(limit.set);
        press(&tEditorScriptData::keyCtrlN);
    }
    for (const char* name : {"ini/material/castle_field.ini", "ini/material/castle_field_b.ini",
                             "ini/material/castle_field_mask.ini", "textures/castle_field_b.tga"})
        EXPECT_FALSE(std::filesystem::exists(engine.folder / ("brastel2/" + std::string(name)))) << name;
    EXPECT_TRUE(engine.log.contains("Material file <ini/material/castle_field.ini> not written (File too large).")) << engine.log.all();
    press(&tEditorScriptData::keyCtrlN);
    EXPECT_NE(engine.read("ini/material/castle_field_b.ini").find("castle_field_b.tga"), std::string::npos);
    EXPECT_EQ(engine.read("textures/castle_field_b.tga"), picture);
}

// In graph mode a right click on a node of another graph links the selected node to it and
// merges the graphs; Ctrl+Z gives both graphs back.
TEST_F(EditorTest, RightClickMergesGraphsAndUndoSplitsThem)
{
    press(&tEditorScriptData::keyG);
    click({100, 150});
    ASSERT_NE(level()->getGraph("graph.path.0000"), nullptr);
    const uint32_t graphsApart = level()->getNumGraphs();
    ASSERT_GE(graphsApart, 2u) << "the level brings a graph of its own";
    cGraph* path = level()->getGraph("graph.path.0012");
    ASSERT_NE(path, nullptr);
    const uint32_t pathNodes = path->getNumNodes();
    IObject* pathBox = level()->getObjectByName("graphNode.graph.path.0012.0000");
    ASSERT_NE(pathBox, nullptr);

    const glm::vec2 at = pixelOf(pathBox);
    moveTo(at);
    call("onMouseClick", point(at.x, at.y, 2));
    call("onMouseRelease", point(at.x, at.y, 0));
    engine.passes(1);
    EXPECT_EQ(level()->getNumGraphs(), graphsApart - 1);
    cGraph* merged = level()->getGraph("graph.path.0012");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getNumNodes(), pathNodes + 1);

    press(&tEditorScriptData::keyCtrlZ);
    EXPECT_EQ(level()->getNumGraphs(), graphsApart);
    ASSERT_NE(level()->getGraph("graph.path.0000"), nullptr);
    EXPECT_EQ(level()->getGraph("graph.path.0000")->getNumNodes(), 1u);
    EXPECT_EQ(level()->getGraph("graph.path.0012")->getNumNodes(), pathNodes);
    EXPECT_FALSE(engine.log.contains("TODO")) << engine.log.all();
}

// Save As writes the level only under a level file's name (the dialog adds ".kvl" to a name
// without extension) and replaces an existing file only when the question is answered yes: a
// game's object or a text file is never written over, and a refused save keeps the level's name.
TEST_F(EditorTest, SaveAsWritesALevelOnlyUnderALevelNameAndReplacesOnlyWhenAsked)
{
    const std::string level = engine.read(kLevel);
    const std::string otherLevel = "levels/green/01/green_level_01.kvl";
    // Outside the game's folder, a whole path longer than a level's name the editor opens again
    // after a play test (and its game loads): it would be cut to another file's name.
    const std::string elsewhere = engine.folder / "elsewhere/";
    std::filesystem::create_directories(elsewhere);
    const std::string tooLong =
        elsewhere + std::string(cEditor::LEVEL_NAME_SIZE + 1 - elsewhere.size() - 4, 'x') + ".kvl";
    const struct {
        std::string answer;     // relative to the game's folder, or a whole path
        int replace;            // the question's scripted answer: 1 yes, 0 no, -1 not to be asked
        const char* savedAs;    // the level's file afterwards, NULL: the save was refused
        const char* said;
    } cases[] = {
        {"objects/Common/flag/flag.kvo", -1, nullptr, "flag.kvo> is no level file's name (a level is saved as a .kvl file)"},
        {"notes.txt", -1, nullptr, "notes.txt> is no level file's name"},
        {"levels/green/01/green_level_01.kvl", 0, nullptr, "green_level_01.kvl> is kept as it is."},
        {"levels/green/01/green_level_01.kvl", 1, "levels/green/01/green_level_01.kvl", "Level saved: "},
        {"levels/fresh", -1, "levels/fresh.kvl", "Level saved: "},
        {tooLong, -1, nullptr, "xx.kvl> is not used: a level's name has at most 255 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::snprintf(data()->levelFileName, sizeof(data()->levelFileName), "%s", kLevel);
        const std::string chosen = c.answer[0] == '/' ? c.answer : engine.folder / ("brastel2/" + c.answer);
        const bool existed = std::filesystem::exists(chosen);
        const std::string before = engine.read(c.answer);
        const std::string otherBefore = engine.read(otherLevel);
        const int asked = platform::getLastQuestion().count;
        engine.log.lines.clear();
        platform::setFileDialogAnswer(chosen.c_str());
        if (c.replace >= 0)
            platform::setQuestionAnswer(c.replace == 1);
        press(&tEditorScriptData::keyCtrlShiftS);
        platform::clearFileDialogAnswer();
        EXPECT_TRUE(engine.log.contains(c.said)) << engine.log.all();
        EXPECT_EQ(platform::getLastQuestion().count, asked + (c.replace >= 0 ? 1 : 0));
        if (c.replace >= 0) {
            EXPECT_NE(platform::getLastQuestion().text.find(c.answer), std::string::npos)
                << platform::getLastQuestion().text;
        }
        EXPECT_STREQ(data()->levelFileName, c.savedAs ? c.savedAs : kLevel);
        if (c.savedAs) {
            EXPECT_NE(engine.read(c.savedAs).find("gate.001"), std::string::npos) << engine.read(c.savedAs);
        } else {
            EXPECT_EQ(engine.read(c.answer), before) << "nothing written there";
            EXPECT_EQ(std::filesystem::exists(chosen), existed);
            EXPECT_EQ(engine.read(otherLevel), otherBefore);
            EXPECT_FALSE(engine.log.contains("Saving level file to: ")) << engine.log.all();
        }
        EXPECT_EQ(engine.read(kLevel), level) << "the level's own file is left alone";
    }
}

// A level saved as a file outside the game's folder gets its graph files beside it, named after
// it, and opens with its graphs from there: nothing goes under the objects folder, and the file
// names no folder by its whole path.
TEST_F(EditorTest, ALevelSavedOutsideTheGamesFolderKeepsItsGraphsBesideIt)
{
    const uint32_t graphs = level()->getNumGraphs();
    ASSERT_GE(graphs, 1u);
    const uint32_t nodes = level()->getGraph("graph.path.0012")->getNumNodes();
    std::filesystem::create_directories(engine.folder / "elsewhere");
    const std::string copy = engine.folder / "elsewhere/copy.kvl";
    platform::setFileDialogAnswer(copy.c_str());
    press(&tEditorScriptData::keyCtrlShiftS);
    platform::clearFileDialogAnswer();
    ASSERT_TRUE(engine.log.contains("Level saved: ")) << engine.log.all();
    EXPECT_STREQ(data()->levelFileName, copy.c_str());

    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(engine.folder / "elsewhere"))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    ASSERT_EQ(beside.size(), graphs + 1) << testing::PrintToString(beside);
    EXPECT_EQ(beside.front(), "copy.graph.path.0012.kvg");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(engine.folder / "brastel2/objects"))
        EXPECT_EQ(entry.path().filename().string().find("copy."), std::string::npos) << entry.path();
    const std::string text = engine.read("../elsewhere/copy.kvl");
    EXPECT_EQ(text.find(engine.folder.path), std::string::npos) << text;

    auto* loader = gKernel->getInstance<cLevelLoader>(ClassID::LEVEL_LOADER);
    cLevel* loaded = loader->loadLevelNow(copy.c_str(), nullptr, nullptr);
    ASSERT_NE(loaded, nullptr);
    loaded->finishLoading();
    EXPECT_EQ(loaded->getNumGraphs(), graphs);
    ASSERT_NE(loaded->getGraph("graph.path.0012"), nullptr) << engine.log.all();
    EXPECT_EQ(loaded->getGraph("graph.path.0012")->getNumNodes(), nodes);
    loader->removeLevel(loaded);
}

// Ctrl+O opens the file chosen: a level saved outside the game's folder, under a folder named
// "levels" with the data folder's level's own name, opens from there with its edits and graphs,
// and a save then writes there; the data folder's level of that name stays as it was. A level of
// the data folder chosen by its whole path is kept by its name there.
TEST_F(EditorTest, CtrlOOpensALevelSavedOutsideTheGamesFolderFromThere)
{
    const std::string original = engine.read(kLevel);
    const std::string outside = engine.folder / ("elsewhere/" + std::string(kLevel));
    std::filesystem::create_directories(std::filesystem::path(outside).parent_path());
    click(pixelOf(object("gate.001")));
    moveTo({300, 300});
    press(&tEditorScriptData::keyCtrlD);
    ASSERT_NE(object("gate.002"), nullptr) << engine.log.all();
    press(&tEditorScriptData::keyG);
    press(&tEditorScriptData::key4);
    for (const glm::vec2 at : {glm::vec2(300, 250), glm::vec2(450, 250), glm::vec2(450, 400)})
        click(at);
    ASSERT_NE(level()->getGraph("graph.wall.0000"), nullptr) << engine.log.all();
    const uint32_t graphs = level()->getNumGraphs();
    platform::setFileDialogAnswer(outside.c_str());
    press(&tEditorScriptData::keyCtrlShiftS);
    ASSERT_TRUE(engine.log.contains("Level saved: " + outside)) << engine.log.all();

    // A name longer than a level's name can be (though not than what a dialog answers) is
    // refused, not cut to another file's name.
    const std::string elsewhere = engine.folder / "elsewhere/";
    const std::string tooLong =
        elsewhere + std::string(cEditor::LEVEL_NAME_SIZE + 2 - elsewhere.size() - 4, 'x') + ".kvl";
    const struct {
        std::string chosen;
        const char* kept;   // the level's name afterwards
        bool edited;
        const char* said;
    } opens[] = {
        {engine.folder / ("brastel2/" + std::string(kLevel)), kLevel, false, "Stop"},
        {outside, outside.c_str(), true, "Stop"},
        {tooLong, outside.c_str(), true, "xx.kvl> is not used: a level's name has at most 255 characters."},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.chosen);
        engine.log.lines.clear();
        platform::setFileDialogAnswer(open.chosen.c_str());
        cEditor::requestOpenLevel();
        engine.passes(2);
        EXPECT_TRUE(engine.log.contains(open.said)) << engine.log.all();
        EXPECT_STREQ(data()->levelFileName, open.kept);
        ASSERT_NE(level(), nullptr);
        EXPECT_EQ(object("gate.002") != nullptr, open.edited) << engine.log.all();
        EXPECT_EQ(level()->getNumGraphs(), open.edited ? graphs : graphs - 1);
        cGraph* wall = level()->getGraph("graph.wall.0000");
        EXPECT_EQ(wall ? wall->getNumNodes() : 0u, open.edited ? 3u : 0u) << engine.log.all();
    }
    platform::clearFileDialogAnswer();
    ASSERT_NE(object("gate.002"), nullptr);
    click(pixelOf(object("gate.002")));
    press(&tEditorScriptData::keyDelete);
    ASSERT_EQ(object("gate.002"), nullptr);
    savedLevel();
    EXPECT_EQ(engine.read("../elsewhere/" + std::string(kLevel)).find("gate.002"), std::string::npos);
    EXPECT_EQ(engine.read(kLevel), original) << "the data folder's level is left alone";
}

// A wall graph that is no closed loop is said at the save, while it can still be closed: the
// game would ignore it. Closed (the last node linked to the first), it saves without a word.
TEST_F(EditorTest, AnOpenWallGraphIsSaidAtTheSave)
{
    press(&tEditorScriptData::keyG);
    press(&tEditorScriptData::key4);
    // The first click makes the graph, each next one adds a node linked from the last.
    for (const glm::vec2 at : {glm::vec2(300, 250), glm::vec2(450, 250), glm::vec2(450, 400)})
        click(at);
    cGraph* wall = level()->getGraph("graph.wall.0000");
    ASSERT_NE(wall, nullptr) << engine.log.all();
    ASSERT_EQ(wall->getNumNodes(), 3u);
    const char* said = "Graph <graph.wall.0000> is no closed loop: the game will ignore it.";
    savedLevel();
    EXPECT_TRUE(engine.log.contains("Level saved: ")) << engine.log.all();
    EXPECT_EQ(engine.log.count(said), 1) << engine.log.all();

    // The third node is selected: a right click on the first links it there.
    IObject* first = *static_cast<IObject**>(wall->getNodes()[0]->getUserData());
    const glm::vec2 at = pixelOf(first);
    moveTo(at);
    call("onMouseClick", point(at.x, at.y, 2));
    call("onMouseRelease", point(at.x, at.y, 0));
    ASSERT_EQ(wall->getNodes()[2]->getNumLinks(), 1u);
    savedLevel();
    EXPECT_EQ(engine.log.count(said), 1) << engine.log.all();
    EXPECT_EQ(engine.log.count("Level saved: "), 2);
}

// A key placed with Insert is named as the game finds keys ("key.NNN", though its file is
// "gateKey") and links to a gate like any key: it takes the gate's counter.
TEST_F(EditorTest, AnInsertedKeyIsAKeyAndLinksToAGate)
{
    platform::setFileDialogAnswer((engine.folder / "brastel2/objects/Common/key/gateKey.kvo").c_str());
    moveTo(pixelAt(150, 600));
    press(&tEditorScriptData::keyInsert);
    platform::clearFileDialogAnswer();
    IObject* key = object("key.002");
    ASSERT_NE(key, nullptr) << engine.log.all();
    EXPECT_STREQ(key->getObjectName(), "key.002(/Common/key/gateKey)");
    for (float x : {900.0f, 1000.0f}) {
        click(pixelOf(object("gate.001")));
        moveTo(pixelAt(x, 650));
        press(&tEditorScriptData::keyCtrlD);
    }
    IObject* gate = object("gate.003");
    ASSERT_NE(gate, nullptr) << engine.log.all();
    click(pixelOf(key));
    data()->keyControlDown = 1.0f;
    click(pixelOf(gate));
    data()->keyControlDown = 0.0f;
    ASSERT_EQ(selection()->getNumSelectedObjects(), 2);
    press(&tEditorScriptData::keyL);
    EXPECT_STREQ(key->getObjectName(), "key.003(/Common/key/gateKey)") << engine.log.all();
}

// A key copied with its gate takes the gate's number (a copy of key.001 is key.002, as the copy of
// gate.001 is gate.002): linking them changes nothing and says so, with no warning of a name
// taken, and makes no action for Ctrl+Z to take back. A key linked to another key's gate is
// warned of.
TEST_F(EditorTest, LinkingAKeyThatBearsItsGatesNumberAlreadyChangesNothing)
{
    for (const char* name : {"key.001", "gate.001"}) {
        click(pixelOf(object(name)));
        moveTo(pixelAt(name[0] == 'k' ? 300.0f : 900.0f, 600));
        press(&tEditorScriptData::keyCtrlD);
    }
    IObject* key = object("key.002");
    IObject* gate = object("gate.002");
    ASSERT_TRUE(key && gate) << engine.log.all();
    click(pixelOf(key));
    data()->keyControlDown = 1.0f;
    click(pixelOf(gate));
    data()->keyControlDown = 0.0f;
    ASSERT_EQ(selection()->getNumSelectedObjects(), 2);
    auto* queue = gKernel->getInstance<cActionQueue>(ClassID::ACTION_QUEUE);
    const int32_t top = queue->getTop();
    engine.log.lines.clear();
    press(&tEditorScriptData::keyL);
    EXPECT_TRUE(engine.log.contains("<key.002> is linked to <gate.002> already.")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("already exists")) << engine.log.all();
    EXPECT_EQ(queue->getTop(), top);
    EXPECT_STREQ(key->getObjectName(), "key.002(/Common/key/gateKey)");

    // The first gate's own key is key.001: a second key for it is warned of.
    click(pixelOf(key));
    data()->keyControlDown = 1.0f;
    click(pixelOf(object("gate.001")));
    data()->keyControlDown = 0.0f;
    press(&tEditorScriptData::keyL);
    EXPECT_TRUE(engine.log.contains("An object with name \"key.001(/Common/key/gateKey)\" already exists.")) << engine.log.all();
    EXPECT_STREQ(key->getObjectName(), "key.001(/Common/key/gateKey)");
}

// In graph mode, 1 to 4 choose the kind of new graphs; with a node selected, a click on empty
// ground adds to the node's graph (as it should), and the log says how to start one of the kind
// chosen instead.
TEST_F(EditorTest, AGraphKindChosenWithANodeSelectedSaysHowToStartOne)
{
    press(&tEditorScriptData::keyG);
    click({100, 150});
    ASSERT_NE(level()->getGraph("graph.path.0000"), nullptr);
    engine.log.lines.clear();
    press(&tEditorScriptData::key4);
    EXPECT_TRUE(engine.log.contains("Graph type: wall"));
    EXPECT_TRUE(engine.log.contains("A node of <graph.path.0000> is selected: a click on empty ground adds a node to "
                                    "that graph. To start a wall graph, leave the node first (Ctrl+click it), then "
                                    "click on empty ground."))
        << engine.log.all();
    IObject* node = selection()->getSelectedObject(0);
    ASSERT_NE(node, nullptr);
    data()->keyControlDown = 1.0f;
    click(pixelOf(node));
    data()->keyControlDown = 0.0f;
    click({200, 250});
    EXPECT_NE(level()->getGraph("graph.wall.0000"), nullptr) << engine.log.all();
    EXPECT_EQ(level()->getGraph("graph.path.0000")->getNumNodes(), 1u);
    // A kind chosen with nothing selected, or with a node of that kind, needs no word.
    engine.log.lines.clear();
    press(&tEditorScriptData::key4);
    EXPECT_FALSE(engine.log.contains("is selected: a click on empty ground")) << engine.log.all();
}

// The play test stopped, the HUD shows the level's numbers as it starts again (its time, the
// score), not those of the play test's last frame.
TEST_F(EditorTest, AfterThePlayTestTheHudShowsTheLevelAsItStarts)
{
    auto* game = dynamic_cast<cBrastel2*>(editor->getGame());
    ASSERT_NE(game, nullptr);
    auto timeText = [&] {
        tBrastel2HudScriptData* hud = cBrastel2HudScript::dataOf(game->getHudScriptComponent()->getEnvironment());
        auto* text = hud ? dynamic_cast<cText*>(hud->hudTexts[0]) : nullptr;
        return std::string(text && text->getText() ? text->getText() : "");
    };
    cEditor::unpauseGame();
    engine.passes(2);
    cEditor::pauseGame();
    const std::string atStart = timeText();
    ASSERT_FALSE(atStart.empty());
    cEditor::unpauseGame();
    // The game's clock runs a fixed sixtieth of a second a pass: its seconds show within ten
    // seconds of the game's time.
    for (int i = 0; i < 60 && timeText() == atStart; ++i)
        engine.passes(10);
    ASSERT_NE(timeText(), atStart);
    cEditor::pauseGame();
    EXPECT_EQ(timeText(), atStart);
}

// A session that inserted very many different objects has taken every material id: an object
// inserted then whose material finds none is said once, by the object and its material, with no
// developer line; it shows with its own material, listed for drawing, and is saved with the level.
TEST_F(EditorTest, AnObjectWhoseMaterialFindsNoFreeIdIsSaidOnceAndShowsAndSaves)
{
    auto* materials = gKernel->getInstance<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    std::vector<IMaterial*> taking;
    for (int id = cMaterialManager::FIRST_AUTOMATIC_ID; id < cMaterialManager::MAX_NUM_MATERIAL; ++id)
        if (!materials->usedIds[id])
            taking.push_back(materials->getMaterial(("taking" + std::to_string(id)).c_str(), -1.0f));
    ASSERT_FALSE(taking.empty());
    ASSERT_EQ(std::count(materials->usedIds + cMaterialManager::FIRST_AUTOMATIC_ID, std::end(materials->usedIds), 0),
              0);
    engine.log.lines.clear();
    platform::setFileDialogAnswer((engine.folder / "brastel2/objects/Common/grave/grave.kvo").c_str());
    moveTo(pixelAt(150, 600));
    press(&tEditorScriptData::keyInsert);
    platform::clearFileDialogAnswer();
    engine.passes(2);

    EXPECT_EQ(engine.log.count("</Common/grave/grave>"), 1) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("Object </Common/grave/grave>: its material </Common/grave/grave> shares the last "
                                    "material id, as all 110 are taken by the materials loaded."))
        << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    IObject* grave = nullptr;
    auto* levelObject = dynamic_cast<cLevel*>(level());
    for (uint32_t i = 0; levelObject && i < levelObject->getNumInstances(); ++i)
        if (std::strstr(levelObject->getInstance(i)->getObjectName(), "(/Common/grave/grave)"))
            grave = levelObject->getInstance(i);
    ASSERT_NE(grave, nullptr) << engine.log.all();
    auto* render = dynamic_cast<IRenderComponent*>(grave->getComponent(IObject::RENDER_COMPONENT_SLOT));
    ASSERT_TRUE(render && render->getLodData());
    IMaterial* own = materials->getMaterial("/Common/grave/grave", cMaterialManager::VARIANT_ORDINARY);
    EXPECT_EQ(render->getLodData()->getMaterial(-1.0f), own);
    materials->releaseMaterial(own);
    auto* target = dynamic_cast<cRenderTarget*>(data()->renderTarget);
    ASSERT_NE(target, nullptr);
    bool listed = false;
    for (uint32_t i = 0; i < target->getNumRenderComponentEntries(); ++i)
        listed = listed || target->getEntry(i).component == render;
    EXPECT_TRUE(listed);

    const std::string name = std::string(grave->getObjectName()).substr(0, std::strcspn(grave->getObjectName(), "("));
    EXPECT_NE(savedLevel().find("\"" + name + "\""), std::string::npos) << name;
    for (IMaterial* material : taking)
        materials->releaseMaterial(material);
}

// Keys typed and a click made into the editor's window while one of its dialogs is open wait
// until it closes; then they are dropped: after a cancelled Insert neither the W (move mode), nor
// the Insert (another dialog), nor the click on the gate acts. Typed with no dialog open, they do.
TEST_F(EditorTest, KeysAndClicksQueuedWhileADialogIsOpenDoNothingAfterIt)
{
    const tPerspectiveWindowData* windowData = engine.perspective->getWindowData();
    ASSERT_TRUE(windowData && windowData->renderWindowData);
    platform::tWindow* window = windowData->renderWindowData->hwnd;
    const glm::vec2 gate = pixelOf(object("gate.001"));
    auto type = [&](SDL_Scancode key) {
        sdlEvents::pushKey(window, key, true);
        sdlEvents::pushKey(window, key, false);
    };
    auto clickGate = [&] {
        sdlEvents::pushMouseMotion(window, int(gate.x), int(gate.y), 0, 0);
        sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, true, int(gate.x), int(gate.y));
        sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, false, int(gate.x), int(gate.y));
    };
    // The window has the focus: the input system reads it.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    engine.passes(1);
    platform::setFileDialogCancel();
    const int dialogs = platform::getLastFileDialogRequest().count;
    type(SDL_SCANCODE_W);
    type(SDL_SCANCODE_INSERT);
    clickGate();
    press(&tEditorScriptData::keyInsert);
    // A key typed reaches the script three passes on: the pass's end takes it from the window,
    // the next reads it, and the script steps before the read.
    engine.passes(4);
    EXPECT_EQ(platform::getLastFileDialogRequest().count, dialogs + 1);
    EXPECT_EQ(data()->state, cEditorScriptNativeStruct::STATE_SELECT);
    EXPECT_FALSE(engine.log.contains("Move mode")) << engine.log.all();
    EXPECT_EQ(selection()->getNumSelectedObjects(), 0);

    auto passesUntil = [&](const std::function<bool()>& condition) {
        for (int pass = 0; pass < 20 && !condition(); ++pass)
            engine.passes(1);
        return condition();
    };
    clickGate();
    EXPECT_TRUE(passesUntil([&] { return selection()->getNumSelectedObjects() == 1; })) << "the click selects";
    type(SDL_SCANCODE_W);
    EXPECT_TRUE(passesUntil([&] { return data()->state == cEditorScriptNativeStruct::STATE_MOVE; })) << "W: move mode";
    type(SDL_SCANCODE_INSERT);
    EXPECT_TRUE(passesUntil([&] { return platform::getLastFileDialogRequest().count == dialogs + 2; }))
        << "Insert opens the dialog";
    platform::clearFileDialogAnswer();
}

// A level path with a blank, given as the README says (in double quotes in the shell, which
// hands the program "-level=levels/.../my level.kvl" as one argument): the editor opens that
// level and saves into it.
TEST(EditorStart, ALevelPathWithABlankOpensAndSaves)
{
    cEditorEngine engine;
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    const std::string name = "levels/green/02/my level.kvl";
    engine.write(name, engine.read(kLevel));
    const std::string level = "-level=" + name;
    const char* argv[] = {"kovrane", "-game=brastel2", level.c_str()};
    cEditor editor;
    editor.init(joinCommandLine(3, argv).c_str(), engine.perspective, engine.view);
    engine.passes(2);
    ASSERT_NE(editor.getEditorScriptComponent(), nullptr) << engine.log.all();
    tEditorScriptData* data = cEditorScript::dataOf(editor.getEditorScriptComponent()->getEnvironment());
    EXPECT_STREQ(data->levelFileName, name.c_str());
    ASSERT_NE(data->level, nullptr);
    EXPECT_NE(data->level->getObjectByName("gate.001"), nullptr);
    engine.write(name, "");
    data->keyCtrlS = 1.0f;
    engine.passes(1);
    EXPECT_NE(engine.read(name).find("gate.001"), std::string::npos) << engine.log.all();
}

// Ctrl+S replaces the level file with one of the same mode.
TEST_F(EditorTest, ASaveKeepsTheLevelFilesMode)
{
    const std::string file = engine.folder / ("brastel2/" + std::string(kLevel));
    for (const mode_t mode : {mode_t(0666), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        savedLevel();
        EXPECT_TRUE(engine.log.contains("Level saved: ")) << engine.log.all();
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode);
    }
}

// Closing the window with changes not saved asks whether to save them: no leaves the level file
// as it was, byte for byte; yes saves them. Nothing is asked with nothing to save: right after a
// save, after changes of the selection only, or with every change undone. Where no dialog can
// ask, the first close is refused with the reason and the second closes; where the save fails,
// the editor stays open.
TEST_F(EditorTest, ClosingWithChangesNotSavedAsksWhetherToSaveThem)
{
    const std::string file = engine.folder / ("brastel2/" + std::string(kLevel));
    const std::string original = engine.read(kLevel);
    const int asked = platform::getLastQuestion().count;
    EXPECT_TRUE(cEditor::mayCloseWindow());
    click(pixelOf(object("catapult1")));
    EXPECT_TRUE(cEditor::mayCloseWindow()) << "a selection is no change";
    EXPECT_EQ(platform::getLastQuestion().count, asked);

    press(&tEditorScriptData::keyDelete);
    ASSERT_EQ(object("catapult1"), nullptr);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    platform::setQuestionAnswer(false);
    EXPECT_TRUE(cEditor::mayCloseWindow());
    EXPECT_EQ(platform::getLastQuestion().count, asked + 1);
    EXPECT_EQ(platform::getLastQuestion().text,
              std::string("The level ") + kLevel + " has changes that are not saved.\nSave them before the editor closes?");
    EXPECT_EQ(engine.read(kLevel), original);
    EXPECT_TRUE(engine.log.contains("The editor closes without saving the changes to <" + std::string(kLevel) + ">."));

    // A save that fails keeps the editor open; one that works lets it close, and asks no more.
    platform::setQuestionAnswer(true);
    {
        cFileSizeLimit limit(8);
        ASSERT_TRUE(limit.set);
        EXPECT_FALSE(cEditor::mayCloseWindow());
    }
    EXPECT_EQ(engine.read(kLevel), original);
    EXPECT_TRUE(engine.log.contains("are not saved: the editor stays open")) << engine.log.all();
    EXPECT_TRUE(cEditor::mayCloseWindow());
    EXPECT_EQ(engine.read(kLevel).find("catapult1"), std::string::npos) << "saved";
    EXPECT_FALSE(editor->hasUnsavedChanges());
    const int afterSave = platform::getLastQuestion().count;
    EXPECT_TRUE(cEditor::mayCloseWindow());
    EXPECT_EQ(platform::getLastQuestion().count, afterSave);

    // Undone past the save, the level differs from its file again; redone, it is the file's.
    press(&tEditorScriptData::keyCtrlZ);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    press(&tEditorScriptData::keyCtrlY);
    EXPECT_FALSE(editor->hasUnsavedChanges());

    // No dialog to ask with.
    press(&tEditorScriptData::keyCtrlZ);
    platform::clearFileDialogAnswer();
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (engine.folder / "no-programs").c_str(), 1);
    const std::string saved = engine.read(kLevel);
    EXPECT_FALSE(cEditor::mayCloseWindow());
    EXPECT_TRUE(engine.log.contains("no dialog (zenity or kdialog) could ask whether to save them: the editor stays "
                                    "open. Save them with Ctrl+S, or close again to leave them unsaved."))
        << engine.log.all();
    EXPECT_TRUE(cEditor::mayCloseWindow());
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(engine.read(kLevel), saved);
}

namespace {

// A castle game of each kind, hosted on one of its levels.
struct tHostedLevel {
    const char* game;
    const char* level;
    uint16_t width, height;
};
const tHostedLevel kHostedLevels[] = {
    {"brastel", "levels/level03_1.kvl", 1024, 768},
    {"brastel2", kLevel, 1280, 800},
    {"brastel3", "levels/level1.kvl", 1280, 800},
};

cEditor* startEditor(cEditorEngine& engine, const char* game, const std::string& level)
{
    auto* editor = new cEditor;
    editor->init(("kovrane -game=" + std::string(game) + " -level=" + level).c_str(), engine.perspective, engine.view);
    engine.passes(2);
    return editor;
}

tEditorScriptData* editorData(cEditor* editor)
{
    IScriptComponent* component = editor->getEditorScriptComponent();
    return component ? cEditorScript::dataOf(component->getEnvironment()) : nullptr;
}

// The picture of a render target as 0xAARRGGBB, row by row from the top.
std::vector<uint32_t> readTarget(IRenderTarget* target, uint32_t& width)
{
    auto* data = target ? static_cast<cWin32DX9RenderTargetData*>(target->getRenderData()) : nullptr;
    std::vector<uint8_t> bgra;
    width = 0;
    if (!data || !data->surface || !data->surface->readPixels(bgra))
        return {};
    width = data->surface->getWidth();
    std::vector<uint32_t> pixels(bgra.size() / 4);
    std::memcpy(pixels.data(), bgra.data(), pixels.size() * 4);
    return pixels;
}

// A picture of the size the game's own level pictures have (1024 x 1024 in the first castle
// game, 2048 x 1024 in the others), opaque, as a 32-bit TGA: its left half of the first colour
// and its right half of the second (each as B, G, R, A).
std::string twoColourPicture(const tHostedLevel& hosted, const char* left = "\x00\x00\xff\xff",
                             const char* right = "\xff\x00\x00\xff")
{
    const uint16_t width = hosted.width == 1024 ? 1024 : 2048;
    return tgaPicture(width, 1024, 32, true,
                      [&](int x, int) { return std::string(x < width / 2 ? left : right, 4); });
}

// How many of every fourth pixel of the target show each of red, green, blue and cyan clearly:
// that channel (cyan: green and blue) well above the others. A picture under the game's grey fog
// still counts; one washed out to near white (a colour-only shader under a translucent copy)
// does not.
struct tColourCount {
    int red = 0, green = 0, blue = 0, cyan = 0, area = 0;
};
tColourCount countColours(IRenderTarget* target)
{
    tColourCount count;
    uint32_t width = 0;
    const std::vector<uint32_t> picture = readTarget(target, width);
    if (width == 0)
        return count;
    auto clearly = [](int channel, int other1, int other2) {
        return channel > 60 && channel - std::max(other1, other2) > channel / 4;
    };
    for (uint32_t y = 0; y < target->getHeight(); y += 4)
        for (uint32_t x = 0; x < target->getWidth(); x += 4) {
            const uint32_t p = picture[y * width + x];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            count.red += clearly(r, g, b);
            count.green += clearly(g, r, b);
            count.blue += clearly(b, r, g);
            count.cyan += clearly(std::min(g, b), r, r);
            ++count.area;
        }
    return count;
}

// Runs the game until the target shows what the condition asks (or 200 passes went by): the
// castle games fade their level in.
tColourCount waitForColours(cEditorEngine& engine, IRenderTarget* target,
                            const std::function<bool(const tColourCount&)>& condition)
{
    tColourCount count;
    for (int pass = 0; pass < 200; pass += 5) {
        engine.passes(5);
        count = countColours(target);
        if (count.area > 0 && condition(count))
            break;
    }
    return count;
}

} // namespace

// The first castle game's 4:3 view keeps its aspect in the editor's 1280 x 800 window: as large
// as fits and centred. The others fill it.
TEST(EditorHostedGames, TheGameViewKeepsTheGamesAspect)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        ASSERT_NE(editor->getEditorScriptComponent(), nullptr) << engine.log.all();
        auto* perspective = dynamic_cast<cPerspective*>(engine.perspective);
        ASSERT_NE(perspective, nullptr);
        uint16_t width = 0, height = 0;
        int16_t x = -1, y = -1;
        perspective->getViewSize(editor->getGameView(), width, height);
        perspective->getViewPosition(editor->getGameView(), x, y);
        EXPECT_EQ(height, 800);
        EXPECT_NEAR(float(width) / float(height), float(hosted.width) / float(hosted.height), 0.002f);
        EXPECT_EQ(x, (1280 - width) / 2);
        EXPECT_EQ(y, 0);
    }
}

// Ctrl+N on a picture, saved with the level, which is opened again: its game draws the picture
// where the field was, with the shader it draws level pictures with, not a plain white field.
// The first and third games draw the picture (green on the left, blue on the right) under their
// grey fog; the second covers the ground still to capture with the "_b" picture (here cyan).
// Neither the level's own pictures (the first game's ground is red under its fog, the second's
// green) nor a material that failed (magenta, or orange stripes) show these colours: what is
// counted is the new picture.
TEST(EditorHostedGames, ANewLevelPictureIsDrawnInItsGame)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        const char* green = "\x00\xff\x00\xff";
        const char* cyan = "\xff\xff\x00\xff";
        engine.write("textures/levels/newpic.tga", twoColourPicture(hosted, green));
        engine.write("textures/levels/newpic_b.tga", twoColourPicture(hosted, cyan, cyan));
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        IObject* ground = data->level ? data->level->getObjectByName("background") : nullptr;
        ASSERT_NE(ground, nullptr);
        const int32_t groundId = ground->getInstanceId();
        platform::setFileDialogAnswer((engine.folder / (std::string(hosted.game) + "/textures/levels/newpic.tga")).c_str());
        data->keyCtrlN = 1.0f;
        engine.passes(1);
        // The ground, swapped or not, keeps the id "ini/editor.ini" freezes it by.
        ground = data->level->getObjectByName("background");
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->getInstanceId(), groundId);
        data->keyCtrlS = 1.0f;
        engine.passes(1);
        platform::clearFileDialogAnswer();
        ASSERT_TRUE(engine.log.contains("Level saved: ")) << engine.log.all();

        // Opened again from its file and played.
        editor->reopenLevel(hosted.level);
        cEditor::pauseGame();
        ASSERT_NE(editorData(editor.get()), nullptr) << engine.log.all();
        cEditor::unpauseGame();
        auto* target = dynamic_cast<IRenderTarget*>(editor->getGame()->getRenderTarget());
        ASSERT_NE(target, nullptr);
        if (std::string(hosted.game) == "brastel2") {
            const tColourCount cover =
                waitForColours(engine, target, [](const tColourCount& c) { return c.cyan > c.area / 2; });
            EXPECT_GT(cover.cyan, cover.area / 2) << cover.cyan << " of " << cover.area << "\n" << engine.log.all();
            // The captured ground is the level's own object, which draws the picture: the cover
            // emptied as a capture of the whole field empties it, the picture shows (the old
            // ground, all green, has no blue).
            EXPECT_NE(engine.read(hosted.level).find("<objectref set=\"/levels/newpic\" filename=\"background"),
                      std::string::npos)
                << engine.read(hosted.level);
            ILevel* level = editorData(editor.get())->level;
            IScriptComponent* rules = level ? level->getLevelScript() : nullptr;
            tBrastel2GameScriptData* block = rules ? cBrastel2GameScript::dataOf(rules->getEnvironment()) : nullptr;
            ASSERT_NE(block, nullptr) << engine.log.all();
            ASSERT_NE(block->backgroundGeometry, nullptr);
            block->backgroundGeometry->clear();
            const tColourCount ground = waitForColours(
                engine, target, [](const tColourCount& c) { return c.green > c.area / 10 && c.blue > c.area / 10; });
            EXPECT_GT(ground.blue, ground.area / 10) << ground.blue << " of " << ground.area << "\n" << engine.log.all();
            EXPECT_GT(ground.green, ground.area / 10) << ground.green << " of " << ground.area;
            EXPECT_LT(ground.cyan, ground.area / 20) << ground.cyan << " of " << ground.area;
            EXPECT_FALSE(engine.log.contains("Failed to load material")) << engine.log.all();
            continue;
        }
        // The picture by itself: the castle pixels' flash, which draws the same picture as it
        // is over the field, is hidden.
        ILevel* level = editorData(editor.get())->level;
        if (IObject* mask = level ? level->getObjectByName("background_mask") : nullptr)
            level->hideObject(mask);
        else
            ADD_FAILURE() << "the level has no castle pixels' flash";
        const tColourCount shown = waitForColours(
            engine, target, [](const tColourCount& c) { return c.green > c.area / 10 && c.blue > c.area / 10; });
        EXPECT_GT(shown.green, shown.area / 10) << shown.green << " of " << shown.area << "\n" << engine.log.all();
        EXPECT_GT(shown.blue, shown.area / 10) << shown.blue << " of " << shown.area;
        EXPECT_FALSE(engine.log.contains("Failed to load material")) << engine.log.all();
    }
}

// Ctrl+N refuses, with the reason and before anything is written, a picture its game cannot show:
// saved with it, the level would be refused by the game, and by the editor, from then on. The
// level saved afterwards opens and plays.
TEST(EditorHostedGames, ANewLevelPictureTheGameCannotShowIsRefusedBeforeAnythingIsWritten)
{
    auto ground = [](int, int) { return std::string("\x40\x80\x20\x00", 4); };
    const std::string opaque("\x40\x80\x20\xff", 4);
    // The second game draws alpha as opacity: its field (the top left 160 x 100 of 256 x 128)
    // transparent, the rest opaque; the field alone transparent but for a castle of 2.5 %, as the
    // other games take pictures.
    auto fieldTransparent = [&](int x, int y) { return x < 160 && y < 100 ? ground(x, y) : opaque; };
    auto castleOnly = [&](int x, int y) { return x < 160 && y < 160 ? opaque : ground(x, y); };
    // The second game draws the "_b" picture there is over the ground still to capture: checked
    // as the picture is, beside a picture it would take (the fitted one's beside that one).
    const std::string shown = tgaPicture(256, 128, 32, false, [&](int, int) { return opaque; });
    const std::string fieldAlone = tgaPicture(1280, 800, 24, false, ground);
    const struct {
        const char* game;
        std::string picture;
        const char* reason;
        std::string cover = {};          // written as coverFile beside the picture; empty: none
        const char* coverFile = "textures/levels/refused_b.tga";
    } cases[] = {
        {"brastel", tgaPicture(1024, 1024, 24, false, ground),
         "it has 24 bits a pixel: the first castle game reads the castle from the alpha of a 32-bit picture"},
        {"brastel", tgaPicture(1280, 800, 32, false, ground),
         "it is 1280 x 800: the first castle game shows a 1024 x 1024 picture with its 1024 x 768 field at the top "
         "left, or the field alone, 1024 x 768"},
        {"brastel2", tgaPicture(640, 400, 24, true, ground),
         "it is 640 x 400: the second castle game shows a picture shaped as 2048 x 1024 (of any size) with its "
         "1280 x 800 field at the top left, or the field alone, 1280 x 800"},
        {"brastel2", tgaPicture(256, 128, 32, false, fieldTransparent),
         "its alpha is below 8 over 100 % of its field: the second castle game draws a picture's alpha as its opacity, "
         "so the field would not be seen"},
        {"brastel2", tgaPicture(1280, 800, 32, true, castleOnly), "its alpha is below 8 over 97 % of its field"},
        {"brastel2", shown,
         "it is 640 x 400: the second castle game shows a picture shaped as 2048 x 1024 (of any size) with its "
         "1280 x 800 field at the top left, or the field alone, 1280 x 800",
         tgaPicture(640, 400, 24, true, ground)},
        {"brastel2", shown, "its alpha is below 8 over 100 % of its field",
         tgaPicture(256, 128, 32, false, fieldTransparent)},
        {"brastel2", shown,
         "it is the field alone, 1280 x 800: the second castle game draws it as it is, so it must be a picture "
         "shaped as 2048 x 1024 (of any size) with its 1280 x 800 field at the top left",
         fieldAlone},
        {"brastel2", fieldAlone, "it is 640 x 400: the second castle game", tgaPicture(640, 400, 24, true, ground),
         "textures/levels/refused_level_b.tga"},
        {"brastel3", tgaPicture(1280, 800, 24, false, ground), "it has 24 bits a pixel: the third castle game"},
        {"brastel3", tgaPicture(1024, 512, 32, false, ground), "it is 1024 x 512: the third castle game shows a "
                                                               "2048 x 1024 picture"},
        {"brastel3", "not a picture", "it is no picture the editor can read"},
    };
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        const std::string before = engine.read(hosted.level);
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        for (const auto& c : cases) {
            if (std::string(c.game) != hosted.game)
                continue;
            SCOPED_TRACE(c.reason);
            const std::string gameFolder = engine.folder / hosted.game;
            engine.write("textures/levels/refused.tga", c.picture);
            if (!c.cover.empty())
                engine.write(c.coverFile, c.cover);
            const std::string path = gameFolder + "/textures/levels/refused.tga";
            platform::setFileDialogAnswer(path.c_str());
            data->keyCtrlN = 1.0f;
            engine.passes(1);
            const std::string refused = c.cover.empty()
                                            ? "<" + path + "> is not taken as a level picture: "
                                            : "<" + gameFolder + "/" + c.coverFile +
                                                  "> is not taken as the level's picture of the ground still to "
                                                  "capture: ";
            EXPECT_TRUE(engine.log.contains(refused + c.reason)) << engine.log.all();
            for (const char* written : {"ini/material/levels/refused.ini", "ini/material/levels/refused_b.ini",
                                        "ini/material/levels/refused_mask.ini", "textures/levels/refused_b.tga",
                                        "textures/levels/refused_level.tga"})
                if (c.cover.empty() || std::string(written) != c.coverFile) {
                    EXPECT_FALSE(std::filesystem::exists(gameFolder + "/" + written)) << written;
                }
            if (!c.cover.empty())
                std::filesystem::remove(gameFolder + "/" + c.coverFile);
        }
        platform::clearFileDialogAnswer();
        data->keyCtrlS = 1.0f;
        engine.passes(1);
        ASSERT_TRUE(engine.log.contains("Level saved: ")) << engine.log.all();
        const std::string saved = engine.read(hosted.level);
        EXPECT_EQ(saved.find("refused"), std::string::npos) << saved;
        // Opened again from its file, the game takes it.
        editor->reopenLevel(hosted.level);
        cEditor::pauseGame();
        ASSERT_NE(editorData(editor.get()), nullptr) << engine.log.all();
        EXPECT_NE(editor->getGame()->getLevel(), nullptr);
        EXPECT_FALSE(engine.log.contains("refused: its background")) << engine.log.all();
    }
}

// A picture of the field alone (here stored bottom row first, as painting programs write TGA
// files by default) is fitted into the size of the game's level pictures: the game shows the
// whole of it over its field, the right way up. Its top 40 % is red, the rest blue, its right
// quarter green; not fitted, the field would show its top left part stretched (no green, red
// down to the middle); upside down, blue at the top.
TEST(EditorHostedGames, ANewLevelPictureOfTheFieldAloneIsFittedAndShownTheRightWayUp)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        const int fieldWidth = hosted.width, fieldHeight = hosted.height;
        // Ground to capture in the first and third games (alpha below 253); the second draws the
        // alpha as it is.
        const char alpha = std::string(hosted.game) == "brastel2" ? '\xff' : '\x00';
        engine.write("textures/levels/field.tga", tgaPicture(hosted.width, hosted.height, 32, false, [&](int x, int y) {
                         if (x >= fieldWidth * 3 / 4)
                             return std::string("\x00\xff\x00", 3) + alpha;
                         return std::string(y < fieldHeight * 2 / 5 ? "\x00\x00\xff" : "\xff\x00\x00", 3) + alpha;
                     }));
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        platform::setFileDialogAnswer((engine.folder / (std::string(hosted.game) + "/textures/levels/field.tga")).c_str());
        data->keyCtrlN = 1.0f;
        engine.passes(1);
        platform::clearFileDialogAnswer();
        ASSERT_TRUE(engine.log.contains("field.tga> is the field alone: fitted into <")) << engine.log.all();
        EXPECT_NE(engine.read("ini/material/levels/field_level.ini").find("texture_0_filename=\"levels/field_level.tga\""),
                  std::string::npos);
        data->keyCtrlS = 1.0f;
        engine.passes(1);
        ASSERT_NE(engine.read(hosted.level).find("value=\"/levels/field_level\""), std::string::npos) << engine.log.all();

        editor->reopenLevel(hosted.level);
        cEditor::pauseGame();
        ASSERT_NE(editorData(editor.get()), nullptr) << engine.log.all();
        cEditor::unpauseGame();
        auto* target = dynamic_cast<IRenderTarget*>(editor->getGame()->getRenderTarget());
        ASSERT_NE(target, nullptr);
        // The picture by itself: every other object of the level is hidden.
        auto* level = dynamic_cast<cLevel*>(editorData(editor.get())->level);
        ASSERT_NE(level, nullptr);
        for (uint32_t i = 0; i < level->getNumInstances(); ++i)
            if (IObject* object = level->getInstance(i); std::string(object->getObjectName()).rfind("background", 0) != 0)
                level->hideObject(object);
        // The colour shown at points of the field (fractions of its size, y upwards).
        auto colourAt = [&](float fx, float fy) {
            float screen[3] = {fx * fieldWidth, fy * fieldHeight, 89.0f};
            target->project(screen);
            uint32_t width = 0;
            const std::vector<uint32_t> picture = readTarget(target, width);
            const int px = int(screen[0] * target->getWidth()), py = int((1.0f - screen[1]) * target->getHeight());
            if (width == 0 || px < 0 || py < 0 || px >= int(target->getWidth()) || py >= int(target->getHeight()))
                return std::string("outside");
            const uint32_t p = picture[size_t(py) * width + size_t(px)];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            return std::string(r > g + 30 && r > b + 30 ? "red" : g > r + 30 && g > b + 30 ? "green"
                               : b > r + 30 && b > g + 30 ? "blue" : "other");
        };
        const struct {
            float x, y;
            const char* colour;
        } points[] = {{0.3f, 0.8f, "red"}, {0.3f, 0.65f, "red"}, {0.3f, 0.5f, "blue"}, {0.6f, 0.3f, "blue"},
                      {0.9f, 0.5f, "green"}, {0.9f, 0.8f, "green"}};
        for (int pass = 0; pass < 200; pass += 5) {
            engine.passes(5);
            if (colourAt(0.3f, 0.8f) == "red" && colourAt(0.3f, 0.5f) == "blue")
                break;
        }
        for (const auto& point : points)
            EXPECT_EQ(colourAt(point.x, point.y), point.colour) << point.x << ", " << point.y;

        EXPECT_FALSE(engine.log.contains("refused")) << engine.log.all();
    }
}

// Levels of one folder share the folder their graph files go to: two levels of the first castle
// game each get a new graph (its first free name is the same in both) and are saved; each reads
// back its own.
TEST(EditorHostedGames, TwoLevelsOfOneFolderEachKeepTheirOwnNewGraph)
{
    cEditorEngine engine("brastel");
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    const struct {
        const char* level;
        uint32_t nodes;
    } cases[] = {{"levels/level03_1.kvl", 4}, {"levels/level01_1.kvl", 2}};
    std::unique_ptr<cEditor> editor(startEditor(engine, "brastel", cases[0].level));
    ASSERT_NE(editorData(editor.get()), nullptr) << engine.log.all();
    auto* system = gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        if (c.level != cases[0].level) {
            editor->reopenLevel(c.level);
            cEditor::pauseGame();
        }
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        ASSERT_EQ(data->level->getGraph("graph.path.0000"), nullptr) << "the level has no graph of that name yet";
        data->keyG = 1.0f;
        engine.passes(1);
        // The first click in empty space makes the graph, each next one adds a node after it.
        for (uint32_t i = 0; i < c.nodes; ++i) {
            const std::string at = "x=" + std::to_string(200 + 120 * i) + "; y=150;";
            system->callFunction(editor->getEditorScriptComponent(), "onMouseMove", at.c_str());
            system->callFunction(editor->getEditorScriptComponent(), "onMouseClick", (at + " buttonState=1;").c_str());
            system->callFunction(editor->getEditorScriptComponent(), "onMouseRelease", (at + " buttonState=0;").c_str());
        }
        ASSERT_NE(data->level->getGraph("graph.path.0000"), nullptr);
        ASSERT_EQ(data->level->getGraph("graph.path.0000")->getNumNodes(), c.nodes);
        data->keyCtrlS = 1.0f;
        engine.passes(1);
    }
    EXPECT_EQ(engine.log.count("Level saved: "), 2) << engine.log.all();
    auto* loader = gKernel->getInstance<cLevelLoader>(ClassID::LEVEL_LOADER);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        cLevel* loaded = loader->loadLevelNow(c.level, nullptr, nullptr);
        ASSERT_NE(loaded, nullptr);
        loaded->finishLoading();
        cGraph* graph = loaded->getGraph("graph.path.0000");
        ASSERT_NE(graph, nullptr) << engine.log.all();
        EXPECT_EQ(graph->getNumNodes(), c.nodes);
        loader->removeLevel(loaded);
    }
}

// A level saved under a new name and edited there is a level of its own: the first castle game's
// level01_1 gets a graph and is saved, then saved as level13_1, which gets one more node and is
// saved again. level01_1 and its graph file are as they were; level13_1 names a graph file of its
// own that holds the new node.
TEST(EditorHostedGames, ALevelSavedAsANewNameKeepsItsEditsToItsOwnGraphFiles)
{
    cEditorEngine engine("brastel");
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    std::unique_ptr<cEditor> editor(startEditor(engine, "brastel", "levels/level01_1.kvl"));
    tEditorScriptData* data = editorData(editor.get());
    ASSERT_NE(data, nullptr) << engine.log.all();
    auto* system = gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    auto clickAt = [&](int x) {
        const std::string at = "x=" + std::to_string(x) + "; y=150;";
        system->callFunction(editor->getEditorScriptComponent(), "onMouseMove", at.c_str());
        system->callFunction(editor->getEditorScriptComponent(), "onMouseClick", (at + " buttonState=1;").c_str());
        system->callFunction(editor->getEditorScriptComponent(), "onMouseRelease", (at + " buttonState=0;").c_str());
    };
    data->keyG = 1.0f;
    engine.passes(1);
    clickAt(200);
    clickAt(320);
    data->keyCtrlS = 1.0f;
    engine.passes(1);
    const std::string graphFile = "objects/levels/level01_1.graph.path.0000.kvg";
    const std::string originalLevel = engine.read("levels/level01_1.kvl");
    const std::string originalGraph = engine.read(graphFile);
    ASSERT_NE(originalLevel.find("level01_1.graph.path.0000"), std::string::npos) << originalLevel << engine.log.all();
    ASSERT_NE(originalGraph.find("<edge "), std::string::npos) << originalGraph;

    platform::setFileDialogAnswer((engine.folder / "brastel/levels/level13_1.kvl").c_str());
    data->keyCtrlShiftS = 1.0f;
    engine.passes(1);
    platform::clearFileDialogAnswer();
    EXPECT_STREQ(data->levelFileName, "levels/level13_1.kvl");
    clickAt(440);
    ASSERT_EQ(data->level->getGraph("graph.path.0000")->getNumNodes(), 3u);
    data->keyCtrlS = 1.0f;
    engine.passes(1);
    EXPECT_EQ(engine.log.count("Level saved: "), 3) << engine.log.all();

    EXPECT_EQ(engine.read("levels/level01_1.kvl"), originalLevel);
    EXPECT_EQ(engine.read(graphFile), originalGraph);
    const std::string copy = engine.read("levels/level13_1.kvl");
    EXPECT_EQ(copy.find("level01_1.graph"), std::string::npos) << copy;
    EXPECT_NE(copy.find("filename=\"level13_1.graph.path.0000\""), std::string::npos) << copy;
    auto* loader = gKernel->getInstance<cLevelLoader>(ClassID::LEVEL_LOADER);
    for (const auto& [level, nodes] : {std::pair<const char*, uint32_t>{"levels/level01_1.kvl", 2},
                                       std::pair<const char*, uint32_t>{"levels/level13_1.kvl", 3}}) {
        SCOPED_TRACE(level);
        cLevel* loaded = loader->loadLevelNow(level, nullptr, nullptr);
        ASSERT_NE(loaded, nullptr);
        loaded->finishLoading();
        ASSERT_NE(loaded->getGraph("graph.path.0000"), nullptr) << engine.log.all();
        EXPECT_EQ(loaded->getGraph("graph.path.0000")->getNumNodes(), nodes);
        loader->removeLevel(loaded);
    }
}

// A turn given in the editor is saved for every object; where the game turns an object itself
// as it starts (a dragon takes a heading of its own), the editor says so when it is turned and
// when the level with its saved turn is opened again. A catapult plays its saved turn: the
// editor draws it turned and says nothing.
TEST(EditorHostedGames, ATurnTheGameDoesNotPlayIsSaidAndOneItPlaysIsShown)
{
    cEditorEngine engine("brastel");
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    // The first castle with a bone dragon and a catapult (and the catapult's trigger) of its own.
    const char* levelFile = "levels/level01_1.kvl";
    std::string text = engine.read(levelFile);
    auto actor = [](const char* name, const char* file, int x, const char* group) {
        return std::string("<instance name=\"") + name + "\"" + (group ? std::string(" group=\"") + group + "\"" : "") +
               "><objectref set=\"/game\" filename=\"" + file + "\" /><frame time=\"0\"><position x=\"" +
               std::to_string(x) + "\" y=\"450\" z=\"40\" /><rotation _11=\"1\" _12=\"0\" _13=\"0\" _21=\"0\" "
               "_22=\"1\" _23=\"0\" _31=\"0\" _32=\"0\" _33=\"1\" /></frame></instance>";
    };
    const size_t end = text.find("</instances>");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, actor("dragon_bone0", "dragon_bone.kvo", 600, nullptr) + actor("catapult0", "catapult.kvo", 200, nullptr) +
                         actor("trigger0", "trigger.kvo", 400, "triggers"));
    engine.write(levelFile, text);
    std::unique_ptr<cEditor> editor(startEditor(engine, "brastel", levelFile));
    tEditorScriptData* data = editorData(editor.get());
    ASSERT_NE(data, nullptr) << engine.log.all();
    auto* system = gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    auto* selection = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
    auto told = [&](const char* name) {
        for (const std::string& line : engine.log.lines)
            if (line.find(std::string("<") + name + "(") != std::string::npos &&
                line.find("> is turned by the game as it starts: the turn saved for it is kept in the level file, and "
                          "the game does not use it.") != std::string::npos)
                return true;
        return false;
    };
    for (const char* name : {"dragon_bone0", "catapult0"}) {
        SCOPED_TRACE(name);
        IObject* object = data->level->getObjectByName(name);
        ASSERT_NE(object, nullptr) << engine.log.all();
        selection->clear();
        selection->addObject(object);
        data->state = cEditorScriptNativeStruct::STATE_ROTATE;
        data->actionEnabled = 1;
        data->rotateAction = nullptr;
        data->mouseX = data->prevMouseX = 400;
        data->mouseY = data->prevMouseY = 300;
        system->callFunction(editor->getEditorScriptComponent(), "onMouseMove", "x=520; y=300;");
        system->callFunction(editor->getEditorScriptComponent(), "onMouseRelease", "x=520; y=300; buttonState=0;");
        EXPECT_EQ(told(name), std::string(name) == "dragon_bone0") << engine.log.all();
    }
    selection->clear();
    data->keyCtrlS = 1.0f;
    engine.passes(1);
    const std::string saved = engine.read(levelFile);
    for (const char* name : {"dragon_bone0", "catapult0"}) {
        const size_t at = saved.find(std::string("name=\"") + name + "\"");
        ASSERT_NE(at, std::string::npos) << saved;
        EXPECT_EQ(saved.substr(at, 400).find("_11=\"1\""), std::string::npos) << "the turn is saved\n" << saved.substr(at, 400);
    }

    // Opened again: the catapult is drawn as saved, the dragon otherwise, and said so.
    engine.log.lines.clear();
    editor->reopenLevel(levelFile);
    cEditor::pauseGame();
    data = editorData(editor.get());
    ASSERT_NE(data, nullptr) << engine.log.all();
    EXPECT_TRUE(told("dragon_bone0")) << engine.log.all();
    EXPECT_FALSE(told("catapult0")) << engine.log.all();
    EXPECT_EQ(engine.log.count("is turned by the game as it starts"), 1) << engine.log.all();
    auto* level = dynamic_cast<cLevel*>(data->level);
    IObject* catapult = level->getObjectByName("catapult0");
    ASSERT_NE(catapult, nullptr);
    float placed[16], drawn[16];
    ASSERT_TRUE(level->getPlacedFrame(catapult, placed));
    catapult->getTransform()->getMatrix(drawn);
    for (int k : {0, 1, 4, 5})
        EXPECT_NEAR(drawn[k], placed[k], 1e-3f) << k;
    EXPECT_LT(placed[0], 0.999f) << "the catapult is turned";
}

namespace {

// A left click at a pixel of the game view, pressed and released.
void clickAt(cEditor* editor, float x, float y)
{
    auto* system = gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    const std::string at = "x=" + std::to_string(x) + "; y=" + std::to_string(y) + ";";
    system->callFunction(editor->getEditorScriptComponent(), "onMouseMove", at.c_str());
    system->callFunction(editor->getEditorScriptComponent(), "onMouseClick", (at + " buttonState=1;").c_str());
    system->callFunction(editor->getEditorScriptComponent(), "onMouseRelease", (at + " buttonState=0;").c_str());
}

} // namespace

// A click on empty ground picks nothing in any castle game: not the field's pictures (the third
// game's capture flash is invisible), which Ctrl+D would copy into the level and Delete remove,
// and not what the game made for itself as the level started (the player, its cursor, shots),
// even clicked where it stands.
TEST(EditorHostedGames, NeitherTheFieldNorWhatTheGameMadeIsPicked)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        auto* level = dynamic_cast<cLevel*>(data->level);
        ASSERT_NE(level, nullptr);
        auto* selection = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
        auto pickedAt = [&](float x, float y) {
            selection->clear();
            clickAt(editor.get(), x, y);
            return selection->getNumSelectedObjects() ? selection->getSelectedObject(0) : nullptr;
        };

        int nothing = 0;
        for (float y = 40; y < hosted.height; y += 90)
            for (float x = 40; x < hosted.width; x += 90) {
                IObject* picked = pickedAt(x, y);
                if (!picked) {
                    ++nothing;
                    continue;
                }
                const std::string name = picked->getObjectName();
                float placed[16];
                EXPECT_TRUE(level->getPlacedFrame(picked, placed) || name.rfind("graphNode.graph.", 0) == 0) << name;
                for (const char* field : {"background(", "background_mask(", "whiteFlash("})
                    EXPECT_NE(name.rfind(field, 0), 0u) << name << " at " << x << ", " << y;
            }
        EXPECT_GT(nothing, 0) << "no click met empty ground";

        int madeByTheGame = 0;
        for (uint32_t i = 0; i < level->getNumInstances(); ++i) {
            IObject* object = level->getInstance(i);
            float placed[16];
            // The graph node boxes are the editor's own.
            if (level->getPlacedFrame(object, placed) || std::strncmp(object->getObjectName(), "graphNode.", 10) == 0)
                continue;
            ++madeByTheGame;
            float matrix[16];
            object->getTransform()->getMatrix(matrix);
            float screen[3] = {matrix[12], matrix[13], matrix[14]};
            data->renderTarget->project(screen);
            editor->getGameView()->toPixels(screen);
            EXPECT_NE(pickedAt(screen[0], screen[1]), object) << object->getObjectName();
        }
        EXPECT_GT(madeByTheGame, 0) << "the player, at least, is the game's own";
        selection->clear();
    }
}

namespace {

// The objects a save writes of the level: each placed instance's name and where it was placed,
// one line each, sorted.
std::string placedObjects(cLevel* level)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; level && i < level->getNumInstances(); ++i) {
        IObject* object = level->getInstance(i);
        float placed[16];
        if (!level->getPlacedFrame(object, placed))
            continue;
        char line[400];
        std::snprintf(line, sizeof(line), "%s at %.2f %.2f %.2f", object->getObjectName(), placed[12], placed[13],
                      placed[14]);
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

// Every object file of a castle game's objects folder, offered to Insert: what it places is saved
// with the level and there, where it was placed, when the level is opened again; what saved
// levels leave out (what the game makes as it plays) is refused at once, with the reason.
TEST(EditorHostedGames, EveryObjectInsertPlacesIsThereWhenTheSavedLevelIsOpenedAgain)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        auto* script = dynamic_cast<cEditorScript*>(editor->getEditorScriptComponent()->getScript());
        auto* level = dynamic_cast<cLevel*>(data->level);
        ASSERT_TRUE(script && level);
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(engine.folder / (std::string(hosted.game) + "/objects")))
            if (entry.path().extension() == ".kvo" || entry.path().extension() == ".kvb")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        int inserted = 0, refused = 0, madeByTheGame = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].string());
            engine.log.lines.clear();
            const uint32_t before = level->getNumInstances();
            data->mouseX = float(100 + (i * 37) % 1000);
            data->mouseY = float(100 + (i * 53) % 600);
            platform::setFileDialogAnswer(files[i].c_str());
            script->insertKvo(data);
            // What Insert takes starts as the game starts it: its script finds what it needs.
            EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
            EXPECT_FALSE(engine.log.contains("Object not found")) << engine.log.all();
            // Placed, its script may make more objects of its own (a gate its flags).
            if (engine.log.contains("Insert object from file: ")) {
                EXPECT_GT(level->getNumInstances(), before);
                ++inserted;
                continue;
            }
            ++refused;
            EXPECT_EQ(level->getNumInstances(), before);
            EXPECT_TRUE(engine.log.contains(files[i].string() + "> is not inserted: ")) << engine.log.all();
            madeByTheGame += engine.log.contains("> is not inserted: saved levels leave it out (ini/editor.ini lists it");
        }
        platform::clearFileDialogAnswer();
        EXPECT_GT(inserted, 0);
        EXPECT_GT(madeByTheGame, 0);
        // Played with all it took.
        engine.log.lines.clear();
        cEditor::unpauseGame();
        engine.passes(3);
        cEditor::pauseGame();
        data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        level = dynamic_cast<cLevel*>(data->level);
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
        EXPECT_FALSE(engine.log.contains("Object not found")) << engine.log.all();
        const std::string placed = placedObjects(level);
        engine.log.lines.clear();
        script->saveLevel(data);
        ASSERT_TRUE(engine.log.contains("Level saved: ")) << engine.log.all();

        editor->reopenLevel(hosted.level);
        cEditor::pauseGame();
        data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        EXPECT_EQ(placedObjects(dynamic_cast<cLevel*>(data->level)), placed);
    }
}

// Insert refuses, with the reason and before anything is placed, what the level cannot hold:
// another land's tower or gate in the second castle game (the game gives a level only its own
// land's cannonballs, explosions, ruins and flags), a second of the objects a level has one of
// (the field's pictures, the third game's capture flash), what the game makes as it plays, and in
// the first game a catapult the level has no trigger left for. What it takes in their place
// (a tower of the level's own land, a catapult after a trigger of its own) starts and plays
// without a complaint.
TEST(EditorHostedGames, InsertRefusesWhatTheLevelCannotHoldWithTheReason)
{
    const struct {
        const char* game;
        const char* level;
        const char* object;
        const char* reason;   // NULL: inserted
    } cases[] = {
        {"brastel2", kLevel, "sets/Dark/tower_dark/tower_dark.kvo",
         "it is one of the dark land's objects (objects/sets/Dark/), and this level is one of the green land"},
        {"brastel2", kLevel, "sets/Orc/tower_orc/tower_orc.kvo",
         "it is one of the orc land's objects (objects/sets/Orc/), and this level is one of the green land"},
        {"brastel2", kLevel, "sets/Orc/gate_orc/gate_orc.kvo", "it is one of the orc land's objects"},
        {"brastel2", kLevel, "sets/Dark/cannonball_dark/cannonball.kvo", "saved levels leave it out"},
        {"brastel2", kLevel, "levels/dark01/background.kvo", "a level has one background, which the game finds"},
        {"brastel2", kLevel, "sets/Green/tower/tower.kvo", nullptr},
        {"brastel2", "levels/orc/04/orc_level_04.kvl", "sets/Green/tower/tower.kvo",
         "it is one of the green land's objects (objects/sets/Green/), and this level is one of the orc land"},
        {"brastel2", "levels/orc/04/orc_level_04.kvl", "sets/Orc/tower_orc/tower_orc.kvo", nullptr},
        {"brastel2", "levels/orc/04/orc_level_04.kvl", "sets/Orc/gate_orc/gate_orc.kvo", nullptr},
        {"brastel3", "levels/level1.kvl", "levels/whiteFlash.kvo", "a level has one whiteFlash, which the game finds"},
        {"brastel3", "levels/level1.kvl", "levels/background_mask.kvo", "a level has one background_mask"},
        {"brastel3", "levels/level1.kvl", "game/playerCursor.kvo", "saved levels leave it out"},
        {"brastel", "levels/level03_1.kvl", "game/catapult.kvo",
         "the game gives each catapult a trigger of its own as the level starts (the level's group triggers, one by "
         "one in their order), and this level has 1 for its 1. Insert a trigger (objects/game/trigger.kvo) first."},
        {"brastel", "levels/level03_1.kvl", "fonts/BASKVILL/c065.kvo", "saved levels leave it out"},
        {"brastel", "levels/level03_1.kvl", "game/trigger.kvo", nullptr},
        {"brastel", "levels/level03_1.kvl", "game/catapult.kvo", nullptr},
    };
    std::unique_ptr<cEditorEngine> engine;
    std::unique_ptr<cEditor> editor;
    std::string hosted;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + c.level + " " + c.object);
        if (hosted != std::string(c.game) + c.level) {
            editor.reset();
            engine.reset();
            engine = std::make_unique<cEditorEngine>(c.game);
            if (!engine->ready)
                GTEST_SKIP() << "no window and graphics device";
            editor.reset(startEditor(*engine, c.game, c.level));
            hosted = std::string(c.game) + c.level;
        }
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine->log.all();
        auto* level = dynamic_cast<cLevel*>(data->level);
        ASSERT_NE(level, nullptr);
        const uint32_t before = level->getNumInstances();
        engine->log.lines.clear();
        const std::string path = engine->folder / (std::string(c.game) + "/objects/" + c.object);
        platform::setFileDialogAnswer(path.c_str());
        // Each where nothing stands yet.
        const float x = 250.0f + 120.0f * float((&c - cases) % 6), y = 150.0f + 60.0f * float((&c - cases) % 3);
        data->mouseX = x;
        data->mouseY = y;
        engine->passes(1);
        uint32_t width = 0;
        const std::vector<uint32_t> shown = readTarget(data->renderTarget, width);
        data->keyInsert = 1.0f;
        engine->passes(2);
        platform::clearFileDialogAnswer();
        if (c.reason) {
            EXPECT_TRUE(engine->log.contains("<" + path + "> is not inserted: " + c.reason)) << engine->log.all();
            EXPECT_EQ(level->getNumInstances(), before);
        } else {
            EXPECT_TRUE(engine->log.contains("Insert object from file: ")) << engine->log.all();
            EXPECT_GT(level->getNumInstances(), before);
            // Drawn at once, where the mouse is.
            const std::vector<uint32_t> now = readTarget(data->renderTarget, width);
            int changed = 0;
            for (int dy = -10; dy <= 10; ++dy)
                for (int dx = -10; dx <= 10; ++dx) {
                    const size_t k = size_t(y + float(dy)) * width + size_t(x + float(dx));
                    changed += k < now.size() && k < shown.size() && now[k] != shown[k];
                }
            EXPECT_GT(changed, 20) << "drawn where it was inserted";
        }
        // Neither the insert nor a play test that follows finds anything missing.
        cEditor::unpauseGame();
        engine->passes(3);
        cEditor::pauseGame();
        EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
        EXPECT_FALSE(engine->log.contains("Object not found")) << engine->log.all();
    }
}

namespace {

// Where the object's centre shows in the game view, in pixels.
glm::vec2 pixelOfObject(cEditor* editor, IObject* object)
{
    float matrix[16];
    object->getTransform()->getMatrix(matrix);
    float screen[3] = {matrix[12], matrix[13], matrix[14]};
    editorData(editor)->renderTarget->project(screen);
    editor->getGameView()->toPixels(screen);
    return {screen[0], screen[1]};
}

void pressKey(cEditorEngine& engine, cEditor* editor, float tEditorScriptData::*key)
{
    editorData(editor)->*key = 1.0f;
    engine.passes(1);
    editorData(editor)->*key = 0.0f;
}

} // namespace

// Every object a level of each castle game places shows tinted in the frame after the click
// that selects it, and plain again once it is left; so does a copy Ctrl+D leaves selected.
TEST(EditorHostedGames, ASelectedObjectShowsTintedAtOnce)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        auto* level = dynamic_cast<cLevel*>(data->level);
        auto* selection = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
        uint32_t width = 0;
        auto frame = [&] {
            engine.passes(1);
            return readTarget(data->renderTarget, width);
        };
        // Pixels of the square around the point that differ between the pictures.
        auto changed = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, glm::vec2 at) {
            int n = 0;
            for (int dy = -12; dy <= 12; ++dy)
                for (int dx = -12; dx <= 12; ++dx) {
                    const size_t k = size_t(at.y + float(dy)) * width + size_t(at.x + float(dx));
                    n += k < a.size() && k < b.size() && a[k] != b[k];
                }
            return n;
        };
        IObject* last = nullptr;
        for (uint32_t i = 0; i < level->getNumInstances(); ++i) {
            IObject* object = level->getInstance(i);
            float placed[16];
            const std::string name = object->getObjectName();
            // The field's pictures are frozen, the player is the game's own.
            if (!level->getPlacedFrame(object, placed) || name.rfind("background", 0) == 0 ||
                name.rfind("whiteFlash", 0) == 0 || name.rfind("player", 0) == 0 || name.rfind("magicPowder", 0) == 0)
                continue;
            SCOPED_TRACE(name);
            const glm::vec2 at = pixelOfObject(editor.get(), object);
            const std::vector<uint32_t> plain = frame();
            clickAt(editor.get(), at.x, at.y);
            ASSERT_TRUE(selection->contains(object));
            EXPECT_GT(changed(plain, frame(), at), 20);
            clickAt(editor.get(), 2.0f, 2.0f);
            ASSERT_EQ(selection->getNumSelectedObjects(), 0);
            EXPECT_EQ(changed(plain, frame(), at), 0);
            last = object;
        }
        ASSERT_NE(last, nullptr);
        const glm::vec2 at = pixelOfObject(editor.get(), last);
        clickAt(editor.get(), at.x, at.y);
        data->mouseX = at.x + 60.0f;
        data->mouseY = at.y;
        const std::vector<uint32_t> before = frame();
        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlD);
        ASSERT_EQ(selection->getNumSelectedObjects(), 1);
        IObject* copy = selection->getSelectedObject(0);
        ASSERT_NE(copy, last);
        const std::vector<uint32_t> tinted = frame();
        selection->clear();
        EXPECT_GT(changed(frame(), tinted, pixelOfObject(editor.get(), copy)), 20) << copy->getObjectName();
    }
}

// Third castle game: two objects deleted, each selected by a click, come back with two Ctrl+Z
// (the click that selected what was deleted is undone with the delete); two Ctrl+Y delete them
// again. A Ctrl+Z with no change left takes back the first click.
TEST(EditorHostedGames, TwoDeletesWithAClickBeforeEachComeBackWithTwoUndos)
{
    cEditorEngine engine("brastel3");
    if (!engine.ready)
        GTEST_SKIP() << "no window and graphics device";
    std::unique_ptr<cEditor> editor(startEditor(engine, "brastel3", "levels/level1.kvl"));
    tEditorScriptData* data = editorData(editor.get());
    ASSERT_NE(data, nullptr) << engine.log.all();
    ILevel* level = data->level;
    auto* selection = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
    const char* names[] = {"tower3", "tower4"};
    int32_t ids[2];
    for (int i = 0; i < 2; ++i) {
        IObject* object = level->getObjectByName(names[i]);
        ASSERT_NE(object, nullptr) << names[i];
        ids[i] = object->getInstanceId();
        const glm::vec2 at = pixelOfObject(editor.get(), object);
        clickAt(editor.get(), at.x, at.y);
        ASSERT_EQ(selection->getNumSelectedObjects(), 1) << names[i];
        ASSERT_EQ(selection->getSelectedObject(0), object) << names[i];
        pressKey(engine, editor.get(), &tEditorScriptData::keyDelete);
        ASSERT_EQ(level->getObjectByName(names[i]), nullptr) << names[i];
    }
    auto present = [&] {
        std::string text;
        for (int i = 0; i < 2; ++i) {
            IObject* object = level->getObjectByInstanceId(ids[i]);
            text += object && std::strncmp(object->getObjectName(), names[i], std::strlen(names[i])) == 0 ? "1" : "0";
        }
        return text;
    };
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlZ);
    EXPECT_EQ(present(), "01");
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlZ);
    EXPECT_EQ(present(), "11");
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlY);
    EXPECT_EQ(present(), "01");
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlY);
    EXPECT_EQ(present(), "00");
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlY);
    EXPECT_EQ(present(), "00");
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlZ);
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlZ);
    EXPECT_EQ(present(), "11");
    // The first delete's undo selects what it gave back; the click before it is undone last.
    ASSERT_EQ(selection->getNumSelectedObjects(), 1);
    pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlZ);
    EXPECT_EQ(present(), "11");
    EXPECT_EQ(selection->getNumSelectedObjects(), 0);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// Ctrl+N's change of the level (its picture material and, in the second castle game, its own
// ground object) is undone by one Ctrl+Z: saved then, the level is the one saved before Ctrl+N,
// byte for byte; Ctrl+Y makes the change again, with the new ground under the old one's id.
TEST(EditorHostedGames, ANewLevelPictureIsUndoneAndRedoneLikeAnyChange)
{
    for (const tHostedLevel& hosted : kHostedLevels) {
        SCOPED_TRACE(hosted.game);
        cEditorEngine engine(hosted.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        engine.write("textures/levels/newpic.tga", twoColourPicture(hosted));
        std::unique_ptr<cEditor> editor(startEditor(engine, hosted.game, hosted.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        IObject* ground = data->level->getObjectByName("background");
        ASSERT_NE(ground, nullptr);
        const int32_t groundId = ground->getInstanceId();
        const std::string groundName = ground->getObjectName();
        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlS);
        const std::string before = engine.read(hosted.level);
        ASSERT_FALSE(editor->hasUnsavedChanges());

        platform::setFileDialogAnswer((engine.folder / (std::string(hosted.game) + "/textures/levels/newpic.tga")).c_str());
        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlN);
        platform::clearFileDialogAnswer();
        ASSERT_TRUE(engine.log.contains("The level's background material is now /levels/newpic.")) << engine.log.all();
        EXPECT_TRUE(editor->hasUnsavedChanges());
        const bool groundSwapped = std::string(hosted.game) == "brastel2";
        EXPECT_EQ(data->level->getObjectByName("background")->getObjectName() != groundName, groundSwapped);

        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlZ);
        EXPECT_FALSE(editor->hasUnsavedChanges());
        ground = data->level->getObjectByName("background");
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->getInstanceId(), groundId);
        EXPECT_EQ(ground->getObjectName(), groundName);
        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlS);
        EXPECT_EQ(engine.read(hosted.level), before);

        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlY);
        ground = data->level->getObjectByName("background");
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->getInstanceId(), groundId);
        pressKey(engine, editor.get(), &tEditorScriptData::keyCtrlS);
        const std::string after = engine.read(hosted.level);
        EXPECT_NE(after.find("<property key=\"backgroundMaterial\" value=\"/levels/newpic\""), std::string::npos) << after;
        EXPECT_EQ(after.find("<objectref set=\"/levels/newpic\" filename=\"background") != std::string::npos,
                  groundSwapped)
            << after;
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    }
}

// A sprite object inserted where the level has none like it: its script reads the size of its
// picture, which nothing has read yet (the level's resources were read as it started), and its
// frames come out of that size.
TEST(EditorHostedGames, AnInsertedSpriteKnowsItsPicturesSize)
{
    const struct {
        const char* game;
        const char* level;
        const char* object;
    } cases[] = {
        {"brastel", "levels/level03_1.kvl", "game/dragon_bone.kvo"},
        {"brastel", "levels/level03_1.kvl", "game/letsarb.kvo"},
        {"brastel3", "levels/level0.kvl", "game/dragon.kvo"},
        {"brastel3", "levels/level0.kvl", "game/giant.kvo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + c.object);
        cEditorEngine engine(c.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        std::unique_ptr<cEditor> editor(startEditor(engine, c.game, c.level));
        tEditorScriptData* data = editorData(editor.get());
        ASSERT_NE(data, nullptr) << engine.log.all();
        platform::setFileDialogAnswer((engine.folder / (std::string(c.game) + "/objects/" + c.object)).c_str());
        data->keyInsert = 1.0f;
        engine.passes(1);
        ASSERT_TRUE(engine.log.contains("Insert object from file: ")) << engine.log.all();
        cEditor::unpauseGame();
        engine.passes(2);
        cEditor::pauseGame();
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    }
}

// A designer's copy of a level under a name with a blank, given as the README says, opens in each
// castle game; the log says in plain words what the name means to the game, and no developer
// line.
TEST(EditorHostedGames, ALevelCopiedUnderANameWithABlankOpensWithPlainWords)
{
    const struct {
        const char* game;
        const char* copy;
        const char* told;
    } cases[] = {
        {"brastel", "levels/my level.kvl", "is not named levelTT_C.kvl after a castle of the campaign"},
        {"brastel2", "levels/green/02/my level.kvl", "is no castle of the campaign"},
        {"brastel3", "levels/my level.kvl", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        const tHostedLevel* hosted = nullptr;
        for (const tHostedLevel& each : kHostedLevels)
            if (std::string(each.game) == c.game)
                hosted = &each;
        ASSERT_NE(hosted, nullptr);
        cEditorEngine engine(c.game);
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        engine.write(c.copy, engine.read(hosted->level));
        const std::string game = std::string("-game=") + c.game, level = std::string("-level=") + c.copy;
        const char* argv[] = {"kovrane", game.c_str(), level.c_str()};
        cEditor editor;
        editor.init(joinCommandLine(3, argv).c_str(), engine.perspective, engine.view);
        engine.passes(2);
        ASSERT_NE(editor.getEditorScriptComponent(), nullptr) << engine.log.all();
        EXPECT_STREQ(cEditorScript::dataOf(editor.getEditorScriptComponent()->getEnvironment())->levelFileName, c.copy);
        if (c.told) {
            EXPECT_TRUE(engine.log.contains(std::string("Level <") + c.copy + "> " + c.told)) << engine.log.all();
        }
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    }
}
