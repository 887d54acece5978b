#include "engine/application/editor/cEditor.h"

#include "engine/application/editor/cEditorScript.h"
#include "engine/application/editor/cLevelPicture.h"
#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cAction.h"
#include "engine/base/cActionQueue.h"
#include "engine/base/cLevel.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cShaderManager.h"
#include "engine/game/IGame.h"
#include "engine/game/IGameDescriptor.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel3/cBrastel3.h"
#include "engine/game/common/castleSetUp.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cKernelTimerNode.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32FileDialog.h"
#include "engine/kernel/cXmlProcessor.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/startup.h"
#include "engine/render/IRender.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"
#include "platform/dialog/platformDialog.h"
#include "platform/files/platformFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <strings.h>

cEditor* cEditor::instance = nullptr;

namespace {

constexpr uint16_t KEY_F1 = 59;
constexpr uint16_t KEY_F2 = 60;
constexpr uint16_t KEY_O = 24;

struct tHostedGame {
    const char* name;
    const char* dataFolder;
    // The shader the game draws a level's picture with: the first and third games fog what is
    // still to capture by the picture's alpha.
    const char* pictureShader;
    // How the game lays a level's picture over its field (the field's size is the game's view).
    cLevelPicture::tLayout picture;
};
// The second castle game loads a level the cannonballs, explosions, ruins and flags of its own
// land only, by the level's territory: another land's tower or gate would miss them.
const cEditor::tObjectSet kLandSets[] = {
    {"/sets/Green/", "/sets/Green/cannonball/cannonball", "the green land"},
    {"/sets/Orc/", "/sets/Orc/cannonball_orc/cannonball", "the orc land"},
    {"/sets/Dark/", "/sets/Dark/cannonball_dark/cannonball", "the dark land"},
};

// The first castle game gives the i-th catapult the i-th object of the group "triggers" as the
// level starts: a catapult goes off when its trigger is captured.
const cEditor::tPairing kCatapultTriggers[] = {
    {"/game/catapult", "triggers", "triggerObj", "/game/trigger", "catapult", "trigger"},
};

const tHostedGame kHostedGames[] = {
    {"brastel", "../Brastel", "background",
     {"the first castle game", 1024, 1024, 1024, 768, false, true, false, false}},
    {"brastel2", "../Brastel2", "simple", {"the second castle game", 2048, 1024, 1280, 800, true, false, true, true}},
    {"brastel3", "../Brastel3", "background",
     {"the third castle game", 2048, 1024, 1280, 800, false, true, false, false}}};

// Where the hosted game's view lies in the editor's window: its own aspect kept (the first
// game's 4:3 would be drawn stretched over 1280 x 800), as large as fits, centred.
tLetterbox hostedGameView(int index)
{
    std::unique_ptr<IGameDescriptor> descriptor;
    switch (index) {
    case 0: descriptor = std::make_unique<cBrastelGameDescriptor>(); break;
    case 1: descriptor = std::make_unique<cBrastel2GameDescriptor>(); break;
    case 2: descriptor = std::make_unique<cBrastel3GameDescriptor>(); break;
    default: break;
    }
    return computeLetterbox(cEditor::GAME_VIEW_WIDTH, cEditor::GAME_VIEW_HEIGHT,
                            descriptor ? descriptor->getWidth() : cEditor::GAME_VIEW_WIDTH,
                            descriptor ? descriptor->getHeight() : cEditor::GAME_VIEW_HEIGHT);
}

IGame* createHostedGame(int index)
{
    switch (index) {
    case 0: return new cBrastel;
    case 1: return new cBrastel2;
    case 2: return new cBrastel3;
    default: return nullptr;
    }
}

cDependencyGraph* dependencyGraph()
{
    return kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
}

tEditorScriptData* editorDataOf(IScriptComponent* component)
{
    return component ? cEditorScript::dataOf(component->getEnvironment()) : nullptr;
}

ILevel* levelOf(IGame* game)
{
    return game ? dynamic_cast<ILevel*>(game->getLevel()) : nullptr;
}

uint64_t serialOf(ILevel* level)
{
    auto* made = dynamic_cast<cLevel*>(level);
    return made ? made->getSerial() : 0;
}

// The serial of the newest action still done that changes the level (0 for none).
uint64_t levelChangeMark()
{
    auto* queue = kernelSingleton<cActionQueue>(ClassID::ACTION_QUEUE);
    for (int32_t i = queue ? queue->getTop() : -1; i >= 0; --i) {
        auto* action = dynamic_cast<cAction*>(queue->getAction(i));
        if (!action || cAction::changesTheLevel(action->getType()))
            return queue->getSerial(i);
    }
    return 0;
}

// The hosted game's HUD script, where the game keeps its HUD in a script of its own (the first
// and second castle games).
IScriptComponent* hudScriptOf(IGame* game)
{
    if (auto* first = dynamic_cast<cBrastel*>(game))
        return first->getHudScriptComponent();
    if (auto* second = dynamic_cast<cBrastel2*>(game))
        return second->getHudScriptComponent();
    return nullptr;
}

void callEditorScript(IScriptComponent* component, const char* function)
{
    if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->callFunction(component, function, "");
}

} // namespace

cEditor::cEditor()
{
    if (instance) {
        LOG_ERR(APPLICATION, "Multiple editor instances.");
        return;
    }
    instance = this;
}

cEditor::~cEditor()
{
    if (instance == this) {
        gWindowHooks.mayClose = previousMayClose;
        // Ended by a quit the program was sent (a termination signal), which asks nothing.
        if (!closeAnswered && hasUnsavedChanges())
            if (const tEditorScriptData* data = editorDataOf(editorScriptComponent))
                LOG_WRN(APPLICATION, "The editor ends with changes to <%s> that are not saved.", data->levelFileName);
    }
    cDependencyGraph* graph = dependencyGraph();
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (graph && kernelTimerNode && input)
        graph->removeLink(kernelTimerNode, input);
    if (editorScriptComponent)
        killEditorScript();
    if (input) {
        input->unregisterHotkey(GAME_SCOPE, KEY_F1, 0);
        input->unregisterHotkey(GAME_SCOPE, KEY_F2, 0);
        input->unregisterHotkey(EDITOR_SCOPE, KEY_F1, 0);
        input->unregisterHotkey(EDITOR_SCOPE, KEY_F2, 0);
        input->unregisterHotkey(EDITOR_SCOPE, KEY_O, IInput::MODIFIER_CTRL);
        input->releaseMouse();
    }
    destroyCastleCursor(cursor, perspective);
    delete game;
    game = nullptr;
    if (gameView) {
        auto* windowPerspective = dynamic_cast<cPerspective*>(perspective);
        // The perspective made the view's target and releases only the targets of views it
        // still holds.
        if (IRenderTarget* target = gameView->getRenderTarget()) {
            if (graph) {
                if (windowPerspective)
                    graph->removeLink(target, windowPerspective);
                target->remove(graph);
            }
            gameView->setRenderTarget(nullptr);
            if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER)) {
                renderer->unBindRenderTarget(target);
                renderer->releaseRenderTarget(target);
            }
        }
        if (windowPerspective)
            windowPerspective->setView(1, nullptr);
        delete dynamic_cast<IBase*>(gameView);
        gameView = nullptr;
    }
    if (lineMaterial)
        if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER))
            materials->releaseMaterial(lineMaterial);
    lineMaterial = nullptr;
    removeTimerNodes();
    if (instance == this)
        instance = nullptr;
}

const char* cEditor::getPictureShader() const
{
    return hostedGame >= 0 ? kHostedGames[hostedGame].pictureShader : "simple";
}

const cLevelPicture::tLayout* cEditor::getPictureLayout() const
{
    return hostedGame >= 0 ? &kHostedGames[hostedGame].picture : nullptr;
}

std::vector<cEditor::tObjectSet> cEditor::getObjectSets() const
{
    if (hostedGame == 1)
        return std::vector<tObjectSet>(std::begin(kLandSets), std::end(kLandSets));
    return {};
}

std::vector<cEditor::tPairing> cEditor::getPairings() const
{
    if (hostedGame == 0)
        return std::vector<tPairing>(std::begin(kCatapultTriggers), std::end(kCatapultTriggers));
    return {};
}

bool cEditor::isEditing() const
{
    const tEditorScriptData* data = editorDataOf(editorScriptComponent);
    return data && data->editorIsActive;
}

bool cEditor::findHostedGame(const char* value, const char** dataFolder, int* gameIndex)
{
    for (int i = 0; i < 3; ++i)
        if (value && strcasecmp(value, kHostedGames[i].name) == 0) {
            if (dataFolder)
                *dataFolder = kHostedGames[i].dataFolder;
            if (gameIndex)
                *gameIndex = i;
            return true;
        }
    return false;
}

std::string cEditor::levelArgument(const char* commandLine)
{
    const char* start = commandLine ? std::strstr(commandLine, "-level=") : nullptr;
    if (!start)
        return std::string();
    // The program's command line quotes an argument that holds blanks as a whole
    // ("-level=levels/my level.kvl" in quotes): its value runs to the closing quote as well.
    const bool argumentQuoted = start > commandLine && start[-1] == '"';
    start += 7;
    std::string value;
    if (*start == '"') {
        // A quoted value runs to its closing quote and may hold blanks; a lone quote is kept.
        const char* closing = std::strchr(start + 1, '"');
        value = closing ? std::string(start + 1, closing) : std::string(start, start + std::strcspn(start, " \t"));
    } else if (const char* closing = argumentQuoted ? std::strchr(start, '"') : nullptr) {
        value.assign(start, closing);
    } else {
        value.assign(start, std::strcspn(start, " \t"));
    }
    if (value.size() > LEVEL_NAME_SIZE - 1)
        value.resize(LEVEL_NAME_SIZE - 1);
    return value;
}

void cEditor::installTimerNodes()
{
    cDependencyGraph* graph = dependencyGraph();
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    IBase*& timerSlot = gKernel->instance(ClassID::TIMER);
    auto* oldRoot = dynamic_cast<IDependencyNode*>(timerSlot);
    if (graph && oldRoot) {
        if (auto* windowPerspective = dynamic_cast<IDependencyNode*>(perspective))
            graph->removeLink(oldRoot, windowPerspective);
        if (input)
            graph->removeLink(oldRoot, input);
    }
    // The game's per-frame work hangs below TIMER, which now stops while editing; the editor's
    // own nodes hang below the kernel timer node, which always runs.
    gameTimerNode = new cPausableKernelTimerNode;
    kernelTimerNode = new cKernelTimerNode;
    engineTimer = timerSlot;
    engineTimerFactory = gKernel->factory(ClassID::TIMER);
    gKernel->factory(ClassID::TIMER) = kernelFactory<cPausableKernelTimerNode>;
    timerSlot = gameTimerNode;
    gKernel->factory(ClassID::KERNEL_TIMER_NODE) = kernelFactory<cKernelTimerNode>;
    gKernel->instance(ClassID::KERNEL_TIMER_NODE) = kernelTimerNode;
    // The old root stays alive (whoever set the engine up may still hold it) and goes back into
    // its slot when the editor goes, so that the module that made it deletes it.
    if (!graph)
        return;
    graph->setRootNode(kernelTimerNode);
    if (auto* windowPerspective = dynamic_cast<IDependencyNode*>(perspective))
        graph->queueLink(kernelTimerNode, windowPerspective, 1, 0);
    if (input)
        graph->queueLink(kernelTimerNode, input, 1, 0);
    graph->queueLink(kernelTimerNode, gameTimerNode, 1, 0);
}

void cEditor::removeTimerNodes()
{
    if (!gKernel || !kernelTimerNode)
        return;
    if (cDependencyGraph* graph = dependencyGraph()) {
        graph->removeLink(kernelTimerNode, gameTimerNode);
        if (auto* windowPerspective = dynamic_cast<IDependencyNode*>(perspective))
            graph->removeLink(kernelTimerNode, windowPerspective);
        graph->setRootNode(nullptr);
    }
    gKernel->uninstall(ClassID::KERNEL_TIMER_NODE);
    gKernel->uninstall(ClassID::TIMER);
    gKernel->factory(ClassID::TIMER) = engineTimerFactory;
    gKernel->instance(ClassID::TIMER) = engineTimer;
    kernelTimerNode = nullptr;
    gameTimerNode = nullptr;
    engineTimer = nullptr;
    engineTimerFactory = nullptr;
}

void cEditor::quitScheduler()
{
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->quit();
}

void cEditor::quitWithFailure()
{
    // A quit through the scheduler, as the editor's other ends: the program then exits with 1.
    setProgramExitCode(1);
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, quitScheduler, false);
}

void cEditor::init(const char* commandLine, IPerspective* newPerspective, IWindowComponent* view)
{
    perspective = newPerspective;
    toolView = view;
    const char* text = commandLine ? commandLine : "";

    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->addGlobalShaderDefine("KOVRANE_EDITOR");
    if (gLog)
        gLog->setFieldMask(ILog::FIELD_TEXT);

    installTimerNodes();
    cursor = createCastleCursor("cursor", perspective);
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER)) {
        lineMaterial = materials->getMaterial("editorLine", cMaterialManager::VARIANT_ORDINARY);
        if (lineMaterial)
            lineMaterial->preload();
    }
    if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->registerScriptResource(new cEditorScriptResource, "editorScript");
    if (auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER)) {
        structs->registerStruct(new cEditorScriptNativeStruct, "cEditorScriptNativeStruct");
        structs->registerStruct(new cEditorRightPanelScriptNativeStruct, "cEditorRightPanelScriptNativeStruct");
    }

    char gameName[LEVEL_NAME_SIZE + 1] = "brastel2";
    if (const char* switchText = std::strstr(text, "-game="))
        std::sscanf(switchText, "-game=%256s", gameName);
    const char* dataFolder = nullptr;
    int gameIndex = -1;
    if (!findHostedGame(gameName, &dataFolder, &gameIndex)) {
        LOG_ERR(APPLICATION, "Not supported game <%s>", gameName);
        std::string names;
        for (const tHostedGame& hosted : kHostedGames)
            names += std::string(names.empty() ? "" : ", ") + hosted.name;
        LOG_MSG(APPLICATION, "The editor hosts the games (-game=): %s", names.c_str());
        quitWithFailure();
        return;
    }
    if (auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER))
        files->setRootDirectory(dataFolder);
    hostedGame = gameIndex;
    game = createHostedGame(gameIndex);
    KV_ASSERT(APPLICATION, game != NULL);

    gameView = dynamic_cast<IWindowComponent*>(gKernel->get(ClassID::VIEW3D));
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective)) {
        windowPerspective->setView(1, gameView);
        placeGameView();
        if (cDependencyGraph* graph = dependencyGraph())
            windowPerspective->insert(graph, 1);
    }

    std::string levelName = levelArgument(text);
    if (!levelName.empty())
        loadLevel(levelName.c_str());
    while (!levelOf(game)) {
        char chosen[LEVEL_NAME_SIZE];
        getLevelFileName(chosen);
        if (!chosen[0]) {
            LOG_ERR(APPLICATION, "No level to edit: the editor ends.");
            quitWithFailure();
            return;
        }
        levelName = chosen;
        loadLevel(chosen);
    }

    initEditorScript(levelName.c_str());
    registerHotkeys();
    savedSelection.clear();
    previousMayClose = gWindowHooks.mayClose;
    gWindowHooks.mayClose = mayCloseWindow;
    pauseGame();
}

bool cEditor::hasUnsavedChanges() const
{
    return editorScriptComponent && levelChangeMark() != savedChangeMark;
}

void cEditor::noteLevelSaved()
{
    savedChangeMark = levelChangeMark();
    closeWithoutAsking = false;
}

bool cEditor::mayCloseWindow()
{
    cEditor* editor = instance;
    if (!editor || !editor->hasUnsavedChanges())
        return true;
    tEditorScriptData* data = editorDataOf(editor->editorScriptComponent);
    auto* script = editor->editorScriptComponent ? dynamic_cast<cEditorScript*>(editor->editorScriptComponent->getScript())
                                                 : nullptr;
    if (!data || !script)
        return true;
    const std::string question =
        std::string("The level ") + data->levelFileName + " has changes that are not saved.\nSave them before the editor closes?";
    unsigned error = 0;
    const bool save = platform::askYesNo(cEditorScript::WINDOW_TITLE, question.c_str(), &error, true);
    if (error) {
        if (editor->closeWithoutAsking) {
            LOG_WRN(APPLICATION, "The editor closes without saving the changes to <%s>.", data->levelFileName);
            editor->closeAnswered = true;
            return true;
        }
        editor->closeWithoutAsking = true;
        LOG_WRN(APPLICATION,
                "<%s> has changes that are not saved, and no dialog (zenity or kdialog) could ask whether to save "
                "them: the editor stays open. Save them with Ctrl+S, or close again to leave them unsaved.",
                data->levelFileName);
        return false;
    }
    if (!save) {
        LOG_MSG(APPLICATION, "The editor closes without saving the changes to <%s>.", data->levelFileName);
        editor->closeAnswered = true;
        return true;
    }
    script->saveLevel(data);
    if (!editor->hasUnsavedChanges())
        return true;
    LOG_WRN(APPLICATION,
            "The changes to <%s> are not saved: the editor stays open (save them elsewhere with Ctrl+Shift+S, or close "
            "and answer no to leave them).",
            data->levelFileName);
    return false;
}

void cEditor::placeGameView()
{
    auto* windowPerspective = dynamic_cast<cPerspective*>(perspective);
    if (!windowPerspective)
        return;
    const tLetterbox box = hostedGameView(hostedGame);
    windowPerspective->setViewSize(uint8_t(1), box.width, box.height);
    windowPerspective->setViewPosition(uint8_t(1), static_cast<int16_t>(box.x), static_cast<int16_t>(box.y));
}

void cEditor::registerHotkeys()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input)
        return;
    input->registerHotkey(GAME_SCOPE, pauseGame, KEY_F1, 0, IInput::EVENT_PRESS, nullptr);
    input->registerHotkey(GAME_SCOPE, resetGame, KEY_F2, 0, IInput::EVENT_PRESS, nullptr);
    input->registerHotkey(EDITOR_SCOPE, unpauseGame, KEY_F1, 0, IInput::EVENT_PRESS, nullptr);
    input->registerHotkey(EDITOR_SCOPE, resetGame, KEY_F2, 0, IInput::EVENT_PRESS, nullptr);
    input->registerHotkey(EDITOR_SCOPE, requestOpenLevel, KEY_O, IInput::MODIFIER_CTRL, IInput::EVENT_PRESS, nullptr);
    input->setActiveScope(GAME_SCOPE);
}

std::string cEditor::dataFolderOnDisk(const char* inside)
{
    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    const char* root = files ? files->getRootDirectory() : "";
    std::string folder = root && root[0] ? root : ".";
    if (inside && inside[0])
        folder += std::string("/") + inside;
    std::error_code error;
    return std::filesystem::absolute(platform::mapPath(folder.c_str()), error).lexically_normal().string();
}

bool cEditor::isWholeLevelFile(const char* levelFileName)
{
    // A level missing from the data folder is told with the folder searched: the editor started
    // in another game's folder, or with a name relative to somewhere else, finds none.
    // A level outside the data folder goes by its whole path, which file times would look for
    // inside the data folder.
    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    const bool wholePath = levelFileName && (levelFileName[0] == '/' || std::strstr(levelFileName, ":/") ||
                                             std::strstr(levelFileName, ":\\"));
    if (wholePath && !platform::fileExists(levelFileName)) {
        LOG_ERR(APPLICATION, "No level <%s>: not opened for editing.", levelFileName);
        return false;
    }
    if (!wholePath && files && levelFileName && files->getFileTime(levelFileName) == -1) {
        LOG_ERR(APPLICATION, "No level <%s> in the data folder <%s>: not opened for editing.", levelFileName,
                dataFolderOnDisk().c_str());
        return false;
    }
    cXmlProcessor document;
    document.parseFromFile(levelFileName);
    IXmlProcessor::IXmlNode* root = document.getRootNode();
    if (root && root->getName() && std::strcmp(root->getName(), "level") == 0 && document.getElementsLeftOpen() == 0)
        return true;
    LOG_ERR(APPLICATION, "The level <%s> does not read whole (missing, cut short or damaged): not opened for editing.",
            levelFileName ? levelFileName : "");
    return false;
}

bool cEditor::loadLevel(const char* levelFileName)
{
    if (!game)
        return false;
    // The game plays what it can read of a file cut short; edited and saved, the rest would be
    // lost. The game keeps the level it has.
    if (!isWholeLevelFile(levelFileName))
        return false;
    game->kill();
    char command[LEVEL_NAME_SIZE + 16];
    // A name with blanks goes in quotes: the game reads the switch's value to the next blank.
    const char* name = levelFileName ? levelFileName : "";
    if (std::strpbrk(name, " \t"))
        std::snprintf(command, sizeof(command), "-loadLevel \"%s\"", name);
    else
        std::snprintf(command, sizeof(command), "-loadLevel %s", name);
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    auto* windowPerspective = dynamic_cast<cPerspective*>(perspective);
    const bool fullScreenBefore = global && global->isFullScreen();
    const tPerspectiveWindowData windowBefore =
        windowPerspective ? *windowPerspective->getWindowData() : tPerspectiveWindowData();
    game->init(command, perspective, gameView);
    // A hosted game goes full screen when its players' profile asks for it; the editor keeps
    // its own window, with the game's view at its place.
    if (global && windowPerspective && !fullScreenBefore && global->isFullScreen()) {
        game->goWindowed(windowBefore.width, windowBefore.height);
        windowPerspective->setWindowPosition(windowBefore.x, windowBefore.y);
        placeGameView();
    }
    return true;
}

void cEditor::getLevelFileName(char* buffer)
{
    buffer[0] = '\0';
    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    char initialFolder[300];
    std::snprintf(initialFolder, sizeof(initialFolder), "%s/levels", files ? files->getRootDirectory() : "");
    static const char filter[] = "Kovrane Level (*.kvl)\0*.kvl\0";
    auto* dialog = new cWin32FileDialog;
    const char* path = dialog->getFileName(filter, 1, initialFolder, "Open Kovrane Level", cWin32FileDialog::MODE_OPEN);
    if (path) {
        LOG_DBG(APPLICATION, 0, "File to open: %s", path);
        // The chosen file itself, as a save names it.
        cEditorScript::levelNameOfFile(path, buffer, LEVEL_NAME_SIZE);
    }
    delete dialog;
}

void cEditor::initEditorScript(const char* levelFileName)
{
    tEditorScriptData* data = nullptr;
    if (editorScriptComponent) {
        data = editorDataOf(editorScriptComponent);
    } else {
        auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
        editorScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
        if (editorScriptComponent && system) {
            editorScriptComponent->setResource(system->findScriptResource("editorScript"));
            if (cDependencyGraph* graph = dependencyGraph()) {
                editorScriptComponent->insert(graph, 1);
                graph->queueLink(kernelTimerNode, editorScriptComponent, 1, 0);
            }
            if (gameView)
                gameView->setScriptComponent(editorScriptComponent);
            data = editorDataOf(editorScriptComponent);
            if (data) {
                data->cursor = cursor;
                data->view = gameView;
            }
        }
    }
    if (!KV_ASSERT_AS(APPLICATION, data != NULL, "editorData != NULL"))
        return;
    data->renderTarget = game ? dynamic_cast<IRenderTarget*>(game->getRenderTarget()) : nullptr;
    data->level = levelOf(game);
    editedLevelSerial = serialOf(data->level);
    std::snprintf(data->levelFileName, sizeof(data->levelFileName), "%s", levelFileName ? levelFileName : "");
    savedChangeMark = levelChangeMark();
    closeWithoutAsking = false;
    if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->initScriptComponent(editorScriptComponent);
}

void cEditor::killEditorScript()
{
    if (!KV_ASSERT(APPLICATION, editorScriptComponent != NULL))
        return;
    if (cDependencyGraph* graph = dependencyGraph()) {
        graph->removeLink(kernelTimerNode, editorScriptComponent);
        editorScriptComponent->remove(graph);
    }
    if (gameView && gameView->getScriptComponent() == editorScriptComponent)
        gameView->setScriptComponent(nullptr);
    releaseObject(editorScriptComponent);
    editorScriptComponent = nullptr;
}

void cEditor::pauseGame(void*)
{
    cEditor* editor = instance;
    if (!editor || !editor->editorScriptComponent)
        return;
    // The game runs its own flow in a play test: a game over or a finished castle ends the
    // level, and the game may load another, possibly where the last one lay. What the editor
    // held of it went with it.
    // A game over or a won castle waiting on its dialog has ended the play as well.
    if (tEditorScriptData* data = editorDataOf(editor->editorScriptComponent);
        data && (data->level != levelOf(editor->game) || serialOf(levelOf(editor->game)) != editor->editedLevelSerial ||
                 (editor->game && editor->game->isPlayOver()))) {
        // Copied whole: opening the level again writes levelFileName anew.
        const std::string name = data->levelFileName;
        LOG_WRN(APPLICATION, "The game left the level during the play test: <%s> is opened again.", name.c_str());
        // A game started again made a render target of its own: the graph lines went with the
        // one they were drawn in.
        if (data->renderTarget != (editor->game ? dynamic_cast<IRenderTarget*>(editor->game->getRenderTarget()) : nullptr))
            data->renderTarget = nullptr;
        editor->reopenLevel(name.c_str());
    }
    resetGame();
    // The HUD shows what its script wrote in the play test's last frame, and its script stops
    // with the game: one step writes the level's numbers as it starts (its time, the score).
    if (IScriptComponent* hud = hudScriptOf(editor->game))
        if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
            system->execute(hud);
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT)) {
        input->releaseMouse();
        input->setActiveScope(EDITOR_SCOPE);
    }
    if (editor->gameTimerNode)
        editor->gameTimerNode->stop();
    if (editor->cursor)
        editor->cursor->setVisible(1);
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(editor->perspective))
        windowPerspective->setCursor(editor->cursor);
    tEditorScriptData* data = editorDataOf(editor->editorScriptComponent);
    if (data) {
        data->editorIsActive = 1;
        auto* gameCursor = editor->game ? dynamic_cast<ICursor*>(editor->game->getCursor()) : nullptr;
        if (const float* matrix = gameCursor ? gameCursor->getMatrix() : nullptr) {
            data->mouseX = data->prevMouseX = matrix[12];
            data->mouseY = data->prevMouseY = matrix[13];
        }
    }
    ILevel* level = levelOf(editor->game);
    if (auto* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST))
        for (int32_t id : editor->savedSelection)
            if (IObject* object = level ? level->getObjectByInstanceId(id) : nullptr)
                selection->addObject(object);
    callEditorScript(editor->editorScriptComponent, "showGraphs");
    // The objects the game turns itself show otherwise than their saved turn: said here.
    cEditorScript::tellTurnsTheGameMakes(editorDataOf(editor->editorScriptComponent), nullptr);
    LOG_DBG(APPLICATION, 0, "Stop");
}

void cEditor::unpauseGame(void*)
{
    cEditor* editor = instance;
    if (!editor || !editor->editorScriptComponent)
        return;
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveScope(GAME_SCOPE);
    if (editor->gameTimerNode)
        editor->gameTimerNode->start();
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(editor->perspective))
        windowPerspective->setCursor(editor->game ? dynamic_cast<ICursor*>(editor->game->getCursor()) : nullptr);
    if (tEditorScriptData* data = editorDataOf(editor->editorScriptComponent))
        data->editorIsActive = 0;
    editor->savedSelection.clear();
    if (auto* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST)) {
        for (uint16_t i = 0; i < selection->getNumSelectedObjects(); ++i)
            editor->savedSelection.push_back(selection->getSelectedObject(i)->getInstanceId());
        selection->clear();
    }
    callEditorScript(editor->editorScriptComponent, "hideGraphs");
    resetGame();
    LOG_DBG(APPLICATION, 0, "Start");
}

void cEditor::resetGame(void*)
{
    if (!KV_ASSERT(APPLICATION, instance != NULL))
        return;
    if (ILevel* level = levelOf(instance->game))
        level->resetObjects();
}

void cEditor::openLevelEvent()
{
    if (instance)
        instance->openLevel();
}

void cEditor::requestOpenLevel(void*)
{
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, openLevelEvent, false);
}

void cEditor::openLevel()
{
    char name[LEVEL_NAME_SIZE];
    getLevelFileName(name);
    // A level that does not read whole is not opened: the one being edited stays.
    if (!name[0] || !isWholeLevelFile(name))
        return;
    reopenLevel(name);
    pauseGame();
}

void cEditor::reopenLevel(const char* levelFileName)
{
    savedSelection.clear();
    if (auto* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST))
        selection->clear();
    if (auto* queue = kernelSingleton<cActionQueue>(ClassID::ACTION_QUEUE))
        queue->clear();
    if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->killScriptComponent(editorScriptComponent);
    loadLevel(levelFileName);
    initEditorScript(levelFileName);
}

IApplication* createEditorApplication()
{
    return new cEditor;
}
