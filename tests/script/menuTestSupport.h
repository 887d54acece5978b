#pragma once

// What the menu, font and text tests share: the engine's modules without a window, a frame
// clock and a sound system the test drives, the menu fixture under fixtures/menu copied into a
// folder of its own, a menu camera and view, and scripts that write what the menu asks of them
// into one journal.

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IText.h"
#include "engine/base/cFontManager.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cText.h"
#include "engine/base/menu/cMenu.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/IRender.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptSystem.h"
#include "engine/window/cView3D.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cNullSound.h"
#include "support/cTempFolder.h"
#include "support/cTestKernelTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace menutest {

// The record of the recording scripts: what the menu fills for item and page scripts, and
// parameters of every kind a label can print.
struct tRecordingRecord {
    IXmlProcessor::IXmlNode* node;
    int32_t nLabel;
    IXmlProcessor::IXmlNode** labelNodes;
    IText** labelTexts;
    ILevel* level;
    IObject* object;
    IText* text;
    int32_t score;
    float speed;
    uint32_t lives;
    char tag[4];
};

class cRecordingNativeStruct : public NativeStruct {
public:
    cRecordingNativeStruct() : NativeStruct("cRecordingNativeStruct", sizeof(tRecordingRecord))
    {
        NATIVE_STRUCT_MEMBER(tRecordingRecord, node, "IXmlProcessor::IXmlNode *");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, nLabel, "int32");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, labelNodes, "IXmlProcessor::IXmlNode **");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, labelTexts, "IText **");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, level, "ILevel*");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, object, "IObject *");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, text, "IText *");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, score, "int32");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, speed, "float");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, lives, "uint32");
        NATIVE_STRUCT_MEMBER(tRecordingRecord, tag, "char[4]");
        addTailPadding();
    }
};

// One script for pages and items (and the menu): each call goes to the journal as
// "<id>: <name>(<parameters>)", the id being the "id" of the element the menu gave it ("menu"
// without one). Answers come from a table keyed "<id>: <name>"; without an entry "record" and
// "onMouseEnter" answer 1 and everything else 0.
class cRecordingMenuScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override
    {
        IScriptEnvironment* environment = createNativeStructEnvironment("cRecordingNativeStruct");
        if (environment)
            environment->addParameter(SCRIPT_PARAMETER_TEXT, "name");
        return environment;
    }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override
    {
        const std::string id = idOf(environment);
        journal.push_back(id + ": " + name + "(" + (parameters ? parameters : "NULL") + ")");
        const auto answer = answers.find(id + ": " + name);
        if (answer != answers.end())
            return answer->second;
        return std::strcmp(name, "record") == 0 || std::strcmp(name, "onMouseEnter") == 0 ? 1 : 0;
    }

    static std::string idOf(IScriptEnvironment* environment)
    {
        auto* record = environment ? static_cast<tRecordingRecord*>(environment->getParameter("cRecordingNativeStruct"))
                                   : nullptr;
        const char* id = record && record->node ? record->node->getPropertyString("id") : nullptr;
        return id ? id : "menu";
    }
    // The journal entries that contain the text.
    std::vector<std::string> entriesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& entry : journal)
            if (entry.find(text) != std::string::npos)
                found.push_back(entry);
        return found;
    }

    std::vector<std::string> journal;
    std::map<std::string, int> answers;
};

class cRecordingResource : public IScriptResource {
public:
    explicit cRecordingResource(cRecordingMenuScript* script) : IScriptResource(script) {}
    // The script is shared by every resource of the test: the test owns it.
    ~cRecordingResource() override { script = nullptr; }
};

// A sound system that keeps the master volume and names what it played.
class cRecordingSound : public cNullSound {
public:
    void setVolume(float value, int32_t channel, const char*) override
    {
        if (channel == 0)
            volume = value;
    }
    float getVolume(int32_t, const char*) override { return volume; }
    void playSound(const char* name) override { played.push_back(std::string("sound ") + name); }
    void playMusic(const char* name, bool) override { played.push_back(std::string("music ") + name); }

    float volume = 0.8f;
    std::vector<std::string> played;
};

// The engine without a window, the fixture loaded and the menu read, inserted and loaded (no
// page active yet). Each pass of the main loop is one frame of `delta` seconds.
class MenuTest : public ::testing::Test {
protected:
    static constexpr uint16_t VIEW_WIDTH = 800;
    static constexpr uint16_t VIEW_HEIGHT = 600;
    static constexpr float CAMERA_DISTANCE = 10.0f;
    static constexpr float CAMERA_FOV = 1.0f;

    void SetUp() override
    {
        std::filesystem::copy(std::string(KV_TEST_DATA_DIR) + "/fixtures/menu", folder.path,
                              std::filesystem::copy_options::recursive);
        installEngineModules();
        getFileManager()->setRootDirectory(folder.path.c_str());
        realTimer = gKernel->instance(ClassID::KERNEL_TIMER);
        gKernel->instance(ClassID::KERNEL_TIMER) = &timer;
        gKernel->instance(ClassID::SOUND) = &sound;

        scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER);
        graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
        root = gKernel->getInstance<IDependencyNode>(ClassID::TIMER);
        input = gKernel->getInstance<cWin32Input>(ClassID::INPUT);
        auto* solver = gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
        scheduler->setSolver(solver);
        solver->setGraph(graph);
        graph->setRootNode(root);
        input->setActiveScope(0);
        input->insert(graph, 0);

        auto* system = gKernel->getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        system->registerScriptResource(new cRecordingResource(&script), "recordingPageScript");
        system->registerScriptResource(new cRecordingResource(&script), "recordingItemScript");
        gKernel->getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER)
            ->registerStruct(new cRecordingNativeStruct, "cRecordingNativeStruct");

        view.width = VIEW_WIDTH;
        view.height = VIEW_HEIGHT;
        camera = kernelNew<cFixedCamera>(ClassID::CAMERA_FIXED);
        camera->setFov(CAMERA_FOV);
        camera->setPosition(glm::vec4(0.0f, 0.0f, -CAMERA_DISTANCE, 1.0f));
        camera->setRotation(90.0f, 0.0f, 0.0f);
        camera->getProjectionMatrix(float(VIEW_WIDTH) / VIEW_HEIGHT, CAMERA_FOV, 0.1f, 1000.0f);

        gKernel->getInstance<cLocKit>(ClassID::LOC_KIT)->loadLanguageFile("languages/english.txt");
        fonts = gKernel->getInstance<cFontManager>(ClassID::FONT_MANAGER);
        fonts->loadFont("test");
        menu = gKernel->getInstance<cMenu>(ClassID::MENU);
        menu->setView(&view);
        menu->setCamera(camera);
        if (loadsMenu) {
            menu->loadMenuXml("menus/menu.xml");
            menu->insert(graph, 1);
            menu->load();
        }
    }

    void TearDown() override
    {
        menu->unload();
        menu->remove(graph);
        fonts->unloadFonts();
        releaseObject(camera);
        input->remove(graph);
        scheduler->setSolver(nullptr);
        gKernel->instance(ClassID::SOUND) = nullptr;
        gKernel->instance(ClassID::KERNEL_TIMER) = realTimer;
        uninstallEngineModules();
    }

    // One pass of the main loop, the clock moved on by the delta first.
    void pass(float delta = 0.1f)
    {
        timer.delta = delta;
        timer.seconds += delta;
        scheduler->addCallbackEvent(0, quitNow, false);
        scheduler->run();
    }
    void passes(int count, float delta = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            pass(delta);
    }
    static void quitNow() { gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit(); }

    // The menu's answer after the journal is cleared.
    int run(const char* name, const char* parameters)
    {
        script.journal.clear();
        return menu->runCommand(name, parameters);
    }
    void press(uint16_t key) { menu->handleKeyevent(key, IInput::EVENT_PRESS); }

    // Where a point of the level (z = 0) shows in the view, in pixels from its top left: the
    // camera is a plain pinhole looking along +z.
    static glm::vec2 pixelOf(float x, float y)
    {
        const float halfHeight = CAMERA_DISTANCE * std::tan(CAMERA_FOV * 0.5f);
        const float halfWidth = halfHeight * VIEW_WIDTH / VIEW_HEIGHT;
        return glm::vec2((0.5f + 0.5f * x / halfWidth) * VIEW_WIDTH, (0.5f - 0.5f * y / halfHeight) * VIEW_HEIGHT);
    }
    void moveMouse(glm::vec2 pixel)
    {
        menu->handleMouseevent(1, pixel.x);
        menu->handleMouseevent(2, pixel.y);
    }
    void click(glm::vec2 pixel)
    {
        moveMouse(pixel);
        menu->handleMouseevent(3, 1.0f);
        menu->handleMouseevent(3, 0.0f);
    }

    cMenu::tPage* page(const char* id)
    {
        for (size_t i = 0; i < menu->getNumPages(); ++i) {
            const char* pageId = menu->getPage(i)->root->getPropertyString("id");
            if (pageId && std::strcmp(pageId, id) == 0)
                return menu->getPage(i);
        }
        return nullptr;
    }
    // The text a label of the active page shows, by its position in the page.
    std::string labelText(size_t index)
    {
        cMenu::tPage* active = menu->getActivePage();
        if (!active || index >= active->labels.size() || !active->labels[index].text)
            return "<no text>";
        return static_cast<cText*>(active->labels[index].text)->getText();
    }
    tRecordingRecord* pageRecord(const char* id)
    {
        cMenu::tPage* found = page(id);
        IScriptEnvironment* environment = found && found->script ? found->script->getEnvironment() : nullptr;
        return environment ? static_cast<tRecordingRecord*>(environment->getParameter("cRecordingNativeStruct"))
                           : nullptr;
    }
    float fade() const
    {
        return gKernel->getInstance<cWin32DX9Render>(ClassID::RENDER)->getParameters().fade;
    }

    bool loadsMenu = true;
    cCaptureLog log;
    cTempFolder folder;
    cTestKernelTimer timer;
    IBase* realTimer = nullptr;
    cRecordingSound sound;
    cRecordingMenuScript script;
    cScheduler* scheduler = nullptr;
    cDependencyGraph* graph = nullptr;
    IDependencyNode* root = nullptr;
    cWin32Input* input = nullptr;
    cView3D view;
    cFixedCamera* camera = nullptr;
    cFontManager* fonts = nullptr;
    cMenu* menu = nullptr;
};

} // namespace menutest
