/*
 * Leads the player through a tutorial in stages, with tutorialID as the state and
 * waitingForMessage telling whether the stage's message is still to come. Restart sets stage 0 and
 * calls init, start sets raceStarted, and from then on the step advances the timers and runs the
 * current stage for car slot 0. Stages 2, 4, 6 and 8 show a message, switch on what they need and
 * wait for the player to manage the task; the odd ones show a message and move on. Stage 10 ends
 * with a question. The opponent in slot 1 stays out of the race until stage 6.
 */
#include "engine/game/cindervale/cCindervaleLoopScriptTutorial.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTimedModes.h"
#include "engine/game/cindervale/cCindervaleMessageBoxScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"

#include <cstdio>

namespace {

using tBox = cCindervaleMessageBoxScriptNativeStruct::tStruct;
constexpr const char* CINDERVALE_LOOP_TUTORIAL_HUD = cCindervaleLoopScript::HUD_STRUCT_NAME;
// The opponent of the drafting stage is placed this many map points ahead of the player.
constexpr int OPPONENT_LEAD_POINTS = 6;

// Slot 0 is the player and slot 1 the opponent. The slot is not checked against the array, so
// callers keep it below MAX_CARS; an empty slot gives null.
cCindervaleCarControlScriptNativeStruct::tStruct* cindervaleLoopTutorialCarOf(cCindervaleLoopScript::tStruct* loop, int slot)
{
    return static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(loop->carControlScriptNativeStructs[slot]);
}

// Points into the HUD record itself, so writing through the result changes the text shown. The
// callers check for null first.
char* cindervaleLoopTutorialHudText(cCindervaleLoopScript::tStruct* loop, const char* name)
{
    return cindervaleMember<char>(CINDERVALE_LOOP_TUTORIAL_HUD, cCindervaleLoopScript::hudOf(loop), name);
}

void clearHudText(cCindervaleLoopScript::tStruct* loop, const char* name)
{
    if (char* text = cindervaleLoopTutorialHudText(loop, name))
        text[0] = '\0';
}

// The box record belongs to the environment of the message box component, so without that
// component the lookup is made with a null environment.
tBox* boxOf(cCindervaleLoopScriptTutorial::tMode* mode)
{
    IScriptEnvironment* environment = mode && mode->messageBoxScriptComponent
                                          ? mode->messageBoxScriptComponent->getEnvironment()
                                          : nullptr;
    return cindervaleParameter<tBox>(environment, cCindervaleMessageBoxScriptNativeStruct::NAME);
}

// The key code is kept as a number in the scoring environment, and its low 16 bits name the key. A
// key without a name gives an empty text, because the result goes straight into a "%s".
const char* nitroKeyName(cCindervaleCarControlScriptNativeStruct::tStruct* player)
{
    const float code = cindervaleGetNumber(player ? player->scoringEnvironment : nullptr, "nitroKeyCode");
    const char* name = IInput::getKeyName(static_cast<uint32_t>(code) & 0xFFFF);
    return name ? name : "";
}

} // namespace

void cCindervaleLoopScriptTutorial::registerGameModeStruct(IScriptEnvironment* environment)
{
    if (environment)
        environment->addParameter(SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptTutorialNativeStruct::NAME);
}

// Fills the box with the lines of the current stage and opens it. The keys are built from
// tutorialID, so this has to run before the stage is changed.
void cCindervaleLoopScriptTutorial::displayTutorialMessages(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptTutorialNativeStruct::NAME);
    if (!loop || !mode)
        return;
    tBox* box = boxOf(mode);
    if (KV_ASSERT_AS(GAME, box != nullptr, "messageBoxScriptEnvironment != NULL")) {
        box->visible = 1;
        for (unsigned line = 0; line < cCindervaleMessageBoxScriptNativeStruct::NUM_MESSAGEBOX_LINES; ++line) {
            char key[32];
            std::snprintf(key, sizeof(key), MESSAGE_KEY, static_cast<unsigned>(mode->tutorialID), line);
            const char* text = cindervaleLocText(key);
            if (mode->tutorialID == 8 && line == 4)
                std::snprintf(box->messageText[line], sizeof(box->messageText[line]), text, nitroKeyName(cindervaleLoopTutorialCarOf(loop, 0)));
            else
                cindervaleSetText(box->messageText[line], text);
        }
    }
    // Cleared even when there is no box, so the stages do not stall on a message that cannot be
    // shown.
    mode->waitingForMessage = 0;
    clearHudText(loop, "encourageText");
}

// Shows a hint once the player has made no progress for more than 10 seconds and the last info
// text is more than 5 seconds old. Showing one zeroes both timers, so the next comes more than 10
// seconds later at the earliest.
void cCindervaleLoopScriptTutorial::hint(tStruct* loop, tMode* mode, const char* text)
{
    if (mode->idleTimer <= 10.0f || mode->messageTimer <= 5.0f || !loop->hudEnvironment)
        return;
    if (char* info = cindervaleLoopTutorialHudText(loop, "infoText"))
        cindervaleSetText(info, 128, text);
    mode->messageTimer = 0.0f;
    mode->idleTimer = 0.0f;
}

// Cars that are finished are skipped, and so are all of them before the start. The hidden opponent
// counts as finished, so its race time stands still until it is shown. The HUD texts are written
// in either case.
void cCindervaleLoopScriptTutorial::stepGameMode(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptTutorialNativeStruct::NAME);
    if (!loop || !mode)
        return;
    const float dt = cindervaleFrameSeconds();
    for (int c = 0; c < MAX_CARS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopTutorialCarOf(loop, c);
        if (!car || !mode->raceStarted || car->finished)
            continue;
        if (c == 0) {
            // After more than 5 seconds the wrong way the car is put back. In a LAN game this
            // applies only while aiControl is 1.
            if (car->wrongWayTime > 5.0f && (car->aiControl == 1 || !loop->lanGameScriptData)) {
                car->resetCar = 1;
                cindervaleSetNumber(car->effectScriptEnvironment, "carFlashingTime", 0.0f);
            }
            mode->idleTimer += dt;
            mode->messageTimer += dt;
            KV_ASSERT_AS(GAME, mode->messageBoxScriptComponent != nullptr, "stmp->messageBoxScriptComponent != NULL");
            stepStages(environment, loop, mode, dt);
            // Checked after the stages, so the wall message replaces a hint written in the same
            // frame. Zeroing messageTimer then holds back the next hint for 5 seconds.
            if (cindervaleGetNumber(car->scoringEnvironment, "carCollidedWithWall") != 0.0f) {
                if (char* info = cindervaleLoopTutorialHudText(loop, "infoText"))
                    cindervaleSetText(info, 128, cindervaleLocText("Try to avoid collission with the wall."));
                mode->messageTimer = 0.0f;
            }
        }
        loop->raceTimes[c] += dt;
    }
    if (void* hud = hudOf(loop)) {
        if (char* time = cindervaleMember<char>(CINDERVALE_LOOP_TUTORIAL_HUD, hud, "raceTime"))
            cindervaleFormatRaceTime(time, 12, loop->raceTimes[0]);
        // The tutorial has no lap total and no place to show, so dashes stand in for them.
        cindervaleSetText(cindervaleMember<char>(CINDERVALE_LOOP_TUTORIAL_HUD, hud, "laps"), 12, "-/-");
        cindervaleSetText(cindervaleMember<char>(CINDERVALE_LOOP_TUTORIAL_HUD, hud, "playerPos"), 4, "-");
    }
}

// Runs one step of the current stage. The frame time is not used here, since the caller has
// already advanced the timers. The player's record must exist, which the caller has checked.
void cCindervaleLoopScriptTutorial::stepStages(IScriptEnvironment* environment, tStruct* loop, tMode* mode, float)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopTutorialCarOf(loop, 0);
    IScriptEnvironment* scoring = player->scoringEnvironment;
    cCindervaleCarControlScriptNativeStruct::tStruct* opponent = cindervaleLoopTutorialCarOf(loop, 1);
    // No message is shown while a restart of the race is pending.
    const bool canShow = loop->restartRace == 0;
    // A missing box counts as closed, otherwise the stages that wait for it would never go on.
    const bool boxClosed = !boxOf(mode) || boxOf(mode)->visible == 0;
    auto score = [&](const char* name) { return cindervaleGetNumber(scoring, name); };
    // Enters a stage whose message is still to come. It must follow displayTutorialMessages, which
    // reads the old tutorialID and clears the waiting flag that is set here.
    auto next = [&](uint8_t stage) {
        mode->tutorialID = stage;
        mode->waitingForMessage = 1;
        mode->idleTimer = 0.0f;
    };
    char text[160];
    auto pointsHint = [&](const char* pattern) {
        // The number goes in before the text is looked up: the refname holds it.
        std::snprintf(text, sizeof(text), pattern, static_cast<double>(SKILL_POINTS));
        hint(loop, mode, cindervaleLocText(text));
    };
    switch (mode->tutorialID) {
    case 0:
        // Gives the player 3 seconds of driving before the first message.
        if (loop->raceTimes[0] > 3.0f && canShow) {
            displayTutorialMessages(environment);
            next(1);
        }
        break;
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
        // Stage 1 is entered through next, which sets the flag. Stages 3, 5, 7 and 9 are entered
        // by setting tutorialID alone, with the flag still 0 from the last message, so they cannot
        // be made to depend on it.
        if (mode->tutorialID == 1 && !mode->waitingForMessage)
            break;
        if (mode->idleTimer > 1.0f && canShow) {
            displayTutorialMessages(environment);
            // Init sets nitroUsed to 1. Clearing it here makes stage 8 wait for nitro used from
            // now on.
            if (mode->tutorialID == 7)
                cindervaleSetNumber(scoring, "nitroUsed", 0.0f);
            next(static_cast<uint8_t>(mode->tutorialID + 1));
        }
        break;
    case 2:
        // This stage and stages 4 and 6 share one pattern. The message comes a second after entry
        // and after the previous box is closed, and it switches on the scoring. Then the task is
        // checked, then the hint, and ongoing scoring holds the idle timer at zero so that a
        // player who is busy with the task gets no hint.
        if (mode->waitingForMessage) {
            if (mode->idleTimer > 1.0f && boxClosed && canShow) {
                displayTutorialMessages(environment);
                cindervaleSetNumber(scoring, "isDriftScoreEnabled", 1.0f);
                mode->idleTimer = 0.0f;
            }
        } else if (score("tmpDriftScores") + score("accumulatedDriftingScore") >= SKILL_POINTS) {
            mode->tutorialID = 3;
            mode->idleTimer = 0.0f;
        } else if (mode->idleTimer > 10.0f && mode->messageTimer > 5.0f) {
            pointsHint(SKILL_HINTS[SKILL_DRIFT]);
        } else if (score("scoringDrift") > 0.0f) {
            mode->idleTimer = 0.0f;
        }
        break;
    case 4:
        if (mode->waitingForMessage) {
            if (mode->idleTimer > 1.0f && boxClosed && canShow) {
                displayTutorialMessages(environment);
                // The scoring of the last task goes off as that of the next goes on, so points for
                // the new task come from the new skill.
                cindervaleSetNumber(scoring, "isDriftScoreEnabled", 0.0f);
                cindervaleSetNumber(scoring, "isItemScoreEnabled", 1.0f);
                setDynamicGroupVisible(loop, true);
                mode->idleTimer = 0.0f;
            }
        } else if (score("tmpItemScores") + score("accumulatedItemScore") >= SKILL_POINTS) {
            mode->tutorialID = 5;
            mode->idleTimer = 0.0f;
        } else if (mode->idleTimer > 10.0f && mode->messageTimer > 5.0f) {
            pointsHint(SKILL_HINTS[SKILL_OBJECTS]);
        } else if (score("tmpItemScores") > 0.0f) {
            mode->idleTimer = 0.0f;
        }
        break;
    case 6:
        if (mode->waitingForMessage) {
            if (mode->idleTimer > 1.0f && boxClosed && canShow) {
                displayTutorialMessages(environment);
                cindervaleSetNumber(scoring, "isItemScoreEnabled", 0.0f);
                cindervaleSetNumber(scoring, "isDraftScoreEnabled", 1.0f);
                // The objects of the last task leave the track before the opponent for this one
                // appears.
                setDynamicGroupVisible(loop, false);
                setAIVisible(loop, true);
                mode->idleTimer = 0.0f;
            }
        } else if (score("tmpDraftScore") + score("accumulatedDraftingScore") >= SKILL_POINTS) {
            mode->tutorialID = 7;
            mode->idleTimer = 0.0f;
        } else if (mode->idleTimer > 10.0f && mode->messageTimer > 5.0f) {
            pointsHint(SKILL_HINTS[SKILL_DRAFT]);
        } else if (score("scoringDraft") > 0.0f) {
            mode->idleTimer = 0.0f;
        }
        break;
    case 8:
        if (mode->waitingForMessage) {
            if (mode->idleTimer > 1.0f && boxClosed && canShow) {
                displayTutorialMessages(environment);
                cindervaleSetNumber(scoring, "isDriftScoreEnabled", 1.0f);
                cindervaleSetNumber(scoring, "isItemScoreEnabled", 1.0f);
                // From here on the opponent drives with a modifier of 1, as the player now has to
                // get ahead of it.
                if (opponent)
                    opponent->newDriveModifier = 1.0f;
                mode->idleTimer = 0.0f;
            }
        } else if (player->playerPos == 1 && score("nitroUsed") != 0.0f) {
            mode->tutorialID = 9;
            mode->idleTimer = 0.0f;
        } else {
            std::snprintf(text, sizeof(text), cindervaleLocText("Hold '%s' to use nitro!"), nitroKeyName(player));
            // Called on every step of the wait; hint itself decides by the timers whether the text
            // is shown.
            hint(loop, mode, text);
        }
        break;
    case 10:
        // askToFinish clears the flag, so the question is put once.
        if (mode->waitingForMessage && mode->idleTimer > 1.0f && canShow)
            askToFinish(environment, loop, mode);
        break;
    default:
        break;
    }
}

// Ends the tutorial by holding the race and asking how to go on. The race is recorded as completed
// before the question is put, so that does not hang on the answer.
void cCindervaleLoopScriptTutorial::askToFinish(IScriptEnvironment* environment, tStruct* loop, tMode* mode)
{
    (void)environment;
    if (loop->profile)
        loop->profile->setCampaignRaceCompleted(0);
    clearHudText(loop, "encourageText");
    if (cCindervaleCarControlScriptNativeStruct::tStruct* opponent = cindervaleLoopTutorialCarOf(loop, 1))
        opponent->newDriveModifier = FELL_OUT_TIME;
    // The objects were hidden in stage 6 and come back before the race is left.
    setDynamicGroupVisible(loop, true);
    mode->waitingForMessage = 0;
    setHudVisible(loop, false);
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->setMotionBlurPaused(true);
    requestPause(loop, true);
    askQuestion(loop, onTutorialFinish, onPauseWindowResume, "tutorialRaceQuestion");
}

// Shows or hides the objects of the "dynamic" group, together with the simblock lights. Hiding
// also wipes the records of collisions with them, so that nothing refers to a hit on an object
// that is gone.
void cCindervaleLoopScriptTutorial::setDynamicGroupVisible(tStruct* loop, bool visible)
{
    if (ILevel* level = loop->level) {
        const uint8_t group = level->getGroupIndex("dynamic");
        // 0xFF means that the level has no such group; the count is then 0 and the loop is
        // skipped.
        const uint32_t count = group != 0xFF ? level->getNObjectsInGroup(group) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            IObject* object = level->getObjectFromGroup(group, i);
            if (!object)
                continue;
            // An object may lack a physics component and is still shown or hidden, while a missing
            // render component is reported.
            if (auto* physics = dynamic_cast<IPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT)))
                physics->setMode(visible ? 7 : 9);
            auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
            if (KV_ASSERT_AS(GAME, render != nullptr, "rtmp != NULL"))
                render->setHidden(!visible);
        }
    }
    auto* lights = cindervaleMember<IScript::tArray>("cCindervaleSimblockLightScriptNativeStruct",
                                                     loop->simblockLightScriptData, "simblockLightActive");
    if (lights && lights->data)
        for (uint32_t i = 0; i < lights->nElem; ++i)
            static_cast<int32_t*>(lights->data)[i] = visible ? 1 : 0;
    // The refresh comes after the modes of the whole group have been set. Showing needs nothing
    // further, as there are no collisions to forget.
    if (visible) {
        if (IPhysics* physics = getPhysics())
            physics->refresh();
        return;
    }
    IScript::tArray& objects = loop->collidedObjectArray;
    // The marks are cleared through the array, so this has to come before its length is set to 0.
    for (uint32_t i = 0; objects.data && i < objects.nElem; ++i)
        clearTouchedMarks(loop, static_cast<IObject**>(objects.data)[i]);
    // Only the lengths go to 0; the storage stays for later entries.
    loop->collidedObjectArray.nElem = 0;
    loop->objectCollisionTimeArray.nElem = 0;
    for (const char* name : {"collidedObjectArray", "objectCollisionTimeArray", "objectPathModifyTimeArray"})
        if (auto* array = cindervaleMember<IScript::tArray>("cCindervaleDynamicObjectControlScriptNativeStruct",
                                                            loop->dynamicObjectNativeStruct, name))
            array->nElem = 0;
}

// Brings the opponent into the race ahead of the player, or takes it out. Taken out, it has no AI
// control and counts as finished, which makes the step skip it.
void cCindervaleLoopScriptTutorial::setAIVisible(tStruct* loop, bool visible)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* opponent = cindervaleLoopTutorialCarOf(loop, 1);
    if (!KV_ASSERT_AS(GAME, opponent != nullptr, "carData != NULL"))
        return;
    setCarVisible(loop, 1, visible, true);
    opponent->aiControl = visible ? 1 : 0;
    opponent->finished = visible ? 0 : 1;
    if (!visible) {
        if (opponent->car)
            opponent->car->setMode(0);
        return;
    }
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopTutorialCarOf(loop, 0);
    cindervaleSetNumber(opponent->effectScriptEnvironment, "carFlashingVisible", 1.0f);
    // It joins on the player's lap, so it is not a lap behind from the start.
    opponent->laps = player ? player->laps : 0;
    if (opponent->car)
        opponent->car->setMode(3);
    opponent->resetCar = 1;
    auto* point = static_cast<IGraphNode*>(player ? player->nextMapPoint : nullptr);
    // Follows the first link at each point, also at forks, 6 links on from the player's next map
    // point. At a point without links the walk ends early and the opponent is placed there.
    for (int step = 0; point && step < OPPONENT_LEAD_POINTS; ++step) {
        if (!KV_ASSERT_AS(GAME, point->getNumLinks() > 0, "nextMapPoint->getNLinkedNodes() > 0"))
            break;
        point = point->getLinks()[0];
    }
    // Without a map point the opponent stays where it is, but is still shown and reset.
    if (point) {
        glm::vec4 position(0.0f);
        point->getPosition(position);
        if (opponent->car) {
            const float at[3] = {position.x, position.y, position.z};
            static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            opponent->car->setPosition(at);
            opponent->car->setRotation(IDENTITY);
        }
        // The record gets the new position along with the physics car, before the GPS update below
        // runs.
        opponent->worldPosition[0] = position.x;
        opponent->worldPosition[1] = position.y;
        opponent->worldPosition[2] = position.z;
    }
    // Set ahead of the update, so that the update already finds the reset asked for.
    opponent->resetGPS = 1;
    if (loop->gps)
        loop->gps->update();
}

// Sets the scene for stage 0. It leaves tutorialID and raceStarted alone; restartGameMode sets
// those before it calls here.
void cCindervaleLoopScriptTutorial::initGameMode(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptTutorialNativeStruct::NAME);
    if (!loop || !mode)
        return;
    for (float& time : loop->raceTimes)
        time = 0.0f;
    for (int c = 0; c < MAX_CARS; ++c)
        if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopTutorialCarOf(loop, c)) {
            // The four kinds of scoring start switched off; the stages turn on the ones they
            // teach.
            for (const char* name : {"isSpeedScoreEnabled", "isDriftScoreEnabled", "isDraftScoreEnabled", "isItemScoreEnabled"})
                cindervaleSetNumber(car->scoringEnvironment, name, 0.0f);
            cindervaleSetNumber(car->scoringEnvironment, "nitroUsed", 1.0f);
        }
    for (const char* name : {"visible", "nPlayerEntry", "calculateFinalTimeState", "timeBonusAdded"})
        if (int32_t* member = cindervaleMember<int32_t>(SUMMARY_STRUCT_NAME, loop->summaryScreenData, name))
            *member = 0;
    setDynamicGroupVisible(loop, false);
    setAIVisible(loop, false);
    mode->waitingForMessage = 1;
}

// Until this flag is set the step skips the cars, so neither the race times nor the stage timers
// run.
void cCindervaleLoopScriptTutorial::startGameMode(IScriptEnvironment* environment)
{
    if (auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptTutorialNativeStruct::NAME))
        mode->raceStarted = 1;
}

// Makes all cars drivable again and goes back to stage 0. The race then waits for startGameMode,
// as raceStarted is cleared.
void cCindervaleLoopScriptTutorial::restartGameMode(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptTutorialNativeStruct::NAME);
    if (!loop || !mode)
        return;
    for (int c = 0; c < MAX_CARS; ++c)
        if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopTutorialCarOf(loop, c)) {
            car->aiDrive = 0;
            // Cleared for the opponent too; initGameMode below sets it again when it hides that
            // car.
            car->finished = 0;
            cindervaleSetNumber(car->effectScriptEnvironment, "damageCar", 2.0f);
            if (c == 0)
                car->aiControl = 0;
        }
    mode->raceStarted = 0;
    clearHudText(loop, "infoText");
    clearHudText(loop, "encourageText");
    mode->tutorialID = 0;
    // Last, so that the opponent is out of the race again.
    initGameMode(environment);
}
