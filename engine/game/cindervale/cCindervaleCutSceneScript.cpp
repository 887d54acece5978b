/*
 * Plays a round of animated cameras while the race waits, with HUD labels and a plane that flashes
 * at each cut and fades away, until a key is pressed. init finds the labels and makes the input
 * component, sound and plane; step, meant to run once a frame, compares running with lastRunning
 * to start the show or wind it down; kill frees what init made, and the camera names. All state
 * sits in the environment's block, so each of these three fetches it first and does nothing
 * without one.
 */
#include "engine/game/cindervale/cCindervaleCutSceneScript.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cNearData.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cAnimatedCamera.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

const uint16_t cCindervaleCutSceneScriptInputComponent::KEYMAP[NUM_KEYS] = {IInput::KEY_ANY_KEYBOARD,
                                                                            IInput::KEY_ANY_JOYSTICK,
                                                                            IInput::KEY_MOUSE_LEFT};

// The pointer leads into the cut scene's block and is written from key events, so the block must
// outlive this component; kill unregisters and deletes it for that reason.
cCindervaleCutSceneScriptInputComponent::cCindervaleCutSceneScriptInputComponent(int32_t* keyPressed)
    : cKeyFloatInputComponent(KEYMAP, NUM_KEYS), keyPressed(keyPressed)
{
}

// The keyboard's entry hands over the code of the key itself, not its place in the map: any
// press counts.
void cCindervaleCutSceneScriptInputComponent::handleKeyevent(uint16_t, uint32_t eventType)
{
    // Releases are ignored. A press stays noted until step clears it, so one that comes between
    // two steps is not lost.
    if (eventType == IInput::EVENT_PRESS && keyPressed)
        *keyPressed = 1;
}

namespace {


// The cast is unchecked: pass only the label pointers that init stored in the block.
tHudLabel* labelOf(void* record)
{
    return static_cast<tHudLabel*>(record);
}

// The near data's factor is the value planeAlpha reads back, so it is the fade's real state; the
// object's colour merely follows it. Change the fade through here to keep the two equal.
void setAlpha(cCindervaleCutSceneScript::tBlock* block, float alpha)
{
    if (block->planeNearData)
        block->planeNearData->factor = alpha;
    colourObject(block->planeObject, 1.0f, 1.0f, 1.0f, alpha);
}

// The race waits behind the pause node while the cut scene plays; its end lets the race go on.
void releasePause(cCindervaleCutSceneScript::tBlock* block)
{
    if (block->pauseNode)
        block->pauseNode->pauseRequested = 0;
}

// Does nothing without a render component or a target, so the fade value can still run its course
// when there is no plane to draw.
void putPlane(cCindervaleCutSceneScript::tBlock* block, bool in)
{
    IRenderComponent* render = renderComponentIn(block->planeObject);
    if (!render || !block->renderTarget)
        return;
    if (in)
        block->renderTarget->addRenderComponent(render);
    else
        block->renderTarget->removeRenderComponent(render);
}

void putTrophies(cCindervaleCutSceneScript::tBlock* block, bool in)
{
    tHudBlock* hud = hudBlockOf(block->hudEnvironment);
    if (hud && hud->level)
        putGroupInTarget(hud->level, hud->level->getGroupIndex("trophy"), block->renderTarget, in);
}

// The label owns its text as a heap copy, and a null text leaves it with none. The old text is
// freed before the new one is copied, so never pass the label's own text.
void replaceLabelText(tHudLabel* label, const char* text)
{
    if (!label)
        return;
    std::free(label->text);
    label->text = text ? duplicateString(text) : nullptr;
}


} // namespace

// The parameter is looked for before it is fetched, so an environment of another kind gives null
// and not a wrong block.
cCindervaleCutSceneScript::tBlock* cCindervaleCutSceneScript::blockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleCutSceneScriptNativeStruct::NAME))
        return nullptr;
    return static_cast<cCindervaleCutSceneScript::tBlock*>(environment->getParameter(cCindervaleCutSceneScriptNativeStruct::NAME));
}

// Without a block or near data the fade counts as finished, which lets step take its closing
// branch to the end.
float cCindervaleCutSceneScript::planeAlpha(const cCindervaleCutSceneScript::tBlock* block)
{
    return block && block->planeNearData ? block->planeNearData->factor : 0.0f;
}

IScriptEnvironment* cCindervaleCutSceneScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleCutSceneScriptNativeStruct::NAME);
}

void cCindervaleCutSceneScript::init(IScriptEnvironment* environment)
{
    cCindervaleCutSceneScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    tHudBlock* hud = hudBlockOf(block->hudEnvironment);
    tHudLabel* labels = hudLabels(hud);
    // The block keeps pointers into the HUD's own label array, so the HUD must have its labels
    // before init runs, and the array must not move while step uses them.
    for (int32_t i = 0; labels && i < hud->nLabel; ++i) {
        if (labels[i].name && std::strcmp(labels[i].name, "pressanykey") == 0)
            block->pressAnyKeyLabel = &labels[i];
        if (labels[i].name && std::strcmp(labels[i].name, "trophy_time") == 0)
            block->trophyLabel = &labels[i];
    }
    if (KV_ASSERT_AS(GAME, block->pressAnyKeyLabel != nullptr, "stmp->pressAnyKeyLabel != NULL"))
        labelOf(block->pressAnyKeyLabel)->visible = 0;
    if (KV_ASSERT_AS(GAME, block->trophyLabel != nullptr, "stmp->trophyLabel != NULL"))
        labelOf(block->trophyLabel)->visible = 0;
    putTrophies(block, false);

    auto* input = new cCindervaleCutSceneScriptInputComponent(&block->keyPressed);
    block->inputComponent = reinterpret_cast<cCindervaleCutSceneScriptInputComponent*>(input);
    if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
        block->inputComponentIndex = system->registerInputComponent(input, 0);
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        block->ambientSound = sound->createSoundInstance(block->ambientSoundName);

    auto* plane = new cBrastel2BackgroundGeometry();
    const glm::vec3 corners[4] = {{0, 0, 0.1f}, {1, 0, 0.1f}, {0, 1, 0.1f}, {1, 1, 0.1f}};
    // The two triangles share the edge between corners 1 and 2 and are wound the same way: 0, 1, 2
    // and 3, 2, 1 both turn from x towards y.
    plane->addTriangle(corners[0], corners[1], corners[2]);
    plane->addTriangle(corners[3], corners[2], corners[1]);
    block->planeObject = createOwnObject("cutscene plane", "custom/cutscene_plane", plane, 0.0f, nullptr);
    // The fade value lives in the near data even when the plane could not be made.
    block->planeNearData = new cNearData();
    if (IRenderComponent* render = renderComponentIn(block->planeObject))
        render->setLightData(block->planeNearData);
    setAlpha(block, 0.0f);
    KV_ASSERT_AS(GAME, block->renderTarget != nullptr, "stmp->renderTarget != NULL");
}

void cCindervaleCutSceneScript::kill(IScriptEnvironment* environment)
{
    cCindervaleCutSceneScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    for (uint32_t i = 0; block->cameraNames && i < block->nCamera; ++i)
        std::free(block->cameraNames[i]);
    std::free(block->cameraNames);
    block->cameraNames = nullptr;
    block->nCamera = 0;
    if (auto* input = reinterpret_cast<cCindervaleCutSceneScriptInputComponent*>(block->inputComponent)) {
        // Unregistering comes before the delete, so the input system is not left holding a freed
        // component.
        if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
            system->unregisterInputComponent(input);
        delete input;
        block->inputComponent = nullptr;
    }
    if (block->ambientSound)
        if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
            sound->releaseSoundInstance(block->ambientSound);
    block->ambientSound = nullptr;
    if (block->planeObject) {
        // The render component lets go of the near data first, because that data is deleted below.
        if (IRenderComponent* render = renderComponentIn(block->planeObject))
            render->setLightData(nullptr);
        destroyOwnObject(block->planeObject, block->renderTarget);
    }
    delete block->planeNearData;
    block->planeNearData = nullptr;
}

void cCindervaleCutSceneScript::step(IScriptEnvironment* environment)
{
    cCindervaleCutSceneScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    float dt = frameSeconds();
    tHudLabel* prompt = labelOf(block->pressAnyKeyLabel);
    tHudLabel* trophy = labelOf(block->trophyLabel);
    // running is what is asked for, lastRunning what has been carried out. They stay different
    // through the whole closing fade, so this branch is entered on each step until the plane is
    // gone.
    if (block->running != block->lastRunning) {
        // With no cameras there is nothing to play: the race is let go at once, and the flags are
        // left as they stand when a show has just ended, so the following steps only fade the
        // plane out.
        if (block->running && block->nCamera == 0) {
            setAlpha(block, 1.0f);
            releasePause(block);
            block->lastRunning = 1;
            block->running = 0;
            putPlane(block, true);
            return;
        }
        block->trophyTimeId = 0;
        if (prompt)
            prompt->visible = block->running ? 1 : 0;
        if (trophy)
            trophy->visible = block->running ? 1 : 0;
        if (block->running) {
            if (prompt) {
                KV_ASSERT_AS(GAME, prompt->refValueFromEnvironment == 0,
                             "pressAnyKeyLabel->refValueFromEnvironment == false");
                replaceLabelText(prompt, "Press Any Key");
            }
            if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
                sound->stopMusic();
            if (block->ambientSound)
                block->ambientSound->play(true);
            block->currCamera = nullptr;
            // The case of no cameras has returned above, so the divisor is not zero. The choice
            // below adds one before it plays: with 3 cameras, a draw of 2 starts with camera 0.
            block->currCameraId = static_cast<uint32_t>(kvRand()) % block->nCamera;
            setAlpha(block, 0.0f);
            putPlane(block, true);
            block->lastRunning = 1;
        } else {
            if (block->ambientSound)
                block->ambientSound->stop();
            // Full strength is seen here only on the first closing step, since the fade below
            // lowers it in that same step; the cue therefore sounds once.
            if (planeAlpha(block) == 1.0f) {
                if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
                    timer->update();
                    timer->update();
                }
                playCue("fehervillanas");
                // The dt read at the top is older than the timer updates, so a small fixed step is
                // used in its place and the fade begins at 1.0 - 2.0 * 0.01 = 0.98, however long
                // the last frame took.
                dt = 0.01f;
            }
            // Comparing with exactly zero works because the fade is clamped there. The step that
            // reaches zero comes after this test, so the plane leaves the target one step later.
            if (planeAlpha(block) == 0.0f) {
                putPlane(block, false);
                block->lastRunning = 0;
            }
        }
        putTrophies(block, block->running != 0);
    }
    // A full fade takes half a second: at a dt of 0.02 the strength falls by 0.04. It stands
    // before the return below so that it goes on after running is cleared.
    if (planeAlpha(block) > 0.0f)
        setAlpha(block, std::max(planeAlpha(block) - 2.0f * dt, 0.0f));
    if (!block->running)
        return;
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveInputComponent(0, static_cast<uint8_t>(block->inputComponentIndex));

    auto* current = dynamic_cast<cAnimatedCamera*>(block->currCamera);
    if (!block->currCamera || (current && current->isFinished())) {
        // Taken at the start, when currCamera is null, and whenever a path has finished. The
        // remainder leads from the last camera back to the first.
        block->currCameraId = (block->currCameraId + 1) % block->nCamera;
        const char* name = block->cameraNames ? block->cameraNames[block->currCameraId] : nullptr;
        ICamera* camera = block->cameraContainer && name ? block->cameraContainer->getCameraByName(name) : nullptr;
        KV_ASSERT_AS(GAME, camera && camera->classId == ClassID::ANIMATED_CAMERA,
                     "camera->classId == ClassID::ANIMATED_CAMERA");
        auto* animated = dynamic_cast<cAnimatedCamera*>(camera);
        if (animated) {
            // Through the game, so that the race's own camera choice follows the cut and the race
            // can take its camera back when the cut scene ends; alone, straight on the container.
            if (cindervale)
                cindervale->switchCamera(name);
            else
                block->cameraContainer->switchCamera(camera);
            animated->rewind();
            // A cut ends with its camera's path.
            animated->setLoop(0);
            animated->setTime(0.0f);
            animated->setPaused(0);
        }
        // A name that gives no animated camera leaves this null, so the next step moves on to the
        // following name.
        block->currCamera = animated;
        setAlpha(block, 1.0f);
        const char* texts[] = {block->bronzeTrophyText, block->silverTrophyText, block->goldTrophyText};
        // The text changes with each cut: bronze, silver, gold, then bronze again. The counter is
        // set to 0 when a show starts.
        replaceLabelText(trophy, texts[block->trophyTimeId % 3]);
        block->trophyTimeId = (block->trophyTimeId + 1) % 3;
    }
    // A press ends the show in two parts. Here the texts go, the plane returns to full strength
    // and the race is released; lastRunning is still 1, so the next step takes the closing branch,
    // which hides the labels and trophies and stops the sound.
    if (block->keyPressed) {
        replaceLabelText(trophy, nullptr);
        replaceLabelText(prompt, nullptr);
        setAlpha(block, 1.0f);
        block->keyPressed = 0;
        block->running = 0;
        releasePause(block);
    }
}

