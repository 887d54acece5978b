/*
 * Drives the level editor from keys and mouse events, keeping the session's state in one
 * tEditorScriptData block held by the script environment. Once init has bound the key map to
 * floats in that block, the input component writes them as key events arrive, and step reads them,
 * runs at most one command and clears the command keys. Mouse events come separately, as a
 * function name and a text of parameters, and pick, select or drag depending on the mode.
 * Selecting, moving and turning go through actions pushed on a shared queue; an action stays open
 * in the block during a drag, so many mouse moves make one undo step. kill has to run before the
 * block goes, because the input component still points into it.
 */
#include "engine/application/editor/cEditorScript.h"

#include "engine/base/IAction.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cAction.h"
#include "engine/base/cActionQueue.h"
#include "engine/base/cLevel.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cObjectPicker.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

cSelectionList* selectionList()
{
    // Looked up on each call and not kept, and the result can be null, so callers test it before
    // use.
    return kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST);
}

cActionQueue* actionQueue()
{
    return kernelSingleton<cActionQueue>(ClassID::ACTION_QUEUE);
}

// A new action, pushed on the queue.
IAction* pushNewAction()
{
    auto* action = kernelNew<IAction>(ClassID::ACTION);
    // The action is returned even when there is no queue to hold it, and null comes back when none
    // could be created; callers check for that.
    if (action)
        if (cActionQueue* queue = actionQueue())
            queue->push(action);
    return action;
}

bool isSelectionStep(IAction* action)
{
    // A null action, or one that is not a cAction, fails the cast and so counts as a real change.
    auto* made = dynamic_cast<cAction*>(action);
    return made && made->getType() == cAction::SELECT;
}

// Whether an action that is more than a change of the selection lies between the indices.
bool changeAmong(cActionQueue* queue, int32_t from, int32_t to)
{
    // Both ends are included. An empty range such as 0 to -1, met after the first action is
    // undone, gives false.
    for (int32_t i = from; i <= to; ++i)
        if (!isSelectionStep(queue->getAction(i)))
            return true;
    return false;
}

// Ctrl+Z takes back one change, with the changes of the selection made since the change before
// it (the click that selected what Delete then deleted): two deletes with a click between them
// come back with two Ctrl+Z. Where no change is left to take back, one change of the selection.
void undoOneChange(cActionQueue* queue)
{
    // The top is the index of the last applied action, -1 when nothing is left. With select,
    // delete, select, delete the top is 3: the first call undoes 3 and stops; the second undoes
    // the select at 2, sees the delete at 1 still below, goes on and undoes that too.
    while (queue->getTop() >= 0) {
        // Read before the undo, which moves the top to another action.
        const bool selectionOnly = isSelectionStep(queue->getAction(queue->getTop()));
        queue->undo();
        // Stops after a real change, or after a selection step with only selection steps below it,
        // so the earliest clicks come back one at a time.
        if (!selectionOnly || !changeAmong(queue, 0, queue->getTop()))
            return;
    }
}

// Ctrl+Y the other way: the changes of the selection up to the next change, and that change.
void redoOneChange(cActionQueue* queue)
{
    // The index of the newest action; an empty queue gives -1 and the loop does not run.
    const int32_t last = static_cast<int32_t>(queue->getNumActions()) - 1;
    while (queue->getTop() < last) {
        const bool selectionOnly = isSelectionStep(queue->getAction(queue->getTop() + 1));
        queue->redo();
        // With select, delete, select, delete all undone, the first call redoes 0 and 1, the
        // second 2 and 3. Selection steps after the last change are redone one per call.
        if (!selectionOnly || !changeAmong(queue, queue->getTop() + 1, last))
            return;
    }
}

// The pointer to member names a float without naming a block, so one constant table can be bound
// to whichever data block init receives.
struct tKeyBinding {
    uint16_t keyCode;
    uint8_t modifiers;
    float tEditorScriptData::*member;
};

constexpr uint8_t CTRL = IInput::MODIFIER_CTRL;
constexpr uint8_t SHIFT = IInput::MODIFIER_SHIFT;

// The two Ctrl entries must stay first, because handleKeyevent tells held keys from pulses by
// index. The number of rows has to equal NUM_KEYS: a missing row would leave a null member pointer
// for init to use. One key code may appear with several modifier masks, each with its own float.
const tKeyBinding kKeymap[cEditorScriptInputComponent::NUM_KEYS] = {
    {29, 0, &tEditorScriptData::keyControlDown}, {157, 0, &tEditorScriptData::keyControlDown},
    {200, 0, &tEditorScriptData::keyUp},         {208, 0, &tEditorScriptData::keyDown},
    {203, 0, &tEditorScriptData::keyLeft},       {205, 0, &tEditorScriptData::keyRight},
    {1, 0, &tEditorScriptData::keyEsc},          {16, 0, &tEditorScriptData::keyQ},
    {17, 0, &tEditorScriptData::keyW},           {18, 0, &tEditorScriptData::keyE},
    {35, 0, &tEditorScriptData::keyH},           {44, CTRL, &tEditorScriptData::keyCtrlZ},
    {21, CTRL, &tEditorScriptData::keyCtrlY},    {31, CTRL, &tEditorScriptData::keyCtrlS},
    {31, CTRL | SHIFT, &tEditorScriptData::keyCtrlShiftS},
    {210, 0, &tEditorScriptData::keyInsert},     {211, 0, &tEditorScriptData::keyDelete},
    {49, CTRL, &tEditorScriptData::keyCtrlN},    {34, 0, &tEditorScriptData::keyG},
    {2, 0, &tEditorScriptData::key1},            {3, 0, &tEditorScriptData::key2},
    {4, 0, &tEditorScriptData::key3},            {5, 0, &tEditorScriptData::key4},
    {33, 0, &tEditorScriptData::keyF},           {33, SHIFT, &tEditorScriptData::keyShiftF},
    {32, CTRL, &tEditorScriptData::keyCtrlD},    {38, 0, &tEditorScriptData::keyL},
};

} // namespace

// ---- native structs -------------------------------------------------------------------------

cEditorScriptNativeStruct::cEditorScriptNativeStruct()
    : NativeStruct("cEditorScriptNativeStruct", sizeof(tEditorScriptData))
{
    using T = tEditorScriptData;
    // Types are given as text beside each member, so a member added to or retyped in
    // tEditorScriptData has to be changed here by hand as well.
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor*");
    NATIVE_STRUCT_MEMBER(T, view, "IView*");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "IRenderTarget*");
    NATIVE_STRUCT_MEMBER(T, frozenInstanceIds, "uint32*");
    NATIVE_STRUCT_MEMBER(T, selectAction, "IAction*");
    NATIVE_STRUCT_MEMBER(T, moveAction, "IAction*");
    NATIVE_STRUCT_MEMBER(T, rotateAction, "IAction*");
    // The struct writes this length as 260, which is MAX_PATH on Windows.
    NATIVE_STRUCT_MEMBER(T, levelFileName, "char[MAX_PATH]");
    NATIVE_STRUCT_MEMBER(T, graphNames, "char**");
    NATIVE_STRUCT_MEMBER(T, graphLineGeometries, "ILineGeometry**");
    NATIVE_STRUCT_MEMBER(T, graphLineObjects, "IObject**");
    NATIVE_STRUCT_MEMBER(T, nGraphs, "uint32");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
    NATIVE_STRUCT_MEMBER(T, mouseX, "float");
    NATIVE_STRUCT_MEMBER(T, mouseY, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseX, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseY, "float");
    NATIVE_STRUCT_MEMBER(T, keyControlDown, "float");
    NATIVE_STRUCT_MEMBER(T, key1, "float");
    NATIVE_STRUCT_MEMBER(T, key2, "float");
    NATIVE_STRUCT_MEMBER(T, key3, "float");
    NATIVE_STRUCT_MEMBER(T, key4, "float");
    NATIVE_STRUCT_MEMBER(T, keyE, "float");
    NATIVE_STRUCT_MEMBER(T, keyF, "float");
    NATIVE_STRUCT_MEMBER(T, keyG, "float");
    NATIVE_STRUCT_MEMBER(T, keyH, "float");
    NATIVE_STRUCT_MEMBER(T, keyL, "float");
    NATIVE_STRUCT_MEMBER(T, keyQ, "float");
    NATIVE_STRUCT_MEMBER(T, keyW, "float");
    NATIVE_STRUCT_MEMBER(T, keyInsert, "float");
    NATIVE_STRUCT_MEMBER(T, keyDelete, "float");
    NATIVE_STRUCT_MEMBER(T, keyCtrlD, "float");
    NATIVE_STRUCT_MEMBER(T, keyCtrlN, "float");
    NATIVE_STRUCT_MEMBER(T, keyCtrlS, "float");
    NATIVE_STRUCT_MEMBER(T, keyCtrlY, "float");
    NATIVE_STRUCT_MEMBER(T, keyCtrlZ, "float");
    NATIVE_STRUCT_MEMBER(T, keyCtrlShiftS, "float");
    NATIVE_STRUCT_MEMBER(T, keyShiftF, "float");
    NATIVE_STRUCT_MEMBER(T, nFrozenInstanceIds, "uint16");
    NATIVE_STRUCT_MEMBER(T, defaultNumOfFrozenInstances, "uint16");
    NATIVE_STRUCT_MEMBER(T, objectNamesNotToSave, "char**");
    NATIVE_STRUCT_MEMBER(T, graphLineGeometryWidth, "float");
    NATIVE_STRUCT_MEMBER(T, actionEnabled, "uint8");
    NATIVE_STRUCT_MEMBER(T, editorIsActive, "uint8");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, state, "uint8");
    NATIVE_STRUCT_MEMBER(T, graphType, "int8");
    NATIVE_STRUCT_MEMBER(T, prevMouseButtonState, "uint8");
    NATIVE_STRUCT_MEMBER(T, isGraphLineArrowsEnabled, "uint8");
    // Seven one-byte members come before this one, so it rounds their run up to eight bytes.
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    // With 8-byte pointers, the width float and the eight single bytes end 12 bytes after the last
    // pointer, and alignment adds four more that belong to no member but are counted in the sizeof
    // given above.
    addTailPadding();
}

cEditorRightPanelScriptNativeStruct::cEditorRightPanelScriptNativeStruct()
    : NativeStruct("cEditorRightPanelScriptNativeStruct", sizeof(tEditorRightPanelScriptData))
{
    using T = tEditorRightPanelScriptData;
    NATIVE_STRUCT_MEMBER(T, lastMouseX, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseY, "float");
    addTailPadding();
}

// ---- input component ------------------------------------------------------------------------

cEditorScriptInputComponent::cEditorScriptInputComponent()
{
    // Targets start as null, so a key event that comes before init has bound them writes nothing.
    for (uint16_t i = 0; i < NUM_KEYS; ++i)
        keymap[i] = {kKeymap[i].keyCode, kKeymap[i].modifiers, nullptr};
    valid = 1;
}

bool cEditorScriptInputComponent::resolve()
{
    // There is nothing to load, so this cannot fail.
    valid = 1;
    return true;
}

uint16_t cEditorScriptInputComponent::getKeymapCode(uint16_t index)
{
    // The assertion also yields its condition, so an index out of range is reported and answered
    // with 0 instead of reading past the array.
    return KV_ASSERT_AS(APPLICATION, index < NUM_KEYS, "index < nKeymap") ? keymap[index].keyCode : 0;
}

uint8_t cEditorScriptInputComponent::getControlState(uint16_t index)
{
    return KV_ASSERT_AS(APPLICATION, index < NUM_KEYS, "index < nKeymap") ? keymap[index].modifiers : 0;
}

// Turns an event into the bound float: a press writes 1.0, holding writes 1.0 for the two Ctrl
// entries and 0.0 for the rest, and other events, a release among them, write 0.0.
void cEditorScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (!KV_ASSERT_AS(APPLICATION, index < NUM_KEYS, "index < nKeymap"))
        return;
    float value = 0.0f;
    if (eventType == IInput::EVENT_PRESS)
        value = 1.0f;
    else if (eventType == IInput::EVENT_HELD)
        // Only Ctrl stays down while held: every other key is a one-frame pulse.
        value = index <= 1 ? 1.0f : 0.0f;
    else if (eventType == 9)
        LOG_ASSERT_TEXT(APPLICATION, "FAILED");
    // The target is null before init and after kill.
    if (keymap[index].value)
        *keymap[index].value = value;
}

void cEditorScriptInputComponent::setControlValue(uint16_t index, float value)
{
    // Unlike handleKeyevent, this ignores a bad index silently and stores the value as it is; axis
    // events arrive here too.
    if (index < NUM_KEYS && keymap[index].value)
        *keymap[index].value = value;
}

void cEditorScriptInputComponent::bindKey(uint16_t keyCode, float* value, uint8_t modifiers)
{
    // The modifier mask must match exactly: binding code 31 with CTRL leaves the CTRL and SHIFT
    // entry of the same code alone. A null value unbinds, as kill does.
    for (tEntry& entry : keymap)
        if (entry.keyCode == keyCode && entry.modifiers == modifiers)
            entry.value = value;
}

// ---- script ---------------------------------------------------------------------------------

cEditorScript::cEditorScript() : inputComponent(new cEditorScriptInputComponent) {}

cEditorScript::~cEditorScript()
{
    // Gives up the component made in the constructor. Its float pointers must have been cleared by
    // kill by then, or stay unused.
    releaseObject(inputComponent);
}

tEditorScriptData* cEditorScript::dataOf(IScriptEnvironment* environment)
{
    // Null for a null environment, so callers need only one check on the block.
    return environment ? static_cast<tEditorScriptData*>(environment->getParameter(STRUCT_NAME)) : nullptr;
}

IScriptEnvironment* cEditorScript::createEnvironment()
{
    // Uses the same name that dataOf looks up; the two must stay equal or the block is not found.
    return createNativeStructEnvironment(STRUCT_NAME);
}

void cEditorScript::init(IScriptEnvironment* environment)
{
    tEditorScriptData* stmp = dataOf(environment);
    if (!KV_ASSERT_AS(APPLICATION, stmp != NULL, "stmp != NULL"))
        return;
    // There is one input component for the script, so running init with another environment moves
    // all keys over to that environment's block.
    for (const tKeyBinding& binding : kKeymap)
        inputComponent->bindKey(binding.keyCode, &(stmp->*binding.member), binding.modifiers);
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT)) {
        // The keys are already bound at this point, so the first event after registration has
        // somewhere to go. The returned index is kept because activating the component in scope 1
        // needs it.
        stmp->inputComponentIndex = input->registerInputComponent(inputComponent, 1);
        input->setActiveInputComponent(1, stmp->inputComponentIndex);
    }
    loadEditorIni(stmp);
    if (stmp->level)
        stmp->level->getObject(GRAPH_NODE_BOX);
    // Set after the settings are loaded, so the editor starts in select mode with no open action
    // and no armed drag whatever was loaded.
    stmp->state = cEditorScriptNativeStruct::STATE_SELECT;
    stmp->selectAction = nullptr;
    stmp->moveAction = nullptr;
    stmp->rotateAction = nullptr;
    stmp->actionEnabled = 0;
    stmp->isGraphLineArrowsEnabled = 1;
    updateGraphs(stmp);
}

void cEditorScript::step(IScriptEnvironment* environment)
{
    if (tEditorScriptData* stmp = dataOf(environment))
        stepInput(stmp);
}

void cEditorScript::kill(IScriptEnvironment* environment)
{
    tEditorScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Unregistered before anything is freed, so no key event reaches the component during the
    // teardown.
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->unregisterInputComponent(inputComponent);
    stmp->inputComponentIndex = 255;
    // Released with free, so code that grows this list has to allocate it with malloc or realloc.
    std::free(stmp->frozenInstanceIds);
    stmp->frozenInstanceIds = nullptr;
    // Cleared along with the pointer, since pickObject adds the count to the pointer to find the
    // end of the list.
    stmp->nFrozenInstanceIds = 0;
    stmp->defaultNumOfFrozenInstances = 0;
    if (stmp->objectNamesNotToSave) {
        // The list has no count: a null pointer marks its end. Each name and the array itself are
        // separate allocations.
        for (char** name = stmp->objectNamesNotToSave; *name; ++name)
            std::free(*name);
        std::free(stmp->objectNamesNotToSave);
        stmp->objectNamesNotToSave = nullptr;
    }
    // Removes the first graph again and again, so the loop ends only because removeGraphGeometry
    // lowers nGraphs.
    while (stmp->nGraphs > 0)
        removeGraphGeometry(stmp, 0);
    // The key map points into this block, which goes with the environment.
    for (const tKeyBinding& binding : kKeymap)
        inputComponent->bindKey(binding.keyCode, nullptr, binding.modifiers);
}

// Routes a call by name; a missing block, a null name and an unknown name all give 0. Hover and
// leave also give 0 while the editor is inactive, whereas click, move and release test that
// themselves and then answer 1.
int cEditorScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tEditorScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    // sscanf needs a real string. On an empty one it returns EOF, so the handlers that assert on
    // the number of fields report it and keep the old values.
    const char* text = parameters ? parameters : "";
    if (std::strcmp(name, "onMouseOver") == 0)
        return stmp->editorIsActive ? onMouseOver(stmp, text) : 0;
    if (std::strcmp(name, "onMouseClick") == 0)
        return onMouseClick(stmp, text);
    if (std::strcmp(name, "onMouseLeave") == 0)
        return stmp->editorIsActive ? onMouseLeave(stmp, text) : 0;
    if (std::strcmp(name, "onMouseMove") == 0)
        return onMouseMove(stmp, text);
    if (std::strcmp(name, "onMouseRelease") == 0)
        return onMouseRelease(stmp, text);
    if (std::strcmp(name, "hideGraphs") == 0) {
        hideGraphs(stmp);
        return 1;
    }
    if (std::strcmp(name, "showGraphs") == 0) {
        showGraphs(stmp);
        return 1;
    }
    return 0;
}

// ---- keys -----------------------------------------------------------------------------------

void cEditorScript::stepInput(tEditorScriptData* stmp)
{
    using S = cEditorScriptNativeStruct;
    // One branch runs per frame and earlier ones win: with W and Delete pressed in the same frame,
    // the mode changes and the delete is dropped when the keys are cleared below. A mode key for
    // the mode already active does not take the branch.
    if (stmp->keyQ != 0.0f && stmp->state != S::STATE_SELECT) {
        LOG_DBG(APPLICATION, 0, "Select mode");
        stmp->state = S::STATE_SELECT;
    } else if (stmp->keyW != 0.0f && stmp->state != S::STATE_MOVE) {
        LOG_DBG(APPLICATION, 0, "Move mode");
        stmp->state = S::STATE_MOVE;
    } else if (stmp->keyE != 0.0f && stmp->state != S::STATE_ROTATE) {
        LOG_DBG(APPLICATION, 0, "Rotate mode");
        stmp->state = S::STATE_ROTATE;
    } else if (stmp->keyG != 0.0f && stmp->state != S::STATE_GRAPH) {
        // graphType is signed and indexes graphTypeNames in the log line below, so both bounds are
        // checked and a bad value falls back to 0.
        if (!KV_ASSERT_AS(APPLICATION, stmp->graphType >= 0 && stmp->graphType < S::NUM_GRAPH_TYPES,
                          "stmp->graphType < cEditorScriptNativeStruct::NUM_GRAPH_TYPES"))
            stmp->graphType = 0;
        LOG_DBG(APPLICATION, 0, "Graph mode (Graph type: %s)", S::graphTypeNames[stmp->graphType]);
        stmp->state = S::STATE_GRAPH;
    } else if (stmp->keyH != 0.0f) {
        displayHelp();
    } else if (stmp->keyL != 0.0f) {
        linkObjects(stmp);
    } else if (stmp->keyInsert != 0.0f) {
        insertKvo(stmp);
    } else if (stmp->keyDelete != 0.0f) {
        deleteKvo(stmp);
    } else if (stmp->keyCtrlS != 0.0f) {
        saveLevel(stmp);
    } else if (stmp->keyCtrlShiftS != 0.0f) {
        saveLevelAs(stmp);
    } else if (stmp->keyCtrlN != 0.0f) {
        newLevelFromTga(stmp);
    } else if (stmp->keyCtrlD != 0.0f) {
        duplicateInstance(stmp);
    } else if (stmp->keyCtrlZ != 0.0f || stmp->keyCtrlY != 0.0f) {
        if (cActionQueue* queue = actionQueue()) {
            // If both keys arrive in one frame, undo wins.
            if (stmp->keyCtrlZ != 0.0f)
                undoOneChange(queue);
            else
                redoOneChange(queue);
        }
        // A later push may delete what these point at: every open action is closed.
        stmp->moveAction = nullptr;
        stmp->rotateAction = nullptr;
        stmp->selectAction = nullptr;
        updateGraphs(stmp);
    } else if (stmp->keyF != 0.0f) {
        freezeObjects(stmp);
    } else if (stmp->keyShiftF != 0.0f) {
        resetFrozenObjects(stmp);
    }
    // Runs after the command chain, so a switch to move or graph mode takes effect in the same
    // frame.
    if (stmp->state == S::STATE_MOVE)
        stepMoveKeys(stmp);
    else if (stmp->state == S::STATE_GRAPH)
        stepGraphInput(stmp);
    // Clearing these makes one press act once, even if another step runs before the next key
    // event. Ctrl is left out because clicks read it for as long as it is held.
    for (float* key : {&stmp->keyQ, &stmp->keyW, &stmp->keyE, &stmp->keyF, &stmp->keyG, &stmp->keyH,
                       &stmp->keyInsert, &stmp->keyDelete, &stmp->keyCtrlD, &stmp->keyCtrlN, &stmp->keyCtrlS,
                       &stmp->keyCtrlY, &stmp->keyCtrlZ, &stmp->keyCtrlShiftS, &stmp->keyShiftF})
        *key = 0.0f;
}

void cEditorScript::displayHelp()
{
    // The list is plain text, not built from kKeymap, so a binding changed there needs its line
    // changed here.
    LOG_DBG(APPLICATION, 0,
            "\n\nEditor Controls\n===============\n"
            "H  \t\t - Print help to the console window\n"
            "F1 \t\t - Start/Stop game\n"
            "F2 \t\t - Reset game\n"
            "Insert \t\t - Insert object\n"
            "Delete \t\t - Delete object\n"
            "Q \t\t - Switch to Select mode\n"
            "W \t\t - Switch to Move mode\n"
            "E \t\t - Switch to Rotate mode\n"
            "G \t\t - Switch to Graph mode\n"
            "L \t\t - Link two selected objects (key to gate, patrol to path node)\n"
            "Arrows \t\t - Move the selection by one unit (Move mode)\n"
            "F \t\t - Freeze selected object(s)\n"
            "Shift + F\t - Unfreeze all\n"
            "Ctrl + Z \t - Undo\n"
            "Ctrl + Y \t - Redo\n"
            "Ctrl + D \t - Duplicate selected instance\n"
            "Ctrl + N \t - New level\n"
            "Ctrl + O \t - Open\n"
            "Ctrl + S \t - Save\n"
            "Ctrl + Shift + S - Save as...\n"
            "\n"
            "[Graph mode]\n"
            "1 \t\t - Select \"path\" graph type\n"
            "2 \t\t - Select \"water\" graph type\n"
            "3 \t\t - Select \"swamp\" graph type\n"
            "4 \t\t - Select \"wall\" graph type\n"
            "MOUSE_LEFT \t - Select node / Add new node to graph / Create new graph\n"
            "MOUSE_RIGHT \t - Link selected graph node(s) to the clicked one\n");
}

void cEditorScript::stepMoveKeys(tEditorScriptData* stmp)
{
    // Leaves before an action is pushed; otherwise each idle frame in move mode could add an undo
    // step.
    if (stmp->keyUp == 0.0f && stmp->keyDown == 0.0f && stmp->keyLeft == 0.0f && stmp->keyRight == 0.0f)
        return;
    cSelectionList* selection = selectionList();
    if (!selection)
        return;
    glm::vec4 target(0.0f);
    // The target is absolute, the selection's centre plus one unit: a centre at (10, 5) with Up
    // pressed gives (10, 6).
    selection->getCenter(&target.x);
    // The action stays open across key presses until something such as a click, undo or redo
    // closes it, so a run of arrow steps shares one action.
    if (!stmp->moveAction)
        stmp->moveAction = pushNewAction();
    // One direction per frame: Up beats Down, Down beats Left, Left beats Right. The last branch
    // can assume Right, since the early return ruled out no key at all.
    if (stmp->keyUp != 0.0f)
        target.y += 1.0f;
    else if (stmp->keyDown != 0.0f)
        target.y -= 1.0f;
    else if (stmp->keyLeft != 0.0f)
        target.x -= 1.0f;
    else
        target.x += 1.0f;
    if (stmp->moveAction)
        stmp->moveAction->move(selection, stmp->level, target);
    updateGraphs(stmp);
}

// ---- picking and the mouse ------------------------------------------------------------------

glm::vec2 cEditorScript::normalisedMouse(tEditorScriptData* stmp, float x, float y)
{
    float point[2] = {x, y};
    // Without a view the coordinates pass through unchanged.
    if (stmp->view)
        stmp->view->toNormalized(point);
    return glm::vec2(point[0], point[1]);
}

glm::vec4 cEditorScript::worldPointUnderMouse(tEditorScriptData* stmp)
{
    const glm::vec2 screen = normalisedMouse(stmp, stmp->mouseX, stmp->mouseY);
    // The third value is the depth handed to unproject. Without a render target the normalised
    // mouse point itself is returned.
    float point[3] = {screen.x, screen.y, 0.0f};
    if (stmp->renderTarget)
        stmp->renderTarget->unproject(point);
    return glm::vec4(point[0], point[1], point[2], 1.0f);
}

// Goes through the picker's hits in the order given and returns the first one the editor may
// touch, or null. A rejected hit does not block the click: the next one is tried.
IObject* cEditorScript::pickObject(tEditorScriptData* stmp)
{
    cObjectPicker* picker = stmp->renderTarget ? stmp->renderTarget->getObjectPicker() : nullptr;
    if (!picker || !stmp->level)
        return nullptr;
    const glm::vec2 screen = normalisedMouse(stmp, stmp->mouseX, stmp->mouseY);
    const float point[2] = {screen.x, screen.y};
    const float depth[3] = {0.0f, 0.0f, 1.0f};
    // Ten hits at most are looked at, so an object behind ten rejected ones is not found.
    IObject* hits[10] = {};
    const uint16_t count = picker->select(point, depth, hits, 10);
    for (uint16_t i = 0; i < count && i < 10; ++i) {
        IObject* hit = hits[i];
        // Looking the hit up again by its id and comparing pointers drops objects that are not in
        // this level.
        if (!hit || stmp->level->getObjectByInstanceId(hit->getInstanceId()) != hit)
            continue;
        const auto id = static_cast<uint32_t>(hit->getInstanceId());
        uint32_t* frozenEnd = stmp->frozenInstanceIds + stmp->nFrozenInstanceIds;
        if (stmp->frozenInstanceIds && std::find(stmp->frozenInstanceIds, frozenEnd, id) != frozenEnd)
            continue;
        const char* name = hit->getObjectName();
        // Sixteen is the length of the prefix, so the rest of the name, which differs from node to
        // node, is not compared.
        const bool nodeBox = name && std::strncmp(name, "graphNode.graph.", 16) == 0;
        if (stmp->state == cEditorScriptNativeStruct::STATE_GRAPH && !nodeBox)
            continue;
        // What the game made for itself when the level started (the player, its cursor, shots,
        // texts) is no part of the level: moved, copied or deleted, it would only confuse its
        // script. The node boxes are the editor's own and are picked.
        float placed[16];
        // Only the answer matters here: an object without a placed frame is skipped, and the
        // matrix is not used.
        if (!nodeBox && !stmp->level->getPlacedFrame(hit, placed))
            continue;
        return hit;
    }
    return nullptr;
}

// A plain click makes the object the whole selection, Ctrl adds or removes it, and a plain click
// on nothing clears the selection.
void cEditorScript::selectObject(tEditorScriptData* stmp, IObject* object)
{
    cSelectionList* selection = selectionList();
    if (!selection)
        return;
    const bool control = stmp->keyControlDown != 0.0f;
    if (object) {
        // Clicking the only selected object again changes nothing and leaves no undo step. With
        // two or more selected, the click goes on and narrows the selection to that one.
        if (!control && selection->contains(object) && selection->getNumSelectedObjects() < 2)
            return;
    } else if (control || selection->getNumSelectedObjects() == 0) {
        return;
    }
    // Created after the cases that change nothing have returned, so the queue gets no empty steps.
    IAction* action = pushNewAction();
    stmp->selectAction = action;
    // The action is shown the selection before the change here and after it at the end, so the
    // edits to the selection must stay between the two calls.
    if (action)
        action->select(selection, stmp->level);
    if (!object) {
        selection->clear();
    } else if (!control) {
        selection->clear();
        selection->addObject(object);
    } else if (selection->contains(object)) {
        selection->removeObject(object);
    } else {
        selection->addObject(object);
    }
    if (action)
        action->select(selection, stmp->level);
}

int cEditorScript::onMouseOver(tEditorScriptData* stmp, const char* parameters)
{
    float x = stmp->mouseX, y = stmp->mouseY;
    const int result = std::sscanf(parameters, "x=%f; y=%f;", &x, &y);
    KV_ASSERT_AS(APPLICATION, result == 2, "result == 2");
    // The previous position is set too, so the first move after entering does not count the jump
    // from where the mouse was last seen.
    stmp->mouseX = stmp->prevMouseX = x;
    stmp->mouseY = stmp->prevMouseY = y;
    return 1;
}

int cEditorScript::onMouseClick(tEditorScriptData* stmp, const char* parameters)
{
    if (!stmp->editorIsActive)
        return 1;
    // Closes an action left open by the arrow keys, so a drag that starts now becomes its own undo
    // step.
    stmp->moveAction = nullptr;
    int buttons = 0;
    // Filled with the last position first, so a field that cannot be parsed keeps its old value.
    float x = stmp->mouseX, y = stmp->mouseY;
    const int result = std::sscanf(parameters, "x=%f; y=%f; buttonState=%d;", &x, &y, &buttons);
    KV_ASSERT_AS(APPLICATION, result == 3, "result == 3");
    stmp->mouseX = x;
    stmp->mouseY = y;
    IObject* picked = pickObject(stmp);
    using S = cEditorScriptNativeStruct;
    // Acts only as the button goes down, with no other button held. Going from 1 to 3, the right
    // button pressed while the left is down, matches neither branch.
    if (buttons == 1 && !(stmp->prevMouseButtonState & 1)) {
        // Ctrl comes before the mode tests, so adding to or taking from the selection works in all
        // modes.
        if (stmp->keyControlDown != 0.0f) {
            selectObject(stmp, picked);
        } else if (stmp->state == S::STATE_SELECT) {
            selectObject(stmp, picked);
        } else if (stmp->state == S::STATE_GRAPH) {
            graphLeftClick(stmp, picked);
        } else {
            cSelectionList* selection = selectionList();
            // In move and rotate mode a drag is armed only by a press on something already
            // selected. A press elsewhere just changes the selection, and dragging the new object
            // takes a second press.
            stmp->actionEnabled = picked && selection && selection->contains(picked) ? 1 : 0;
            if (!stmp->actionEnabled)
                selectObject(stmp, picked);
        }
    } else if (buttons == 2 && !(stmp->prevMouseButtonState & 2) && stmp->state == S::STATE_GRAPH) {
        graphRightClick(stmp, picked);
    }
    // Kept for the next click or release, which compare against it to see which button changed.
    stmp->prevMouseButtonState = static_cast<uint8_t>(buttons);
    return 1;
}

int cEditorScript::onMouseMove(tEditorScriptData* stmp, const char* parameters)
{
    if (!stmp->editorIsActive)
        return 1;
    float x = stmp->mouseX, y = stmp->mouseY;
    const int result = std::sscanf(parameters, "x=%f; y=%f;", &x, &y);
    KV_ASSERT_AS(APPLICATION, result == 2, "result == 2");
    stmp->mouseX = x;
    stmp->mouseY = y;

    cSelectionList* selection = selectionList();
    cObjectPicker* picker = stmp->renderTarget ? stmp->renderTarget->getObjectPicker() : nullptr;
    using S = cEditorScriptNativeStruct;
    // actionEnabled is set by onMouseClick and cleared on release, so moving the mouse without an
    // armed press only updates the position.
    const bool dragging = stmp->actionEnabled && (stmp->state == S::STATE_MOVE || stmp->state == S::STATE_ROTATE);
    if (selection && picker && dragging) {
        glm::vec4 centre(0.0f);
        selection->getCenter(&centre.x);
        float screen[3] = {centre.x, centre.y, centre.z};
        // The selection's centre is taken to the screen, shifted by the mouse's movement and
        // brought back at the centre's own depth, so the selection follows the mouse without
        // coming nearer or going farther.
        stmp->renderTarget->project(screen);
        // Both points are normalised before subtracting, so the difference is in the units of the
        // projected centre.
        const glm::vec2 delta =
            normalisedMouse(stmp, stmp->mouseX, stmp->mouseY) - normalisedMouse(stmp, stmp->prevMouseX, stmp->prevMouseY);
        screen[0] += delta.x;
        screen[1] += delta.y;
        float world[4] = {};
        picker->getWorldPositionAtDepth(&centre.x, screen, world);
        const glm::vec4 target(world[0], world[1], world[2], 1.0f);
        if (stmp->state == S::STATE_MOVE) {
            // The first move of a drag opens the action and later ones reuse it, so one undo takes
            // back the whole drag.
            if (!stmp->moveAction)
                stmp->moveAction = pushNewAction();
            if (stmp->moveAction)
                stmp->moveAction->move(selection, stmp->level, target);
        } else {
            if (!stmp->rotateAction) {
                // Asked before the first turn is applied, while a difference between the saved and
                // drawn turn cannot yet come from this drag.
                tellTurnsTheGameMakes(stmp, selection);
                stmp->rotateAction = pushNewAction();
            }
            const glm::vec3 d = glm::vec3(target) - glm::vec3(centre);
            // A hundredth of a radian per unit moved since the last event: d = (30, 40, 0) has
            // length 50 and turns by 0.5 radians.
            float angle = 0.01f * glm::length(d);
            // The direction comes from the sum of x and y: (30, 40) turns positively, (3, -5) sums
            // to -2 and turns negatively.
            if (d.x + d.y < 0.0f)
                angle = -angle;
            const float c = std::cos(angle), s = std::sin(angle);
            // A rotation about the z axis, one row per vector, with the fourth component unused at
            // 0.
            const glm::vec4 rows[3] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}};
            if (stmp->rotateAction)
                stmp->rotateAction->rotate(selection, stmp->level, rows);
        }
        updateGraphs(stmp);
    }
    // Updated whether or not a drag runs, so the next movement is measured from here alone.
    stmp->prevMouseX = stmp->mouseX;
    stmp->prevMouseY = stmp->mouseY;
    return 1;
}

void cEditorScript::tellTurnsTheGameMakes(tEditorScriptData* stmp, cSelectionList* selection)
{
    auto* level = dynamic_cast<cLevel*>(stmp ? stmp->level : nullptr);
    if (!level)
        return;
    // Both statics last between calls and remember which names were already reported; a different
    // level serial empties the set.
    static uint64_t toldLevel = 0;
    static std::set<std::string> told;
    if (toldLevel != level->getSerial()) {
        toldLevel = level->getSerial();
        told.clear();
    }
    // Picks the 3x3 turn out of a 4x4 matrix stored in groups of four, leaving out the fourth
    // value of each group and the last group, which holds the position.
    auto turnOf = [](const float* matrix) {
        return glm::mat3(matrix[0], matrix[1], matrix[2], matrix[4], matrix[5], matrix[6], matrix[8], matrix[9],
                         matrix[10]);
    };
    // Elements may differ by up to 0.001, so rounding is not reported as a turn.
    auto near = [](const glm::mat3& a, const glm::mat3& b) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                if (std::fabs(a[c][r] - b[c][r]) > 1e-3f)
                    return false;
        return true;
    };
    // A null selection means the whole level is gone through.
    const uint32_t count = selection ? selection->getNumSelectedObjects() : level->getNumInstances();
    for (uint32_t i = 0; i < count; ++i) {
        IObject* object = selection ? selection->getSelectedObject(static_cast<uint16_t>(i)) : level->getInstance(i);
        float placed[16], drawn[16];
        // Objects without a transform or a placed frame have nothing to compare.
        if (!object || !object->getTransform() || !level->getPlacedFrame(object, placed))
            continue;
        object->getTransform()->getMatrix(drawn);
        const glm::mat3 saved = turnOf(placed);
        // Equal saved and drawn turns mean the saved one is in use. In the pass over the whole
        // level an object saved without a turn is skipped too, while a selected one is still
        // reported, as the user is about to turn it.
        if ((!selection && near(saved, glm::mat3(1.0f))) || near(saved, turnOf(drawn)))
            continue;
        const char* name = object->getObjectName() ? object->getObjectName() : "";
        // insert reports whether the name was new, so objects sharing a name, or having none, give
        // one message per level.
        if (told.insert(name).second)
            LOG_MSG(APPLICATION,
                    "<%s> is turned by the game as it starts: the turn saved for it is kept in the level file, "
                    "and the game does not use it.",
                    name);
    }
}

int cEditorScript::onMouseRelease(tEditorScriptData* stmp, const char* parameters)
{
    if (!stmp->editorIsActive)
        return 1;
    int buttons = 0;
    // The starred fields are read but not stored or counted, so a complete text gives 1, not 3.
    const int result = std::sscanf(parameters, "x=%*f; y=%*f; buttonState=%d;", &buttons);
    KV_ASSERT_AS(APPLICATION, result == 1, "result == 1");
    using S = cEditorScriptNativeStruct;
    // Only the left button going up matters: it is absent now and was present in the stored state.
    if (!(buttons & 1) && (stmp->prevMouseButtonState & 1)) {
        if (stmp->state == S::STATE_SELECT) {
            stmp->selectAction = nullptr;
        } else if (stmp->state == S::STATE_MOVE) {
            if (stmp->actionEnabled && !stmp->moveAction && (buttons & ~1))
                selectObject(stmp, pickObject(stmp));
            stmp->moveAction = nullptr;
        } else if (stmp->state == S::STATE_ROTATE) {
            // A press on a selected object released without any turning counts as a click, so one
            // of several selected objects becomes the only one.
            if (stmp->actionEnabled && !stmp->rotateAction)
                selectObject(stmp, pickObject(stmp));
            // Closes the drag's action, so the next drag pushes a new one.
            stmp->rotateAction = nullptr;
        }
        stmp->actionEnabled = 0;
    }
    stmp->prevMouseButtonState = static_cast<uint8_t>(buttons);
    return 1;
}

int cEditorScript::onMouseLeave(tEditorScriptData* stmp, const char* parameters)
{
    float x = 0.0f, y = 0.0f;
    int buttons = 0;
    const int result = std::sscanf(parameters, "x=%f; y=%f; buttonState=%d;", &x, &y, &buttons);
    // Wrapping is only for a drag with the left button; otherwise the cursor may leave the view.
    if (result != 3 || !(buttons & 1))
        return 1;
    auto* perspective = dynamic_cast<cPerspective*>(stmp->view ? stmp->view->getPerspective() : nullptr);
    if (!perspective)
        return 1;
    uint16_t width = 0, height = 0;
    perspective->getViewSize(stmp->view, width, height);
    // The last pixel inside the view: a width of 800 gives 799, so x = -3 becomes 796 and x = 800
    // becomes 1.
    const float w = static_cast<float>(width) - 1.0f, h = static_cast<float>(height) - 1.0f;
    // Dragging goes on past the edge: the cursor comes back in on the other side.
    if (x <= 0.0f)
        x += w;
    else if (x >= w)
        x -= w;
    // The vertical edge is handled on its own, so leaving through a corner wraps both ways.
    if (y <= 0.0f)
        y += h;
    else if (y >= h)
        y -= h;
    int16_t viewX = 0, viewY = 0;
    // The event's coordinates are relative to the view, so its position is added before the cursor
    // is set.
    perspective->getViewPosition(stmp->view, viewX, viewY);
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setCursorPosition(static_cast<uint16_t>(viewX + x), static_cast<uint16_t>(viewY + y));
    // The wrapped point becomes the previous one; otherwise the next move would see a jump of
    // nearly the whole view and throw the selection across the level.
    stmp->prevMouseX = x;
    stmp->prevMouseY = y;
    // Differs from the usual 1, so the caller can tell that the cursor was wrapped.
    return -1;
}
