#pragma once

// The racing game in a real engine: the launcher's set-up (cEngineSetup) with the physics world
// beside it, the working folder a copy of the game's sample content (data/cindervale), a main
// loop of a given number of passes. Logs are captured.

#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/kernel/IBase.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/outsideModules.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include "support/sampleContentCopy.h"
#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class cCindervaleEngine : public cEngineSetup {
public:
    // The size the game draws at: a quarter of the default profile's 1024 x 576 (the software
    // rasterizer's time goes with the pixels), its shadow splits and reflection faces a quarter
    // of theirs too (1024 and 256 on a side: the same passes, fewer pixels); the profile's
    // window with those small passes, for a test that reads the screens drawn over the race; or
    // all at the profile's sizes, for a test that reads the race's picture or the sizes the
    // profile gives.
    enum tSize { SMALL, PROFILE_WINDOW, PROFILE_SIZE };

    // extraOptions go before the game's "ini/options.ini" before anything reads it: the first line
    // of a key wins, so they take the place of the file's own ("menu = 1" shows the menu in place
    // of the sample race). Without them the sample race starts at once, whatever the file says.
    explicit cCindervaleEngine(const std::string& extraOptions = "", tSize size = SMALL)
    {
        const char* source = std::getenv("KV_SOURCE_DIR");
        if (source)
            copySampleContent(std::filesystem::path(source) / "data" / "cindervale", folder.path);
        const std::string text = extraOptions + "\nmenu = 0\nmenuSkip = 1\n" +
                                 (size == SMALL ? SMALL_WINDOW : "") + (size != PROFILE_SIZE ? SMALL_PASSES : "") +
                                 folder.read("ini/options.ini");
        folder.write("ini/options.ini", text);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        if (!open(1024, 768))
            return;
        installOutsideModules("");
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(30.0f);
        for (int i = 0; gLiveObjectList && i < gLiveObjectList->count; ++i)
            liveBefore.insert(gLiveObjectList->items[i]);
    }
    ~cCindervaleEngine()
    {
        game.reset();
        if (renderTarget)
            uninstallOutsideModules();
        close();
        std::filesystem::current_path(previousFolder);
    }

    static constexpr const char* SMALL_WINDOW = "windowWidth = 512\nwindowHeight = 288\n";
    static constexpr const char* SMALL_PASSES = "shadow = 2\nrealReflectionTextureSize = 256\n";

    bool ready() const { return renderTarget != nullptr; }
    cWin32DX9Render* renderer() const { return dynamic_cast<cWin32DX9Render*>(gKernel->instance(ClassID::RENDER)); }
    int liveObjects() const { return gLiveObjectList ? gLiveObjectList->count : 0; }

    // The class ids of the objects made since the engine opened that are still alive, leaving out
    // what the game hands to kernel singletons, which stays with them until they go: the shader
    // variants (the game never removes the scene's, only replaces the car ones) and the native
    // struct descriptors (the game's and the lens flare's).
    std::vector<int> objectsLeftByGame() const
    {
        std::set<IBase*> kept;
        for (const cShaderManager::tShaderEntry& entry : kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER)->entries)
            kept.insert(entry.shader);
        auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
        for (const cCindervale::tNativeStructRow& row : cCindervale::NATIVE_STRUCTS)
            kept.insert(structs->findStruct(row.name));
        // The volume textures stay with their loader until it goes; the race's colour correction.
        if (auto* volumes = kernelSingleton<cVolumeTextureLoader>(ClassID::VOLUME_TEXTURE_LOADER))
            kept.insert(volumes->getTexture("textures\\3d.tga"));
        // The lens flare's emitter registers its block's descriptor the first time one is made.
        kept.insert(structs->findStruct("cLensFlareScriptNativeStruct"));
        std::vector<int> left;
        for (int i = 0; gLiveObjectList && i < gLiveObjectList->count; ++i)
            if (IBase* object = gLiveObjectList->items[i]; !kept.count(object) && !liveBefore.count(object))
                left.push_back(static_cast<int>(object->classId));
        return left;
    }

    // Runs the main loop for that many passes.
    void run(int passes)
    {
        current = this;
        remaining = passes;
        // Periodic events live as long as the scheduler: one serves every run.
        if (!counting)
            scheduler->addCallbackEvent(0, onPass, true);
        counting = true;
        scheduler->run();
    }

    // A new game object, started as the launcher starts it.
    cCindervale* start(const char* commandLine = "")
    {
        game = std::make_unique<cCindervale>();
        game->init(commandLine, perspective, view);
        return game.get();
    }

    cCaptureLog log;
    cTempFolder folder;
    std::filesystem::path previousFolder;
    std::unique_ptr<cCindervale> game;
    std::set<IBase*> liveBefore;

private:
    static void onPass()
    {
        if (--current->remaining <= 0)
            current->scheduler->quit();
    }

    static inline cCindervaleEngine* current = nullptr;
    bool counting = false;
    int remaining = 0;
};
