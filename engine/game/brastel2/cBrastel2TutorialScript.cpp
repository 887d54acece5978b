// cBrastel2TutorialScript: set-up and end, the OK button and the dialog input, and the frame.

#include "engine/game/brastel2/cBrastel2TutorialScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cPlaneObject.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2GameWindowInputComponent.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderComponent.h"
#include "engine/window/IWindowComponent.h"

#include <cmath>
#include <cstring>

namespace {


constexpr const char* BRASTEL2_TUTORIAL_STRUCT_NAME = "cBrastel2TutorialScriptNativeStruct";
// Indexed by message number, in step with OK_MESSAGES and the MESSAGE_ constants. A missing entry
// would be a null pointer, and collectObjects passes these names to strlen.
constexpr const char* const MESSAGE_NAMES[tBrastel2TutorialScriptData::NUM_TUTORIALS] = {
    "tutorial.controlInfo",          "tutorial.greetingsSir",          "tutorial.moving",
    "tutorial.conquering",           "tutorial.waterAndSwamp",         "tutorial.firstLandConquered",
    "tutorial.captureTheBadge",      "tutorial.firstBadgeCaptured",    "tutorial.aimOfTheGame",
    "tutorial.dragonIntroduction",   "tutorial.killADragon",           "tutorial.dragonKilled",
    "tutorial.towerIntroduction",    "tutorial.catapultIntroduction",  "tutorial.towerDestroyed",
    "tutorial.powerupIntroduction",  "tutorial.powerupCaptured",       "tutorial.lastBadgeToCapture",
    "tutorial.completed",
};
// Tells by message number which messages count as OK messages: entry 0, "tutorial.controlInfo",
// does, while entry 2, "tutorial.moving", does not. Inserting a message means inserting an entry
// at the same place in both tables.
constexpr bool OK_MESSAGES[tBrastel2TutorialScriptData::NUM_TUTORIALS] = {true,  true,  false, false, false, true,  false,
                                                    true,  true,  true,  false, true,  true,  false,
                                                    true,  false, true,  false, true};
constexpr float BLACK_PLANE_Z = 65.0f;
constexpr float PATH_Z = 86.0f;

// The game's block is looked up at each use and not kept, and the callers here test the result for
// null before they use it.
tBrastel2GameScriptData* brastel2TutorialGameOf(const tBrastel2TutorialScriptData* stmp)
{
    return cBrastel2GameScript::dataOf(stmp->gameScriptEnvironment);
}

// Goes through the script component to its environment, unlike the game's block, whose environment
// is stored directly.
tBrastel2PlayerControlScriptData* brastel2TutorialPlayerOf(const tBrastel2TutorialScriptData* stmp)
{
    return cBrastel2PlayerControlScript::dataOf(environmentOf(stmp->playerControlScriptComponent));
}

// Null when there is no game block, so callers need only one test for both a missing game and a
// missing target.
IRenderTarget* mainRenderTargetOf(const tBrastel2TutorialScriptData* stmp)
{
    const tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp);
    return game ? game->mainRenderTarget : nullptr;
}

} // namespace

cBrastel2TutorialScriptNativeStruct::cBrastel2TutorialScriptNativeStruct() : NativeStruct(BRASTEL2_TUTORIAL_STRUCT_NAME, sizeof(tBrastel2TutorialScriptData))
{
    // Names and types are given as text, and array lengths by the name of their constant. A member
    // that changes its type or name in the struct needs the same change here.
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, gameScriptComponent, "IScriptComponent*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, playerControlScriptComponent, "IScriptComponent*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, blinkingPathTimer, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, blinkingPathNearData, "cNearData*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, blinkingPathLineGeometry, "ILineGeometry*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, blinkingPathLineObject, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, messageObjects, "IObject*[NUM_TUTORIALS]");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, buttonOk, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, buttonOkHighlighted, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, pergamentTiny, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, pergamentSmall, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, pergamentLarge, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, pergamentWater, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, padreTuto, "IObject*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, okBoundingBox, "float[4]");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, inputComponent, "IInputComponent*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, cursor, "ICursor*");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, view, "IView *");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, inputComponentIndex, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, currentTutorial, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, nextTutorial, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, waterExplained, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, simultanTutorialId, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, firstLandConquered, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, conqueringExplained, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, isOverButton, "bool");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, blackPlanes, "IPlane*[NUM_BLACK_PLANES]");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, keyReturn, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, mousePosX, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, mousePosY, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, lastMousePosX, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, lastMousePosY, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2TutorialScriptData, level, "ILevel*");
    addTailPadding();
}

cBrastel2TutorialScript::cBrastel2TutorialScript()
{
    blockers = {LINK_TIMER};
}

cBrastel2TutorialScript::tData* cBrastel2TutorialScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel2TutorialScriptData>(environment, BRASTEL2_TUTORIAL_STRUCT_NAME);
}

IScriptEnvironment* cBrastel2TutorialScript::createEnvironment()
{
    // Has to use the same struct name as dataOf, which looks the block up by it.
    return createNativeStructEnvironment(BRASTEL2_TUTORIAL_STRUCT_NAME);
}

const char* cBrastel2TutorialScript::messageName(uint8_t index, bool lady)
{
    // Only the greetings message has a form of its own for a lady; for other messages the flag
    // makes no difference. An index past the table gives null, so a caller with an unchecked index
    // has to test the result.
    if (index >= tBrastel2TutorialScriptData::NUM_TUTORIALS)
        return nullptr;
    return index == MESSAGE_GREETINGS && lady ? "tutorial.greetingsLady" : MESSAGE_NAMES[index];
}

bool cBrastel2TutorialScript::isOkMessage(uint8_t index)
{
    // The range is tested first, so an index outside the table gives false and the table is not
    // read.
    return index < tBrastel2TutorialScriptData::NUM_TUTORIALS && OK_MESSAGES[index];
}

// ---- set-up -------------------------------------------------------------------------------

void cBrastel2TutorialScript::collectObjects(tBrastel2TutorialScriptData* stmp)
{
    ILevel* level = stmp->level;
    // 0xff stands for "no such group", and a missing level is treated alike: the members then stay
    // as they were.
    const uint8_t group = level ? level->getGroupIndex("tutorial") : 0xff;
    if (group == 0xff)
        return;
    const tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp);
    const bool lady = game && game->profile && game->profile->getGender() == IBrastel2Profile::GENDER_FEMALE;
    struct tSlot {
        const char* name;
        IObject** member;
    };
    // Pairs each object name with the address of the member that is to hold it, so that one loop
    // over the group can fill them all. The members must be null beforehand, because the search
    // takes a non-null member as already filled.
    std::vector<tSlot> slots;
    for (uint8_t i = 0; i < tBrastel2TutorialScriptData::NUM_TUTORIALS; ++i)
        slots.push_back({messageName(i, lady), &stmp->messageObjects[i]});
    slots.push_back({"tutorial.OK", &stmp->buttonOk});
    slots.push_back({"tutorial.OKHighlighted", &stmp->buttonOkHighlighted});
    slots.push_back({"tutorial.pergamentWater", &stmp->pergamentWater});
    slots.push_back({"tutorial.pergamentTiny", &stmp->pergamentTiny});
    slots.push_back({"tutorial.pergamentSmall", &stmp->pergamentSmall});
    slots.push_back({"tutorial.pergamentLarge", &stmp->pergamentLarge});
    slots.push_back({"tutorial.padreTuto", &stmp->padreTuto});
    const uint32_t count = level->getNObjectsInGroup(group);
    for (uint32_t i = 0; i < count; ++i) {
        IObject* object = level->getObjectFromGroup(group, i);
        const char* name = object ? object->getObjectName() : nullptr;
        if (!name)
            continue;
        // The objects are named "<name>(<number>)".
        const char* openingParenthesis = std::strchr(name, '(');
        // A name without a parenthesis is asserted and skipped, so that object is neither
        // collected nor hidden.
        if (!KV_ASSERT_AS(GAME, openingParenthesis != nullptr, "openingParenthesis != NULL"))
            continue;
        const size_t length = static_cast<size_t>(openingParenthesis - name);
        // Both the length and the characters must agree. For "tutorial.OK(12)" the length is 11,
        // which fits "tutorial.OK" but not "tutorial.OKHighlighted"; a comparison of the first
        // characters alone would accept both. When two objects share a name, the first one found
        // keeps the slot.
        for (tSlot& slot : slots)
            if (!*slot.member && std::strlen(slot.name) == length && std::strncmp(slot.name, name, length) == 0) {
                *slot.member = object;
                break;
            }
        // Applies to objects that fit no slot as well, such as the greeting for the other gender,
        // so nothing of the group shows until a message asks for it.
        showLevelObject(level, object, false);
    }
}

void cBrastel2TutorialScript::createBlackPlanes(tBrastel2TutorialScriptData* stmp)
{
    const tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp);
    IRenderTarget* target = mainRenderTargetOf(stmp);
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (!game || !target || !materials)
        return;
    // The planes leave open the area from minX to 800 and from minY + 152 upwards that init makes
    // the first game area. Plane 0, 152 high around minY + 75, covers minY - 1 to minY + 151;
    // plane 2 starts at x = 801. Plane 3 lies over the low end of plane 2, up to minY + 199, so
    // that strip stays black when only plane 2 is hidden. hideBlackPlane picks planes by their
    // place in this table.
    const float minX = game->gameAreaMin[0], minY = game->gameAreaMin[1];
    const float maxX = game->gameAreaMax[0], maxY = game->gameAreaMax[1];
    // Width, height and centre of each plane.
    const float planes[tBrastel2TutorialScriptData::NUM_BLACK_PLANES][4] = {
        {maxX - minX + 2.0f, 152.0f, (minX + maxX) / 2.0f, minY + 75.0f},
        {maxX - minX + 2.0f, 343.0f, (minX + maxX) / 2.0f, maxY - 171.0f},
        {maxX - 800.0f, maxY - minY, (maxX + 800.0f) / 2.0f + 1.0f, (minY + maxY) / 2.0f},
        {maxX - 800.0f, 200.0f, (maxX + 800.0f) / 2.0f + 1.0f, minY + 99.0f},
    };
    for (int i = 0; i < tBrastel2TutorialScriptData::NUM_BLACK_PLANES; ++i) {
        auto* plane = kernelNew<IPlane>(ClassID::PLANE);
        // A plane that could not be created is left out, and the other planes are still made. kill
        // skips null entries for the same reason.
        if (!plane)
            continue;
        stmp->blackPlanes[i] = plane;
        plane->setSize(planes[i][0], planes[i][1]);
        plane->build(materials->getMaterial("plane", cMaterialManager::VARIANT_ORDINARY));
        IObject* object = plane->getObject();
        colourObject(object, 0.0f, 0.0f, 0.0f, 1.0f);
        placeObject(object, planes[i][2], planes[i][3], BLACK_PLANE_Z);
        if (cRenderComponent* render = renderComponentOf(object))
            target->addRenderComponent(render);
    }
}

// Takes the plane off the render target but does not free it: it stays in blackPlanes until kill
// releases it. A missing plane or target makes the call do nothing.
void cBrastel2TutorialScript::hideBlackPlane(tBrastel2TutorialScriptData* stmp, int index)
{
    IPlane* plane = stmp->blackPlanes[index];
    IRenderTarget* target = mainRenderTargetOf(stmp);
    if (cRenderComponent* render = plane ? renderComponentOf(plane->getObject()) : nullptr; render && target)
        target->removeRenderComponent(render);
}

// Finds the towers among the capturable entities by their "shootingEnabled" parameter, so both
// kinds of tower are reached without knowing their scripts, and entities without the parameter are
// left alone. Shooting and visibility are switched together, so that a hidden tower does not fire.
void cBrastel2TutorialScript::switchTowers(tBrastel2TutorialScriptData* stmp, bool on)
{
    tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp);
    if (!game)
        return;
    for (uint32_t i = 0; i < game->nCapturableEntityScriptComponents; ++i) {
        IScriptEnvironment* entity = environmentOf(game->capturableEntityScriptComponents[i]);
        if (!entity || !entity->hasParameter("shootingEnabled"))
            continue;
        setParameter<int8_t>(entity, "shootingEnabled", on ? 1 : 0);
        if (IObject* const* object = parameterOf<IObject*>(entity, "object"))
            showLevelObject(game->level, *object, on);
    }
}

void cBrastel2TutorialScript::init(IScriptEnvironment* environment)
{
    tBrastel2TutorialScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    auto* keys = new cBrastel2GameWindowInputComponent();
    stmp->inputComponent = keys;
    // The component is given the addresses of fields in this block, and step reads the input from
    // those fields. All five codes share keyReturn, so step has a single value to test, and the
    // mouse click on the button can use it too.
    for (uint16_t keyCode : {28, 156, 400, 488, 463})
        keys->bindControl(keyCode, &stmp->keyReturn);
    keys->bindControl(240, &stmp->mousePosX);
    keys->bindControl(241, &stmp->mousePosY);
    keys->bindControl(243, &stmp->mouseButton0);
    IInput* input = inputSystem();
    // The index is kept because openForMessage needs it to make this component the active one;
    // 0xff marks that there is no input system.
    stmp->inputComponentIndex = input ? input->registerInputComponent(keys, 0) : 0xff;

    collectObjects(stmp);

    // The near data belongs to this script. Its factor is what step changes to make the path
    // blink, and it reaches the picture through the line's render component, to which it is
    // attached below.
    stmp->blinkingPathNearData = new cNearData;
    stmp->blinkingPathNearData->factor = 1.0f;
    IRenderTarget* target = mainRenderTargetOf(stmp);
    KV_ASSERT_AS(GAME, target != nullptr, "gameData->mainRenderTarget != NULL");
    stmp->blinkingPathLineObject = createLineObject("line", PATH_Z, 2.0f, target, &stmp->blinkingPathLineGeometry);
    if (cRenderComponent* render = renderComponentOf(stmp->blinkingPathLineObject))
        render->setLightData(stmp->blinkingPathNearData);

    createBlackPlanes(stmp);
    // The towers stay hidden and silent from the start of the course until switchTowers is called
    // with true.
    switchTowers(stmp, false);
    if (const tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp)) {
        const float minX = game->gameAreaMin[0], minY = game->gameAreaMin[1];
        // The rectangle left free by the black planes, as a closed outline: the first corner is
        // repeated as the fifth point. A change to the 152, 800 or 428 here has to agree with the
        // sizes in createBlackPlanes.
        const glm::vec2 area[] = {{minX, minY + 152.0f}, {800.0f, minY + 152.0f}, {800.0f, 428.0f}, {minX, 428.0f},
                                  {minX, minY + 152.0f}};
        initNewGameArea(stmp, area, 5, 28.0f, 300.0f);
    }
    // No message is shown, waiting or remembered. step shows a message only when nextTutorial is
    // below NUM_TUTORIALS, so the course rests until something sets it.
    stmp->currentTutorial = stmp->nextTutorial = stmp->simultanTutorialId = tBrastel2TutorialScriptData::NO_TUTORIAL;
    stmp->waterExplained = 0;
    stmp->conqueringExplained = 0;
    // The level rules start the course when the level has faded in; a level started without a
    // fade-in ("-loadLevel") plays already and would never start it.
    if (const tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp); game && game->levelStartState == tBrastel2GameScriptData::LEVEL_START_PLAYING)
        stmp->nextTutorial = 0;
}

void cBrastel2TutorialScript::kill(IScriptEnvironment* environment)
{
    tBrastel2TutorialScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Fetched once at the start, as the line object has to be taken off this target when it is
    // destroyed.
    IRenderTarget* target = mainRenderTargetOf(stmp);
    if (stmp->blinkingPathLineObject) {
        // The render component lets go of the near data first, because the data is deleted a few
        // lines further down.
        if (cRenderComponent* render = renderComponentOf(stmp->blinkingPathLineObject))
            render->setLightData(nullptr);
        destroyOwnObject(stmp->blinkingPathLineObject, target);
        // The geometry was handed out by createLineObject together with the object, so only the
        // pointer is cleared here.
        stmp->blinkingPathLineGeometry = nullptr;
    }
    delete stmp->blinkingPathNearData;
    stmp->blinkingPathNearData = nullptr;
    // The component is made inactive and unregistered before it is deleted; otherwise the input
    // system would keep a pointer to freed memory.
    if (IInput* input = inputSystem()) {
        input->setActiveInputComponent(0, 0xff);
        if (stmp->inputComponent)
            input->unregisterInputComponent(stmp->inputComponent);
    }
    delete stmp->inputComponent;
    stmp->inputComponent = nullptr;
    stmp->inputComponentIndex = 0xff;
    for (int i = 0; i < tBrastel2TutorialScriptData::NUM_BLACK_PLANES; ++i) {
        if (!stmp->blackPlanes[i])
            continue;
        // The plane leaves the render target before it is released, so that the target does not
        // hold a render component whose plane is gone.
        hideBlackPlane(stmp, i);
        releaseObject(stmp->blackPlanes[i]);
        stmp->blackPlanes[i] = nullptr;
    }
}

// ---- OK button and input ------------------------------------------------------------------

void cBrastel2TutorialScript::computeOkBox(tBrastel2TutorialScriptData* stmp)
{
    // Cleared first, so that without the button or its bounds the box is empty and lies at the
    // origin. mouseOverOk then holds only for the exact point (0, 0).
    float* box = stmp->okBoundingBox;
    box[0] = box[1] = box[2] = box[3] = 0.0f;
    IObject* look = stmp->buttonOkHighlighted;
    auto* bounds = look ? dynamic_cast<cSpacePartitionComponent*>(look->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                        : nullptr;
    if (!bounds)
        return;
    glm::vec4 minimum, maximum;
    bounds->getBoundingBox(minimum, maximum);
    const float* world = bounds->getObjectTranform();
    // Elements 12 and 13 are the translation of a 4 x 4 matrix. Only they are added to the
    // object's own bounds, so the box fits a button that is neither turned nor scaled: a minimum
    // of -20 on a button at x = 400 gives a left edge of 380.
    box[0] = minimum.x + world[12];
    box[1] = minimum.y + world[13];
    box[2] = maximum.x + world[12];
    box[3] = maximum.y + world[13];
}

bool cBrastel2TutorialScript::mouseOverOk(const tBrastel2TutorialScriptData* stmp)
{
    // The mouse position goes from window coordinates to the view's, then to normalized ones, and
    // is scaled to the game's WIDTH x HEIGHT, in which okBoundingBox is kept. A normalized 0.5
    // becomes half of WIDTH whatever the size of the window. The edges of the box count as inside.
    float point[2] = {stmp->mousePosX, stmp->mousePosY};
    if (IWindowComponent* view = stmp->view) {
        point[0] -= view->x;
        point[1] -= view->y;
        view->toNormalized(point);
    }
    const float x = point[0] * cBrastel2::WIDTH;
    const float y = point[1] * cBrastel2::HEIGHT;
    const float* box = stmp->okBoundingBox;
    return x >= box[0] && y >= box[1] && x <= box[2] && y <= box[3];
}

void cBrastel2TutorialScript::highlightOk(tBrastel2TutorialScriptData* stmp, bool highlighted)
{
    if (highlighted) {
        showLevelObject(stmp->level, stmp->buttonOk, false);
        showLevelObject(stmp->level, stmp->buttonOkHighlighted, true);
        // step calls this at each mouse movement over the button, so the sound is tied to the
        // change from outside to inside. That is why isOverButton is set only after the test.
        if (!stmp->isOverButton)
            playSoundCue("menu_move");
        stmp->isOverButton = true;
    } else {
        stmp->isOverButton = false;
        showLevelObject(stmp->level, stmp->buttonOkHighlighted, false);
        showLevelObject(stmp->level, stmp->buttonOk, true);
    }
}

void cBrastel2TutorialScript::openForMessage(tBrastel2TutorialScriptData* stmp)
{
    // The pause is also what lets step listen to the OK button, which it does only while the game
    // is paused.
    if (tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp))
        game->paused = 1;
    if (stmp->cursor)
        stmp->cursor->setVisible(1);
    if (const tBrastel2PlayerControlScriptData* player = brastel2TutorialPlayerOf(stmp)) {
        // The mouse fields are taken over from the player's script, as this component was not the
        // active one until now. With the last position set to the same value, step sees a movement
        // only when the mouse really moves.
        stmp->mousePosX = stmp->lastMousePosX = player->mouseX;
        stmp->mousePosY = stmp->lastMousePosY = player->mouseY;
    }
    if (IInput* input = inputSystem())
        input->setActiveInputComponent(0, stmp->inputComponentIndex);
}

void cBrastel2TutorialScript::closeForMessage(tBrastel2TutorialScriptData* stmp)
{
    if (tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp))
        game->paused = 0;
    tBrastel2PlayerControlScriptData* player = brastel2TutorialPlayerOf(stmp);
    // Without a player block the game still goes on, but the input is not handed over.
    if (!player)
        return;
    // The player's script gets the mouse back where the message left it. Current and previous
    // position are equal, so the time spent in the message does not look like one large movement.
    player->mouseX = player->prevMouseX = stmp->mousePosX;
    player->mouseY = player->prevMouseY = stmp->mousePosY;
    if (IInput* input = inputSystem())
        input->setActiveInputComponent(0, static_cast<uint8_t>(player->inputComponentIndex));
    // The click that closed the message does not act in the game.
    player->lastMouseButton0 = 1.0f;
    player->waitForMouseButtonRelease = 1;
}

// Unlike the other messages queued in step, this one does not close the open dialog. The current
// message is saved in simultanTutorialId, because step overwrites currentTutorial when it shows
// the queued one.
void cBrastel2TutorialScript::queueWaterMessage(tBrastel2TutorialScriptData* stmp)
{
    stmp->simultanTutorialId = stmp->currentTutorial;
    stmp->nextTutorial = MESSAGE_WATER;
}

// ---- the frame ----------------------------------------------------------------------------

void cBrastel2TutorialScript::step(IScriptEnvironment* environment)
{
    tBrastel2TutorialScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    tBrastel2GameScriptData* game = brastel2TutorialGameOf(stmp);
    const uint8_t* hudDialog = game ? parameterOf<uint8_t>(game->hudScriptEnvironment, "dialogType") : nullptr;
    // The button reacts only while the game is paused and the HUD has no dialog of its own open,
    // so a key press meant for a HUD dialog does not close the message beneath it.
    if ((!hudDialog || *hudDialog == 0) && game && game->paused) {
        // The button's look is worked out only after a movement, so it keeps its state while the
        // mouse rests.
        if (stmp->mousePosX != stmp->lastMousePosX || stmp->mousePosY != stmp->lastMousePosY) {
            stmp->lastMousePosX = stmp->mousePosX;
            stmp->lastMousePosY = stmp->mousePosY;
            highlightOk(stmp, mouseOverOk(stmp));
        }
        // Only the change from 0 to pressed over the button counts as a click; the release just
        // updates the last value. Holding the button down therefore gives one click. It sets
        // keyReturn, so mouse and keyboard close the dialog by the same path.
        if (stmp->mouseButton0 != stmp->lastMouseButton0) {
            if (stmp->lastMouseButton0 == 0.0f && mouseOverOk(stmp))
                stmp->keyReturn = 1.0f;
            stmp->lastMouseButton0 = stmp->mouseButton0;
        }
        if (stmp->keyReturn != 0.0f) {
            // Cleared before the dialog is closed, so that one press does not also close the
            // message that follows.
            stmp->keyReturn = 0.0f;
            closeDialog(stmp);
            playSoundCue("menu_select");
        }
    }

    // The factor is a triangle wave with a period of two seconds: a timer of 0 gives 1, 0.5 gives
    // 0.5, 1 gives 0, 1.5 gives 0.5 and 2 gives 1 again. It does not depend on the pause, so the
    // path also blinks behind an open message.
    stmp->blinkingPathTimer += dt;
    if (stmp->blinkingPathTimer > 2.0f)
        stmp->blinkingPathTimer = 0.0f;
    if (stmp->blinkingPathNearData)
        stmp->blinkingPathNearData->factor = std::fabs(1.0f - stmp->blinkingPathTimer);

    tBrastel2PlayerControlScriptData* player = brastel2TutorialPlayerOf(stmp);
    // A speedModifier below 1 means that the ground slows the player, which is the moment to
    // explain water and swamp. The flag makes this happen once in a course.
    if (player && !stmp->waterExplained && player->speedModifier < 1.0f) {
        stmp->waterExplained = 1;
        queueWaterMessage(stmp);
    }
    // Pressing the key for drawing moves the course on to the conquering message, but only from
    // the moving message onwards and while a valid message is current, so a key press during the
    // greetings does not skip them.
    if (player && !stmp->conqueringExplained && stmp->currentTutorial >= MESSAGE_MOVING &&
        stmp->currentTutorial < tBrastel2TutorialScriptData::NUM_TUTORIALS && player->keyEnter != 0.0f) {
        closeDialog(stmp);
        stmp->nextTutorial = MESSAGE_CONQUERING;
    }
    // nextTutorial is a queue with a single place, filled by init, the code above and
    // callFunction, and a later value replaces an earlier one. As it is read at the end of the
    // frame, a message queued above appears in the same frame. It is emptied before showDialog, so
    // the message is not opened again in the next frame.
    if (stmp->nextTutorial < tBrastel2TutorialScriptData::NUM_TUTORIALS) {
        stmp->currentTutorial = stmp->nextTutorial;
        stmp->nextTutorial = tBrastel2TutorialScriptData::NO_TUTORIAL;
        showDialog(stmp, stmp->currentTutorial);
    }
}

int cBrastel2TutorialScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastel2TutorialScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    // The event is accepted, so the caller gets 1, but the course does not react to it.
    if (std::strcmp(name, "gateOpened") == 0)
        return 1;
    if (std::strcmp(name, "firstLandConquered") == 0) {
        // This event can come with later conquests too; only the first one changes the course, and
        // repeats are answered with 1 and otherwise ignored.
        if (stmp->firstLandConquered)
            return 1;
        stmp->firstLandConquered = 1;
        // An empty list of points takes the blinking path away, as its task has been done.
        setPath(stmp, {});
        closeDialog(stmp);
        stmp->nextTutorial = MESSAGE_FIRST_LAND;
        return 1;
    }
    // Events that simply replace the open message by another. A new event of this kind needs only
    // a line here.
    const struct {
        const char* event;
        uint8_t next;
    } events[] = {{"firstBadgeCaptured", MESSAGE_FIRST_BADGE},
                  {"dragonCaptured", MESSAGE_DRAGON_KILLED},
                  {"towerDestroyed", MESSAGE_TOWER_DESTROYED},
                  {"powerupPickedUp", MESSAGE_POWERUP_CAPTURED},
                  {"tutorialFinished", MESSAGE_COMPLETED}};
    for (const auto& entry : events)
        if (std::strcmp(name, entry.event) == 0) {
            closeDialog(stmp);
            // Set after closeDialog, so the message of the event stands whatever closeDialog
            // leaves in nextTutorial. The message itself opens in the next step.
            stmp->nextTutorial = entry.next;
            return 1;
        }
    return 0;
}
