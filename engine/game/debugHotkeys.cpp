/*
 * Holds the actions behind the developer keys and the table that binds a set of them. Subsystems
 * are looked up at each press instead of being kept, and a missing one turns its part of the
 * action into nothing. The functions share a single piece of state, the mouse toggle flag. A
 * module passes DEBUG_HOTKEYS, or a table of its own, to registerDebugHotkeys; from then on the
 * input system calls the functions.
 */
#include "engine/game/debugHotkeys.h"

#include "engine/base/IPhysics.h"
#include "engine/base/IShader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cCrashReport.h"
#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/render/IRender.h"
#include "engine/sound/ISound.h"


namespace {

// Counts the presses of toggleInputModeKey alone: a captureMouse called from elsewhere does not
// change it.
bool inputModeToggled = false;

IRender* renderer()
{
    return kernelSingleton<IRender>(ClassID::RENDER);
}

cReplaySystem* replaySystem()
{
    return kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
}

void setFixedStep(float stepsPerSecond)
{
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(stepsPerSecond);
}

} // namespace

void quitKey(void*)
{
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->quit();
}

// Passes true at every press, so a second press does not lead back to a window.
void fullScreenKey(void*)
{
    if (IRender* render = renderer())
        render->setFullscreen(true);
}

void screenshotKey(void*)
{
    if (IRender* render = renderer())
        render->takeScreenshot(nullptr);
}

void crashReportKey(void*)
{
    // A key a player can press by chance: the report shows where the program is, and the game
    // goes on.
    cCrashReport::writeReportAndGoOn("crashReportKey");
}

void startFrameCaptureKey(void*)
{
    // The fixed step keeps game time apart from the time spent saving pictures: 90 pictures are
    // three seconds of the game, however long they took.
    setFixedStep(30.0f);
    if (IRender* render = renderer())
        render->setFrameDump(true);
}

void stopFrameCaptureKey(void*)
{
    // Zero takes back the 30 steps per second of startFrameCaptureKey. Both settings outlast the
    // key press, so both have to be undone here.
    setFixedStep(0.0f);
    if (IRender* render = renderer())
        render->setFrameDump(false);
}

void toggleInputModeKey(void*)
{
    // Flips before the input system is looked up, so isInputModeToggled reports the change even
    // when there is no mouse to capture.
    inputModeToggled = !inputModeToggled;
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input)
        return;
    if (inputModeToggled)
        input->captureMouse();
    else
        input->releaseMouse();
}

bool isInputModeToggled()
{
    return inputModeToggled;
}

// Clears the flag only and does not release the mouse; a caller that wants it free has to do that
// itself.
void resetInputModeToggle()
{
    inputModeToggled = false;
}

// Each reload says what it did: a developer pressing the key sees it in the log.
void reloadShadersKey(void*)
{
    reloadShaderFiles();
    LOG_MSG(GAME, "Shaders reloaded.");
}

void reloadTexturesKey(void*)
{
    // The two loaders are independent: when one is missing the other still reloads.
    if (auto* textures = kernelSingleton<cTextureLoader>(ClassID::TEXTURE_LOADER))
        textures->reloadAll();
    if (auto* volumeTextures = kernelSingleton<cVolumeTextureLoader>(ClassID::VOLUME_TEXTURE_LOADER))
        volumeTextures->reloadAll();
    LOG_MSG(GAME, "Textures reloaded.");
}

void reloadResourcesKey(void*)
{
    if (auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER))
        scene->resetVisibility();
    // The configuration is read again before the level of detail, sound and physics steps, so
    // whatever these take from it is already new. Keep that order when adding a step.
    if (gConfigResourceRegistry)
        gConfigResourceRegistry->reloadAll();
    if (auto* lodData = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        lodData->applyModifiers();
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->reloadSoundConfig();
    if (IPhysics* physics = getPhysics())
        physics->reload();
    LOG_MSG(GAME, "Resources reloaded: visibility lists, configuration, level of detail, sound and physics settings.");
}

void replayRecordNewKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->recordNew();
}

void replayRecordReplayKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->recordReplay();
}

void replayPlayKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->play();
}

void replayPauseKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->pause();
}

void replayStopKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->stop();
}

void replayRewindKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->rewind();
}

void replayFrameForwardKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->stepForward(1);
}

void replayFrameBackKey(void*)
{
    if (cReplaySystem* replay = replaySystem())
        replay->stepBackward(1);
}

// Full screen needs Ctrl with F. The crash report, the texture reload, recordReplay and the two
// single-frame steps have no row here; a module that wants them binds them itself.
const tDebugHotkey DEBUG_HOTKEYS[] = {
    {debugKey::ESC, 0, quitKey},
    {debugKey::F1, 0, replayRewindKey},
    {debugKey::F2, 0, replayPlayKey},
    {debugKey::F3, 0, replayPauseKey},
    {debugKey::F4, 0, replayStopKey},
    {debugKey::F5, 0, replayRecordNewKey},
    {debugKey::F6, 0, screenshotKey},
    {debugKey::F7, 0, reloadResourcesKey},
    {debugKey::F8, 0, toggleInputModeKey},
    {debugKey::F9, 0, reloadShadersKey},
    {debugKey::F, IInput::MODIFIER_CTRL, fullScreenKey},
    {debugKey::NUM_0, 0, startFrameCaptureKey},
    {debugKey::NUM_1, 0, stopFrameCaptureKey},
};
// Has to stand in this file after the table: the header declares the array without a size, so
// sizeof works only here. New rows are counted by themselves.
const int NUM_DEBUG_HOTKEYS = static_cast<int>(sizeof(DEBUG_HOTKEYS) / sizeof(DEBUG_HOTKEYS[0]));

void registerDebugHotkeys(IInput* input, const tDebugHotkey* bindings, int count)
{
    if (!input)
        return;
    // Rows are registered in table order. As the first binding of a key stays, a module that wants
    // its own action on one of these keys must register it before this call.
    for (int i = 0; i < count; ++i)
        input->registerHotkey(0, bindings[i].callback, bindings[i].keyCode, bindings[i].modifierMask,
                              IInput::EVENT_PRESS, nullptr);
}
