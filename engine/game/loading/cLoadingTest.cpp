/*
 * Shows one queued level through a free camera. init sets up the log, the view, the camera with
 * its input and the dependency links, then registers the script and struct rows before it queues
 * the level that names them. The loader later calls levelLoaded, which fills in the giants'
 * records and sets the loaded flag. The destructor takes the level away first, then the links and
 * the input, and releases the camera last. Between these calls the view's render target is kept in
 * a global.
 */
#include "engine/game/loading/cLoadingTest.h"

#include "engine/base/IRenderTarget.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cShaderManager.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cFreeCamera.h"
#include "engine/window/IWindowComponent.h"

#include <cstddef>
#include <cstring>
#include <iterator>

// Borrowed from the view and not released here; NULL when init gets no view.
IRenderTarget* gLoadingTestRenderTarget = nullptr;

namespace {

// The registration rows and the lookups in levelLoaded share these two names. If they differed, no
// giant would be found and none would get its configuration file.
constexpr const char* GIANT_SCRIPT = "cBrastel3GiantScript";
constexpr const char* GIANT_STRUCT = "cBrastel3GiantScriptNativeStruct";

// The third castle game's scripts and structs that its level names, the giant's script under
// the name with the leading "c" that the level files use.
const tCastleScriptRow LOADING_SCRIPT_ROWS[] = {
    {"brastel3DragonScript", nullptr, makeCastleResource<cBrastel3DragonScriptResource>},
    {"brastel3GameScript", nullptr, makeCastleResource<cBrastel3GameScriptResource>},
    {GIANT_SCRIPT, nullptr, makeCastleResource<cBrastel3GiantScriptResource>},
    {"brastel3PlayerControlScript", nullptr, makeCastleResource<cBrastel3PlayerControlScriptResource>},
};
const tCastleStructRow LOADING_STRUCT_ROWS[] = {
    {"cBrastel3DragonScriptNativeStruct", makeCastleStruct<cBrastel3DragonScriptNativeStruct>},
    {"cBrastel3GameScriptNativeStruct", makeCastleStruct<cBrastel3GameScriptNativeStruct>},
    {GIANT_STRUCT, makeCastleStruct<cBrastel3GiantScriptNativeStruct>},
    {"cBrastel3PlayerControlScriptNativeStruct", makeCastleStruct<cBrastel3PlayerControlScriptNativeStruct>},
};

} // namespace

void cLoadingTest::init(const char*, IPerspective*, IWindowComponent* newView)
{
    if (gLog)
        gLog->setFieldMask(ILog::FIELD_TEXT);
    gLoadingTestRenderTarget = newView ? newView->getRenderTarget() : nullptr;
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->setShaderFolder("shaders");

    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    camera = kernelNew<cFreeCamera>(ClassID::CAMERA_FREE);
    if (camera) {
        if (gLoadingTestRenderTarget)
            gLoadingTestRenderTarget->setCamera(camera);
        IInputComponent* cameraInput = camera->getInputComponent();
        // The mouse is captured only when the camera has an input component to receive it. The
        // component must be registered first, as the result of that call is what becomes active in
        // scope 0.
        if (input && cameraInput) {
            input->setActiveInputComponent(0, input->registerInputComponent(cameraInput, 0));
            input->captureMouse();
        }
        if (graph) {
            // The links form a chain from input to camera input, camera and render target, each
            // made only when both of its ends exist. The destructor removes the same pairs, so a
            // link added here needs its counterpart there.
            if (input && cameraInput)
                graph->queueLink(input, cameraInput, 1, 0);
            if (cameraInput)
                graph->queueLink(cameraInput, camera, 1, 0);
            if (gLoadingTestRenderTarget)
                graph->queueLink(camera, gLoadingTestRenderTarget, 1, 0);
        }
        camera->setPosition(glm::vec4(0.0f, 0.0f, -6.0f, 1.0f));
    }

    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    // Hangs the loader on the timer before a level is queued. This does not depend on the camera,
    // so the level is queued even if the camera could not be made.
    if (graph && loader)
        graph->queueLink(kernelSingleton<IDependencyNode>(ClassID::TIMER), loader, 1, 0);

    // Registered once per process: a second run finds them.
    registerCastleScripts(LOADING_SCRIPT_ROWS, std::size(LOADING_SCRIPT_ROWS));
    registerCastleStructs(LOADING_STRUCT_ROWS, std::size(LOADING_STRUCT_ROWS));

    // The loader hands this object back to the static levelLoaded as its game argument, so the
    // object must still exist when the call comes.
    level = loader ? loader->queueLevel(LEVEL_FILE, levelLoaded, this, nullptr) : nullptr;
    if (level) {
        // No count is passed, so the closing nullptr marks the end of the list.
        IRenderTarget* targets[] = {gLoadingTestRenderTarget, nullptr};
        level->setRenderTargets(targets);
        level->setActiveGroups(nullptr);
    }
    LOG_MSG(GAME, "Loading test: %s queued.", LEVEL_FILE);
}

void cLoadingTest::levelLoaded(ILevel* loadedLevel, void* game)
{
    const uint32_t count = loadedLevel ? loadedLevel->getNScriptComponents(GIANT_SCRIPT) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        IScriptComponent* component = loadedLevel->getScriptComponent(GIANT_SCRIPT, i);
        IScriptEnvironment* environment = component ? component->getEnvironment() : nullptr;
        // The cast relies on the struct registered under GIANT_STRUCT being a
        // tBrastel3GiantScriptData; changing its row in LOADING_STRUCT_ROWS means changing this
        // type too. A giant without a component, environment or record is passed over.
        auto* giant = environment ? static_cast<tBrastel3GiantScriptData*>(environment->getParameter(GIANT_STRUCT))
                                  : nullptr;
        if (!giant)
            continue;
        // strncpy writes no terminator when the path fills the count, so one byte is held back and
        // set to zero below. A shorter path is padded with zeros.
        std::strncpy(giant->iniFileName, GIANT_INI, sizeof(giant->iniFileName) - 1);
        giant->iniFileName[sizeof(giant->iniFileName) - 1] = '\0';
    }
    if (auto* test = static_cast<cLoadingTest*>(game))
        test->loaded = true;
    LOG_MSG(GAME, "Loading test: level loaded, %u giants.", count);
}

cLoadingTest::~cLoadingTest()
{
    cDependencyGraph* graph = dependencyGraph();
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    // The level was given the render target in init, so it goes while the target and the camera
    // are still in place.
    if (loader && level)
        loader->removeLevel(level);
    if (graph && loader)
        graph->removeLink(kernelSingleton<IDependencyNode>(ClassID::TIMER), loader);
    if (!camera)
        return;
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    // The component comes from the camera, so its links and its registration have to go before the
    // camera is released.
    IInputComponent* cameraInput = camera->getInputComponent();
    if (graph) {
        if (input && cameraInput)
            graph->removeLink(input, cameraInput);
        if (cameraInput)
            graph->removeLink(cameraInput, camera);
        if (gLoadingTestRenderTarget)
            graph->removeLink(camera, gLoadingTestRenderTarget);
    }
    if (input && cameraInput) {
        input->unregisterInputComponent(cameraInput);
        input->releaseMouse();
    }
    // Without this the render target would keep pointing at the camera released below.
    if (gLoadingTestRenderTarget)
        gLoadingTestRenderTarget->setCamera(nullptr);
    releaseObject(camera);
    gLoadingTestRenderTarget = nullptr;
}
