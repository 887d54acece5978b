/*
 * Ties the engine's classes to the registry gKernel through constant tables of class id, factory
 * and singleton flag, one or more per module. Each module's install function hands its tables to
 * installModule, which registers the rows top down; its uninstall function sends them through
 * uninstallModule, which goes bottom up. Row order is therefore also the order in which singletons
 * are made and, reversed, deleted. installKernelModule has to come first because it creates
 * gKernel, which installModule uses unchecked, and uninstallKernelModule last because it deletes
 * it. The kernel and window modules also connect callbacks, and the base module makes shared near
 * data beside its rows.
 */
#include "engine/implementation/kernel/moduleInstall.h"

#include "engine/base/cAction.h"
#include "engine/base/cActionQueue.h"
#include "engine/base/cAnimCurveEditor.h"
#include "engine/base/cAnimCurve.h"
#include "engine/base/cBone.h"
#include "engine/base/cBoxObject.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cCursor.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cDummyObject.h"
#include "engine/base/cErrorGeometry.h"
#include "engine/base/cErrorMaterial.h"
#include "engine/base/cErrorTexture.h"
#include "engine/base/cFontManager.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cGraph.h"
#include "engine/base/cGraphLoader.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoCarLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLight.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterial.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObject.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cOptions.h"
#include "engine/base/cPlaneObject.h"
#include "engine/base/cProjection.h"
#include "engine/base/cReplayConfigResource.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/base/cSoundBank.h"
#include "engine/base/cSoundEditor.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cText.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cTransform.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/base/menu/cMenu.h"
#include "engine/base/cWaveBank.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/cCallStack.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cLoopDependencyNode.h"
#include "engine/kernel/cMemoryPool.h"
#include "engine/kernel/cQueueBasedDependencySolver.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cTimer.h"
#include "engine/kernel/cWin32FileDialog.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/kernel/cWin32KernelTimer.h"
#include "engine/kernel/cXmlProcessor.h"
#include "engine/kernel/IFileManager.h"
#include "engine/network/cCarRacingGamePrediction.h"
#include "engine/network/cCarRacingGameTransmitter.h"
#include "engine/network/cOnlineGameOrganizer.h"
#include "engine/render/c3rdCamera.h"
#include "engine/render/cAnimatedCamera.h"
#include "engine/render/cAttachedCamera.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cCameraTV.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cDisplay.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cFollowCamera.h"
#include "engine/render/cFreeCamera.h"
#include "engine/render/cHistoryComponent.h"
#include "engine/render/cHistoryManager.h"
#include "engine/render/cLightComponent.h"
#include "engine/render/cMenuCamera.h"
#include "engine/render/cParticleEmitter.h"
#include "engine/render/cPlaceholderTexture.h"
#include "engine/render/cWindowComponentReader.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/cWheelCamera.h"
#include "engine/render/cWhiteCamera.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptComponent.h"
#include "engine/script/cScriptEnvironment.h"
#include "engine/script/cScriptSystem.h"
#include "engine/window/cPersp.h"
#include "engine/window/cView2D.h"
#include "engine/window/cView3D.h"
#include "engine/window/cViewGraph.h"
#include "engine/window/cWindowButton.h"
#include "platform/files/platformFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Expands to two arguments, the table and its number of rows, so kScriptModule passes 4 and a new
// row needs no count changed. It works on real arrays only: given a pointer, the division yields
// 0, as an entry is larger than the one pointer it contains, and nothing would be installed.
#define KV_ENTRIES(table) table, static_cast<int>(sizeof(table) / sizeof(table[0]))

// Needs gKernel to exist already. Rows are registered strictly in table order, so a singleton that
// others look up while they are being made belongs above them. A row without the instance flag
// only supplies its factory, from which objects are made later on request.
void installModule(const tModuleEntry* entries, int count)
{
    for (int i = 0; i < count; ++i)
        gKernel->install(entries[i].id, entries[i].factory, entries[i].instance);
}

// Takes the same table and count as the matching installModule call, since the rows carry the ids
// to clear.
void uninstallModule(const tModuleEntry* entries, int count)
{
    // After uninstallKernelModule there is no registry left to clear, so a late call does nothing.
    if (!gKernel)
        return;
    // Last row first, so a singleton goes before those listed above it, which it may still use.
    // With the four script rows i runs 3, 2, 1, 0, and the native struct container is deleted
    // before the script system. A count of 0 starts i at -1 and skips the loop.
    for (int i = count - 1; i >= 0; --i)
        gKernel->uninstall(entries[i].id);
}

namespace {

// ---- kernel -------------------------------------------------------------------------------

const tModuleEntry kKernelModule[] = {
    {ClassID::CALL_STACK, kernelFactory<cCallStack>, true},
    {ClassID::MEMORY_POOL, kernelFactory<cMemoryPool>, false},
    {ClassID::DEPENDENCY_SOLVER, kernelFactory<cQueueBasedDependencySolver>, true},
    {ClassID::DEPENDENCY_GRAPH, kernelFactory<cDependencyGraph>, true},
    {ClassID::SCHEDULER, kernelFactory<cScheduler>, true},
    {ClassID::LOOPDEPENDENCYNODE, kernelFactory<cLoopDependencyNode>, true},
    {ClassID::GLOBAL, kernelFactory<cWin32Global>, true},
    {ClassID::KERNEL_TIMER, kernelFactory<cWin32KernelTimer>, true},
    {ClassID::INPUT, kernelFactory<cWin32Input>, true},
    {ClassID::FILE_MANAGER, kernelFactory<cWin32FileManager>, true},
    {ClassID::FILE_DIALOG, kernelFactory<cWin32FileDialog>, false},
};

// What window messages ask of the main loop and the solver.
void quitScheduler()
{
    // The scheduler is looked up at each call instead of being remembered, so no stale pointer
    // survives its deletion. A message that arrives before the registry exists, or when it holds
    // no scheduler, is ignored.
    if (auto* scheduler = gKernel ? gKernel->getInstance<cScheduler>(ClassID::SCHEDULER) : nullptr)
        scheduler->quit();
}
void pauseSolver()
{
    // Asks for the solver by its interface, so the table can name another solver class for this id
    // without a change here. As with the scheduler, a missing registry or instance makes the call
    // do nothing.
    if (auto* solver = gKernel ? gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER) : nullptr)
        solver->pause();
}
void resumeSolver()
{
    // Counterpart of pauseSolver with the same lookup and the same guard.
    if (auto* solver = gKernel ? gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER) : nullptr)
        solver->resume();
}

// Sets gUserDataFolder to a folder below the one HOME names, creating it if need be. An empty
// string is the result whenever no folder could be set up, so code that uses it has to expect that
// case.
void prepareUserDataFolder()
{
    // Cleared before anything can fail, so each early way out leaves the empty string and not an
    // older path.
    gUserDataFolder[0] = '\0';
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return;
    // Built without a closing backslash for createDirectory. The stored copy gets one added, so a
    // file name can be appended to it directly.
    const std::string folder = std::string(home) + "\\Documents\\Kovrane";
    if (platform::createDirectory(folder.c_str()))
        std::snprintf(gUserDataFolder, sizeof(gUserDataFolder), "%s\\", folder.c_str());
    // The original also deleted a "test.txt" in the current folder here; that would delete a
    // user's file, so it is not done.
}

// ---- script, base, window, render ---------------------------------------------------------
// Rows whose factory is NULL name classes this build does not have yet.

const tModuleEntry kScriptModule[] = {
    {ClassID::SCRIPT_SYSTEM, kernelFactory<cScriptSystem>, true},
    {ClassID::SCRIPT_COMPONENT, kernelFactory<cScriptComponent>, false},
    {ClassID::SCRIPT_ENVIRONMENT, kernelFactory<cScriptEnvironment>, false},
    // Listed last, so that uninstalling deletes it first and the script system last.
    {ClassID::NATIVE_STRUCT_CONTAINER, kernelFactory<cNativeStructContainer>, true},
};

// No row here asks for an instance: installing this module only fills in factories, and each view,
// perspective or button is made when something requests it.
const tModuleEntry kWindowModule[] = {
    {ClassID::PERSPECTIVE, kernelFactory<cPerspective>, false},
    {ClassID::VIEW2D, kernelFactory<cView2D>, false},
    {ClassID::VIEW3D, kernelFactory<cView3D>, false},
    {ClassID::WINDOW_BUTTON, kernelFactory<cWindowButton>, false},
    {ClassID::VIEW_GRAPH, kernelFactory<cViewGraph>, false},
};

// Singletons and plain classes are mixed, and the place of a singleton's row matters. The graph
// loader stands first, so it is made before the module's other singletons and deleted after them;
// the action queue is the last row with an instance, so it is made last and goes first. Before
// moving a row, check what its constructor and destructor look up in the registry.
const tModuleEntry kBaseModule[] = {
    {ClassID::GRAPH_LOADER, newGraphLoader, true},
    {ClassID::CONFIG_READER, kernelFactory<cConfigReader>, false},
    {ClassID::CONFIG_LOADER, kernelFactory<cConfigLoader>, true},
    {ClassID::VOLUME_TEXTURE_LOADER, newVolumeTextureLoader, true},
    {ClassID::TEXTURE_LOADER, newTextureLoader, true},
    {ClassID::CAMERA_CONTAINER, kernelFactory<cCameraContainer>, false},
    {ClassID::PARTICLE_EMITTER, kernelFactory<cParticleEmitter>, false},
    {ClassID::POLYGON_EMITTER, kernelFactory<cPolygonEmitter>, false},
    {ClassID::SPARK_EMITTER, kernelFactory<cSparkEmitter>, false},
    {ClassID::INSTANCE_POOL, kernelFactory<cInstancePool>, true},
    {ClassID::LIGHT, kernelFactory<cLight>, false},
    {ClassID::POINT_LIGHT, kernelFactory<cPointLight>, false},
    {ClassID::KVO_LOADER, newKvoLoader, true},
    {ClassID::KVB_LOADER, newKvbLoader, true},
    {ClassID::CUBE_DISPLAY, kernelFactory<cCubeDisplay>, false},
    {ClassID::DISPLAY, kernelFactory<cDisplay>, false},
    {ClassID::TIMER, kernelFactory<cTimer>, true},
    {ClassID::OBJECT, kernelFactory<cObject>, false},
    {ClassID::DISPLAY_OBJECT, kernelFactory<cDisplayObject>, false},
    {ClassID::GEOMETRY, newGeometry, false},
    {ClassID::MATERIAL, kernelFactory<cMaterial>, false},
    {ClassID::BOX, kernelFactory<cBoxObject>, false},
    {ClassID::PARTICLE, kernelFactory<cParticle>, false},
    {ClassID::PLANE, kernelFactory<cPlaneObject>, false},
    {ClassID::TRANSFORM, kernelFactory<cTransform>, false},
    {ClassID::SPACE_PARTITION_COMPONENT, kernelFactory<cSpacePartitionComponent>, false},
    {ClassID::OBJECT_TREE_COMPONENT, kernelFactory<cObjectTreeComponent>, false},
    {ClassID::HISTORY_COMPONENT, kernelFactory<cHistoryComponent>, false},
    {ClassID::REPLAY_SYSTEM, newReplaySystem, true},
    {ClassID::REPLAY_CONFIG_RESOURCE, newReplayConfigResource, false},
    {ClassID::SKINANIM_COMPONENT, kernelFactory<cSkinAnimComponent>, false},
    {ClassID::BONE, kernelFactory<cBone>, false},
    {ClassID::ERROR_TEXTURE, kernelFactory<cErrorTexture>, true},
    {ClassID::ERROR_MATERIAL, newErrorMaterial, true},
    {ClassID::ERROR_GEOMETRY, newErrorGeometry, true},
    {ClassID::OPTIONS, kernelFactory<cOptions>, true},
    {ClassID::SHADER_MANAGER, newShaderManager, true},
    {ClassID::MATERIAL_MANAGER, newMaterialManager, true},
    {ClassID::DUMMY_OBJECT, kernelFactory<cDummyObject>, false},
    {ClassID::HISTORY_MANAGER, kernelFactory<cHistoryManager>, true},
    {ClassID::SPACE_PARTITION_MANAGER, kernelFactory<cQuadTreeSceneManager>, true},
    {ClassID::LOD_DATA, kernelFactory<cLodData>, false},
    {ClassID::LOD_DATA_CONTAINER, kernelFactory<cLodDataContainer>, true},
    {ClassID::KVO_CAR_LOADER, newKvoCarLoader, false},
    {ClassID::GRAPH, newGraph, false},
    {ClassID::PREDICTION, newCarRacingGamePrediction, true},
    {ClassID::TRANSMITTER, newCarRacingGameTransmitter, true},
    {ClassID::LOC_KIT, kernelFactory<cLocKit>, true},
    {ClassID::ONLINE_GAME_ORGANIZER, newOnlineGameOrganizer, true},
    {ClassID::CURSOR, kernelFactory<cCursor>, false},
    {ClassID::ANIM_CURVE, newAnimCurve, false},
    {ClassID::ANIM_CURVE_EDITOR, kernelFactory<cAnimCurveEditor>, false},
    {ClassID::LINE_GEOMETRY, newLineGeometry, false},
    {ClassID::MENU, kernelFactory<cMenu>, true},
    {ClassID::FONT_MANAGER, kernelFactory<cFontManager>, true},
    {ClassID::TEXT, kernelFactory<cText>, false},
    {ClassID::SOUND_EDITOR, kernelFactory<cSoundEditor>, true},
    {ClassID::SOUND_BANK, newSoundBank, false},
    {ClassID::WAVE_BANK, newWaveBank, true},
    {ClassID::PROJECTION, kernelFactory<cProjection>, false},
    {ClassID::LEVEL_LOADER, newLevelLoader, true},
    {ClassID::XML_PROCESSOR, kernelFactory<cXmlProcessor>, false},
    {ClassID::SELECTION_LIST, kernelFactory<cSelectionList>, true},
    {ClassID::ACTION, newAction, false},
    {ClassID::ACTION_QUEUE, kernelFactory<cActionQueue>, true},
    {ClassID::LEVEL, newLevel, false},
};

// The render module's placeholder textures stay installed when the module goes (materials may
// still name them): they go once every module is gone.
const tModuleEntry kRenderPlaceholders[] = {
    {ClassID::PLACEHOLDER_TEXTURE1, newPlaceholderTexture, true},
    {ClassID::PLACEHOLDER_TEXTURE2, newPlaceholderTexture, true},
    {ClassID::PLACEHOLDER_TEXTURE3, newPlaceholderTexture, true},
    {ClassID::PLACEHOLDER_TEXTURE4, newPlaceholderTexture, true},
};
// The renderer is the only singleton in this table. Standing in the first row, it is also the last
// to be uninstalled, after the factories of the cameras, render components and render targets.
const tModuleEntry kRenderModule[] = {
    // No window exists yet: the renderer makes its device with the first render window.
    {ClassID::RENDER, newWin32DX9Render, true},
    {ClassID::CAMERA_FIXED, kernelFactory<cFixedCamera>, false},
    {ClassID::CAMERA_FREE, kernelFactory<cFreeCamera>, false},
    {ClassID::CAMERA_FOLLOW, kernelFactory<cFollowCamera>, false},
    {ClassID::CAMERA_CUBEMAP, kernelFactory<cCubemapCamera>, false},
    {ClassID::CAMERA_3RD, kernelFactory<c3rdCamera>, false},
    {ClassID::RENDER_COMPONENT, kernelFactory<cRenderComponent>, false},
    {ClassID::RENDER_TARGET, kernelFactory<cRenderTarget>, false},
    {ClassID::LIGHT_COMPONENT, kernelFactory<cLightComponent>, false},
    {ClassID::CAMERA_SUN, kernelFactory<cCameraSunCascaded_v2>, false},
    {ClassID::CAMERA_WHEEL, kernelFactory<cWheelCamera>, false},
    {ClassID::CAMERA_MENU, kernelFactory<cMenuCamera>, false},
    {ClassID::CAMERA_ATTACHED, kernelFactory<cAttachedCamera>, false},
    {ClassID::CAMERA_TV, kernelFactory<cCameraTV>, false},
    {ClassID::CAMERA_WHITE, kernelFactory<cWhiteCamera>, false},
};
// A list of its own because of its place in the order: it is installed ahead of the placeholders
// and the renderer, and uninstalled after the renderer's table.
const tModuleEntry kRenderAnimatedCamera[] = {
    {ClassID::ANIMATED_CAMERA, kernelFactory<cAnimatedCamera>, false},
};

} // namespace

// Makes the registry that the other modules install into, so it has to run before them.
void installKernelModule()
{
    // Done before the registry and its singletons exist, so that the folder is already settled
    // when the first of them is constructed.
    prepareUserDataFolder();
    gKernel = new cKernel;
    installModule(KV_ENTRIES(kKernelModule));
    // The message pump and the hooks are connected last, when the scheduler and the solver they
    // lead to are already registered.
    gPumpMessages = pumpMessages;
    gWindowHooks.quit = quitScheduler;
    gWindowHooks.pauseSolver = pauseSolver;
    gWindowHooks.resumeSolver = resumeSolver;
}

// Must follow the uninstalling of the other modules: once gKernel is gone, uninstallModule returns
// at once and their rows would stay untouched. A second call finds gKernel null and returns.
void uninstallKernelModule()
{
    if (!gKernel)
        return;
    // Disconnected before anything is deleted, so that no window message is passed on to a
    // scheduler or solver that is being torn down.
    gPumpMessages = nullptr;
    // Assigning a fresh struct puts every hook back to its default, including those
    // installKernelModule did not set.
    gWindowHooks = tWindowHooks{};
    // These two ids stand in none of the tables above, so uninstallModule would not reach them.
    // They go first, while the kernel's own singletons are still there.
    gKernel->uninstall(ClassID::WORKER);
    gKernel->uninstall(ClassID::PROFILE);
    uninstallModule(KV_ENTRIES(kKernelModule));
    delete gKernel;
    // Nulled because the window hooks and uninstallModule test this pointer to learn whether the
    // registry exists.
    gKernel = nullptr;
}

void installScriptModule() { installModule(KV_ENTRIES(kScriptModule)); }
void uninstallScriptModule() { uninstallModule(KV_ENTRIES(kScriptModule)); }

void installWindowModule()
{
    installModule(KV_ENTRIES(kWindowModule));
    // The renderer binds and draws window components through what the module tells it of them.
    cWindowComponentReader::install(readWindowComponent);
}

void uninstallWindowModule()
{
    // The reverse of the install order: the renderer loses its way to read window components
    // before their factories are cleared.
    cWindowComponentReader::install(nullptr);
    uninstallModule(KV_ENTRIES(kWindowModule));
}

void installBaseModule()
{
    installModule(KV_ENTRIES(kBaseModule));
    // The near data every space partition component shares until it gets its own.
    createDefaultNearData();
}

void uninstallBaseModule()
{
    // The module's rows go before the near data, so that whatever the singletons take down with
    // them can still point at the shared default.
    uninstallModule(KV_ENTRIES(kBaseModule));
    destroyDefaultNearData();
}

void installRenderModule()
{
    // The animated camera and the placeholders are registered before the renderer is made, so its
    // creation already finds them. The four placeholder ids share one factory.
    installModule(KV_ENTRIES(kRenderAnimatedCamera));
    installModule(KV_ENTRIES(kRenderPlaceholders));
    installModule(KV_ENTRIES(kRenderModule));
}

// Leaves the placeholder textures registered on purpose; a full shutdown also needs
// uninstallRenderPlaceholders.
void uninstallRenderModule()
{
    uninstallModule(KV_ENTRIES(kRenderModule));
    uninstallModule(KV_ENTRIES(kRenderAnimatedCamera));
}

// Has to run while gKernel still exists, so before uninstallKernelModule; afterwards it would
// return without deleting the four textures.
void uninstallRenderPlaceholders() { uninstallModule(KV_ENTRIES(kRenderPlaceholders)); }
