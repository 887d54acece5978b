// The menu as an input component: keys and joystick move the focus along the page's tab order,
// activate items and go back; the mouse picks items by their quads on the screen, projected
// through the menu camera; typed key sequences call their callbacks.

#include "engine/base/menu/cMenu.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/IText.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/window/IWindowComponent.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// No code stands in two of these four lists, so the order in which handleKeyevent tests them does
// not matter. A code added to two lists would take the first branch.
constexpr uint16_t kBackKeys[] = {1, 401, 464, 487};
constexpr uint16_t kActivateKeys[] = {28, 156, 400, 463, 488};
constexpr uint16_t kBackwardKeys[] = {200, 203, 450, 452, 454, 457, 480, 483};
constexpr uint16_t kForwardKeys[] = {205, 208, 451, 453, 455, 456, 481, 482};

// The joystick directions the two axes stand for, and how far they must lean.
constexpr uint16_t KEY_JOYSTICK_X = 300;
constexpr uint16_t KEY_JOYSTICK_Y = 301;
// Measured on the deflection from -1 to 1: the axis must report less than 0.2 or more than 0.8 to
// count.
constexpr float AXIS_DEAD_ZONE = 0.6f;
// Shortest time between two presses from one axis; events in between are passed on as held.
constexpr float AXIS_REPEAT_SECONDS = 0.2f;

// Taking the array by reference keeps its size, so the lists can grow without a change here.
template <size_t N> bool isOneOf(uint16_t key, const uint16_t (&keys)[N])
{
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Zero means that the key is no modifier, which handleKeyevent uses as its test.
uint32_t modifierOf(uint16_t key)
{
    switch (key) {
    case 42: case 54: return cMenu::MODIFIER_SHIFT;
    case 29: case 157: return cMenu::MODIFIER_CTRL;
    case 56: case 184: return cMenu::MODIFIER_ALT;
    default: return 0;
    }
}

// make_mat4 reads sixteen floats and makes each group of four a column; nothing is transposed.
glm::mat4 matrixOf(const float* rows)
{
    return glm::make_mat4(rows);
}

// A world point on the view, normalised to 0..1 with y up.
glm::vec2 projectToView(const glm::mat4& viewProjection, const glm::vec3& point)
{
    // Dividing by w gives -1 to 1 across the view, and halving and shifting maps that to 0..1: x =
    // 2 with w = 4 becomes 2 / 8 + 0.5 = 0.75.
    const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
    return glm::vec2(clip.x / (2.0f * clip.w) + 0.5f, clip.y / (2.0f * clip.w) + 0.5f);
}

// Sums the cross products along the edges, which gives twice the area: 2 for a unit square. The
// caller compares absolute values, so neither the factor nor the winding matters there.
float signedArea(const glm::vec2 (&corners)[4])
{
    float area = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2& a = corners[i];
        const glm::vec2& b = corners[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

} // namespace

// ---- key map ------------------------------------------------------------------------------

uint16_t cMenu::getKeymapCode(uint16_t index)
{
    // An index out of range answers 0 instead of reading past the table.
    return KV_ASSERT_AS(BASE, index < KEYMAP_SIZE, "index < nKeymap") ? keymap[index] : 0;
}

uint8_t cMenu::getControlState(uint16_t index)
{
    return KV_ASSERT_AS(BASE, index < KEYMAP_SIZE, "index < nKeymap") ? controlStates[index] : 0;
}

// ---- items --------------------------------------------------------------------------------

cMenu::tItem* cMenu::itemAt(uint8_t index) const
{
    // Answers null without a page or for an index past its items. The pointer leads into the
    // page's vector and must not be kept across a change to it.
    return activePage && index < activePage->items.size() ? &activePage->items[index] : nullptr;
}

cMenu::tItem* cMenu::activeItem() const
{
    return activePage ? itemAt(activePage->activeItem) : nullptr;
}

// Needs an active page. activeItem is the item in focus now; currentItem remembers it after
// updateHover or switchPage has cleared the focus.
void cMenu::setActive(uint8_t index)
{
    activePage->activeItem = index;
    activePage->currentItem = index;
}

// Lets the item's script refuse an event: a negative result refuses, zero and above accept. Items
// without a script accept, and so do items when there is no script system.
bool cMenu::canHandleItemMouseEvent(tItem* item, const char* event, const glm::vec2& point)
{
    if (!item->script)
        return true;
    IScriptSystem* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (!system)
        return true;
    char parameters[64];
    std::snprintf(parameters, sizeof(parameters), "%f, %f", point.x, point.y);
    return system->callFunction(item->script, event, parameters) >= 0;
}

// The point must lie strictly inside each of the four edge lines, so a point on an edge is
// outside. The negated comparison also rejects NaN, which the normals hold when two neighbouring
// corners coincide.
bool cMenu::isInside(const tItem& item, const glm::vec2& point) const
{
    if (!item.quadValid)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!(item.normals[i].x * point.x + item.normals[i].y * point.y < item.offsets[i]))
            return false;
    return true;
}

// ---- keys ---------------------------------------------------------------------------------

void cMenu::handleKeyevent(uint16_t key, uint32_t eventType)
{
    const bool press = eventType == IInput::EVENT_PRESS;
    // Key sequences and skipping are handled before the test for a running sequence, so both still
    // work while one plays.
    if (press)
        matchCheats(key);
    if (press && waitTimer != 0.0f)
        skip = 1;
    if (runningSequence)
        return;
    // Modifier keys just change the held bits and end here; they reach neither onKey nor the
    // navigation.
    if (const uint32_t modifier = modifierOf(key)) {
        if (eventType == IInput::EVENT_PRESS || eventType == IInput::EVENT_HELD)
            modifiers |= modifier;
        else if (eventType == IInput::EVENT_RELEASE)
            modifiers &= ~modifier;
        return;
    }
    if (!activePage)
        return;
    // Uses currentItem, so an item still gets keys after the mouse has left it.
    if (tItem* current = itemAt(activePage->currentItem)) {
        std::string name, parameters;
        const char* onKey = current->node->getPropertyString("onKey");
        if (onKey && splitCall(onKey, name, parameters)) {
            char text[CALL_BUFFER_SIZE];
            // These values replace the parameters written in the property: the handler gets key,
            // event type and modifier bits.
            std::snprintf(text, sizeof(text), "%d, %d, %d", key, static_cast<int>(eventType),
                          static_cast<int>(modifiers));
            // A positive result means that the handler used up the key, so the menu does not act
            // on it as well.
            if (runCommand(name.c_str(), text, current) > 0)
                return;
        }
    }
    // onKey sees presses, holds and releases; everything from here on reacts to presses alone.
    if (!press)
        return;
    if (isOneOf(key, kBackKeys)) {
        const uint8_t back = activePage->backItem;
        if (back == NONE)
            return;
        // The leave event is skipped when the back item already has the focus, since the focus
        // then does not move.
        if (activePage->activeItem != back)
            runItemCommand("onMouseLeave");
        setActive(back);
        runItemCommand("onClick");
    } else if (isOneOf(key, kActivateKeys)) {
        // After the mouse has left an item, the activate key brings the focus back to the last one
        // before clicking it.
        if (activePage->activeItem == NONE) {
            if (activePage->currentItem == NONE)
                return;
            setActive(activePage->currentItem);
        }
        runItemCommand("onClick");
    } else if (isOneOf(key, kBackwardKeys)) {
        navigate(false);
    } else if (isOneOf(key, kForwardKeys)) {
        navigate(true);
    }
}

// Moves the focus along the tab order, passing over items that refuse it. If 0 leads to 1 and 1 to
// 2, and item 1 refuses, going forwards from 0 ends at 2. With nothing active, the last focused
// item is restored without a move.
void cMenu::navigate(bool forwards)
{
    if (activePage->activeItem == NONE) {
        if (activePage->currentItem == NONE)
            return;
        setActive(activePage->currentItem);
        runItemCommand("onMouseEnter");
        return;
    }
    runItemCommand("onMouseLeave");
    const uint8_t start = activePage->activeItem;
    uint8_t index = start;
    // A tab order written in the page can loop past the start item: the walk visits at most
    // every item once more than there are items.
    const size_t maxSteps = activePage->items.size() + 1;
    for (size_t step = 0; step < maxSteps; ++step) {
        const tItem& at = activePage->items[index];
        const uint8_t following = forwards ? at.next : at.previous;
        // A missing or invalid neighbour leaves index unchanged, so the same item is asked again.
        if (following != NONE && following < activePage->items.size())
            index = following;
        tItem* candidate = &activePage->items[index];
        if (canHandleItemMouseEvent(candidate, "onMouseEnter", glm::vec2(0.0f))) {
            setActive(index);
            runItemCommand("onMouseEnter");
            return;
        }
        // Back at the start and refused there too: no item on the way took the focus.
        if (index == start)
            return;
    }
    LOG_ERR(BASE, "The tab order of the page does not lead back to item %d; the walk stops.", start);
}

void cMenu::handleAxisEvent(uint16_t key, float value)
{
    if (key != KEY_JOYSTICK_X && key != KEY_JOYSTICK_Y)
        return;
    // The axis reports 0..1 with its rest position at 0.5; this maps it to -1..1.
    const float deflection = (value - 0.5f) * 2.0f;
    if (std::fabs(deflection) <= AXIS_DEAD_ZONE)
        return;
    const int axis = key == KEY_JOYSTICK_X ? 0 : 1;
    uint16_t direction;
    if (axis == 0)
        direction = deflection < 0.0f ? IInput::KEY_JOY_POV_WEST : IInput::KEY_JOY_POV_EAST;
    else
        direction = deflection < 0.0f ? IInput::KEY_JOY_POV_NORTH : IInput::KEY_JOY_POV_SOUTH;
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float now = timer ? timer->getSeconds() : 0.0f;
    // Each axis keeps its own time. After a press at 10.0 s an event at 10.1 s is passed as held
    // and one at 10.3 s as a new press. As navigation ignores held keys, one axis moves the focus
    // at most once per interval.
    if (now - joystickRepeat[axis] >= AXIS_REPEAT_SECONDS) {
        joystickRepeat[axis] = now;
        handleKeyevent(direction, IInput::EVENT_PRESS);
    } else {
        handleKeyevent(direction, IInput::EVENT_HELD);
    }
}

// ---- mouse --------------------------------------------------------------------------------

void cMenu::handleMouseevent(uint16_t index, float value)
{
    // Placed before the test for a running sequence, because the waits to be skipped are run by
    // sequences.
    if (waitTimer != 0.0f && index == 3 && value != 0.0f)
        skip = 1;
    if (runningSequence)
        return;
    uint16_t pressCode = 0;
    if (index == 1 || index == 2) {
        int& coordinate = index == 1 ? mouseX : mouseY;
        const int truncated = static_cast<int>(value);
        // Movement that does not change the whole-number position is dropped before the costlier
        // hover test.
        if (truncated == coordinate)
            return;
        coordinate = truncated;
    } else if (index == 3 || index == 4) {
        float& button = mouseButtons[index - 3];
        // Counts as a press only when the button was at zero before. Releases and repeated values
        // are stored and end here.
        const bool pressed = button == 0.0f && value != 0.0f;
        button = value;
        if (!pressed)
            return;
        pressCode = index == 3 ? IInput::KEY_MOUSE_LEFT : IInput::KEY_MOUSE_RIGHT;
    }
    if (cursor)
        cursor->setVisible(1);
    if (!activePage || !KV_ASSERT(BASE, view != NULL))
        return;
    // Position relative to the view's corner, which toNormalized then converts in place.
    float point[2] = {static_cast<float>(mouseX - view->x), static_cast<float>(mouseY - view->y)};
    view->toNormalized(point);
    const glm::vec2 normalized(point[0], point[1]);
    // The hover is settled first, so the click goes to the item under the pointer and not to one
    // that was active before.
    updateHover(normalized);
    if (pressCode == IInput::KEY_MOUSE_LEFT)
        if (tItem* item = activeItem(); item && canHandleItemMouseEvent(item, "onMouseClick", normalized))
            runItemCommand("onClick");
}

// Gives the focus to the item under the point. Leaving the active item clears activeItem but not
// currentItem, so the keys can pick up from there.
void cMenu::updateHover(const glm::vec2& point)
{
    tItem* active = activeItem();
    if (active && !isInside(*active, point)) {
        runItemCommand("onMouseLeave");
        activePage->activeItem = NONE;
        active = nullptr;
    }
    // The earlier item of the page takes the hover: while the point stays inside the active
    // item, only items before it can take over (else two overlapping items would swap on
    // every move).
    const size_t end = active ? activePage->activeItem : activePage->items.size();
    for (size_t i = 0; i < end; ++i) {
        tItem& item = activePage->items[i];
        if (&item == active || !isInside(item, point) || !canHandleItemMouseEvent(&item, "onMouseEnter", point))
            continue;
        // Leave, change, enter: the events look up the active item when they run, so this order
        // sends each to the right one.
        if (activeItem())
            runItemCommand("onMouseLeave");
        setActive(static_cast<uint8_t>(i));
        runItemCommand("onMouseEnter");
        return;
    }
}

// ---- item quads ---------------------------------------------------------------------------

void cMenu::calculateBoundingBoxes()
{
    if (!KV_ASSERT(BASE, camera != NULL) || !activePage)
        return;
    // The camera answers its placement; the view transform is its inverse.
    const glm::mat4 viewMatrix = glm::inverse(matrixOf(camera->getViewMatrix()));
    const float* projection = camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    // Without a projection the quads keep their former state.
    if (!projection)
        return;
    // glm multiplies column vectors from the right, so the view transform applies first. The
    // product is computed once for the whole page.
    const glm::mat4 viewProjection = matrixOf(projection) * viewMatrix;
    // Items that are not dynamic keep their quad until switchPage invalidates it; dynamic ones are
    // projected on each call.
    for (tItem& item : activePage->items)
        if (!item.quadValid || item.dynamic)
            calculateItemQuad(item, viewProjection);
}

void cMenu::calculateItemQuad(tItem& item, const glm::mat4& viewProjection)
{
    glm::vec2 corners[4];
    // An item tied to a level object takes its quad from that object's bounding box; otherwise its
    // label's text supplies it.
    if (const char* objectName = item.node->getPropertyString("object")) {
        IObject* object = menuLevel ? menuLevel->getObjectByName(objectName) : nullptr;
        auto* spacePartition =
            object ? dynamic_cast<cSpacePartitionComponent*>(object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                   : nullptr;
        if (!spacePartition)
            return;
        const glm::mat4 world = matrixOf(spacePartition->getObjectTranform());
        glm::vec4 minimum(0.0f), maximum(0.0f);
        spacePartition->getBoundingBox(minimum, maximum);
        // Two slices of the box through its local origin, one spanned by x and z, the other by x
        // and y.
        const glm::vec3 faceA[4] = {{minimum.x, 0, maximum.z}, {maximum.x, 0, maximum.z},
                                    {maximum.x, 0, minimum.z}, {minimum.x, 0, minimum.z}};
        const glm::vec3 faceB[4] = {{minimum.x, maximum.y, 0}, {maximum.x, maximum.y, 0},
                                    {maximum.x, minimum.y, 0}, {minimum.x, minimum.y, 0}};
        glm::vec2 projectedA[4], projectedB[4];
        for (int i = 0; i < 4; ++i) {
            projectedA[i] = projectToView(viewProjection, glm::vec3(world * glm::vec4(faceA[i], 1.0f)));
            projectedB[i] = projectToView(viewProjection, glm::vec3(world * glm::vec4(faceB[i], 1.0f)));
        }
        // The slice that looks larger on the view is used, as one seen edge-on has almost no area
        // to hit.
        const bool useA = std::fabs(signedArea(projectedA)) > std::fabs(signedArea(projectedB));
        std::copy(std::begin(useA ? projectedA : projectedB), std::end(useA ? projectedA : projectedB), corners);
    } else {
        // A negative label index means that the item has no label.
        IText* text = item.label >= 0 ? activePage->labels[item.label].text : nullptr;
        if (!text)
            return;
        const glm::vec4* quad = text->getBoundingQuad();
        for (int i = 0; i < 4; ++i)
            corners[i] = projectToView(viewProjection, glm::vec3(quad[i]));
    }
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 edge = glm::normalize(corners[(i + 1) % 4] - corners[i]);
        // The edge turned by 90 degrees, pointing outwards for corners in clockwise order with y
        // up. The top edge from (0, 1) to (1, 1) gives normal (0, 1) and offset 1, so a point at y
        // = 0.5 passes the test in isInside.
        item.normals[i] = glm::vec3(-edge.y, edge.x, 0.0f);
        item.offsets[i] = item.normals[i].x * corners[i].x + item.normals[i].y * corners[i].y;
    }
    // Set last, so the early returns above do not mark an unfinished quad as valid.
    item.quadValid = 1;
}

// ---- typed key sequences ------------------------------------------------------------------

void cMenu::addCheat(const char* sequence, tCheatCallback callback, void* argument)
{
    if (!sequence)
        return;
    // Registering a known sequence again replaces its callback and argument instead of adding a
    // second entry.
    for (tCheat& cheat : cheats)
        if (std::strncmp(cheat.sequence, sequence, MAX_CHEAT_LENGTH) == 0) {
            cheat.callback = callback;
            cheat.argument = argument;
            return;
        }
    if (!KV_ASSERT_AS(BASE, cheats.size() < MAX_COUNT, "nCheat < 255"))
        return;
    tCheat cheat;
    // snprintf cuts an overlong sequence to the buffer and still terminates it, which matchCheats
    // needs to find the end.
    std::snprintf(cheat.sequence, sizeof(cheat.sequence), "%s", sequence);
    cheat.callback = callback;
    cheat.argument = argument;
    cheats.push_back(cheat);
}

void cMenu::matchCheats(uint16_t key)
{
    // Keys without a character are ignored and do not break off a sequence being typed.
    const char character = IInput::getKeyCharacter(key);
    if (!character)
        return;
    // By index: a callback may register a further sequence.
    for (size_t i = 0; i < cheats.size(); ++i) {
        tCheat& cheat = cheats[i];
        // Each sequence keeps its own progress, so several can be followed at the same time.
        if (cheat.sequence[cheat.progress] != character) {
            cheat.progress = 0;
            continue;
        }
        // For "abc" the third match raises progress to 3, where the terminator stands, and the
        // sequence is complete.
        if (cheat.sequence[++cheat.progress] != '\0')
            continue;
        // Reset before the callback: registering a sequence there can move the vector's storage,
        // after which cheat must not be touched.
        cheat.progress = 0;
        if (cheat.callback)
            cheat.callback(cheat.argument);
    }
}
