/*
 * Turns mouse movement and clicks into menu choices. A move projects the active page's points to
 * screen quads, tests the cursor against them and makes the point it hits the active one. A click
 * repeats that work at its own position, then sends an Enter key event, so mouse and keyboard
 * share one path for actions. The hit areas live in the page's points, and pointBoxesValid says
 * whether they may be tested. Page, active point and hovered point are state shared with the rest
 * of the menu script.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/IInput.h"
#include "engine/render/cMenuCamera.h"

#include <glm/gtc/type_ptr.hpp>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace cindervaleMenuMouse {

constexpr uint16_t KEY_ESC = 1;
constexpr uint16_t KEY_ENTER = 28;

// The campaign's race boxes form a carousel with the selected slot in front: its box is tried
// first, then its neighbours, so the front box wins where boxes overlap on screen.
const char* const CAMPAIGN_HOVER_ORDER[5][5] = {
    {"mapSelect01", "mapSelect05", "mapSelect02", "mapSelect04", "mapSelect03"},
    {"mapSelect02", "mapSelect01", "mapSelect03", "mapSelect05", "mapSelect04"},
    {"mapSelect03", "mapSelect02", "mapSelect04", "mapSelect01", "mapSelect05"},
    {"mapSelect04", "mapSelect03", "mapSelect05", "mapSelect02", "mapSelect01"},
    {"mapSelect05", "mapSelect04", "mapSelect01", "mapSelect03", "mapSelect02"},
};
const char* const LOBBY_HOVER_ORDER[] = {"mapSelect",   "raceSelect", "laps",  "aiPlayers",
                                         "aiDifficulty", "environment", "raceType", "carselect",
                                         "ready",       "start",       "back"};

// Null when there is no environment or it lacks the parameter; both mouse handlers then do
// nothing. The cast is unchecked, so whatever is stored under STRUCT_NAME must be a
// tCindervaleMenuScriptData.
tCindervaleMenuScriptData* blockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleMenuScript::STRUCT_NAME))
        return nullptr;
    return static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
}

bool isInside(const tCindervaleMenuPoint& point, const glm::vec3& screen)
{
    return pointInQuad(&point.hitNormals[0][0], point.hitDistances, screen);
}

// Twice the signed area of a screen quad.
float doubledArea(const glm::vec3* q)
{
    // The sign depends on the winding, so callers compare magnitudes. The corners (0,0), (1,0),
    // (1,1), (0,1) give 2, and a quad seen edge-on gives 0.
    float area = 0.0f;
    for (int i = 0; i < 4; ++i)
        area += q[i].x * q[(i + 1) % 4].y - q[i].y * q[(i + 1) % 4].x;
    return area;
}

// An arrow point's base point: the name cut before the arrow's direction word, or without its
// last character for the other arrows. Empty when the name holds no such word.
std::string arrowBaseName(const tCindervaleMenuPoint& point)
{
    const std::string& objectName = point.objectName;
    // The character after the underscore picks the direction word. With an object name ending in
    // "_l", the id "lapsLeft" gives "laps"; with one ending in "_1", the id "laps2" also gives
    // "laps".
    const bool arrow = (objectName.size() >= 2 && objectName[objectName.size() - 2] == '_') || objectName == "audio_11a";
    if (!arrow || point.id.empty())
        return {};
    const char* word = nullptr;
    if (objectName != "audio_11a")
        switch (objectName.back()) {
        case 'l': word = "Left"; break;
        case 'r': word = "Right"; break;
        case 'u': word = "Up"; break;
        case 'd': word = "Down"; break;
        default: break;
        }
    if (!word)
        return point.id.substr(0, point.id.size() - 1);
    const size_t at = point.id.find(word);
    return at == std::string::npos ? std::string() : point.id.substr(0, at);
}

} // namespace cindervaleMenuMouse

// Rebuilds the hit area of the active page's points from the current camera, label texts and
// object transforms. Without a page, menu or camera it returns early and leaves pointBoxesValid as
// it was.
void cCindervaleMenuScript::calculatePagePointBoundingBoxes(tCindervaleMenuScriptData* menu)
{
    if (!activePage || !menu || !menu->menuCamera)
        return;
    const glm::mat4 view = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
    const glm::mat4 projection = glm::make_mat4(menu->menuCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    for (tCindervaleMenuPoint& point : activePage->points) {
        glm::vec3 screen[4];
        // A point whose object name is also a label with text on show gets the text's rectangle;
        // otherwise it gets the box of the level object with that name.
        const tCindervaleMenuLabel* label = activePage->findLabel(point.objectName);
        if (label && !label->currentText.empty() && label->characterSet < model.characterSets.size()) {
            const tCindervaleCharacterSet& set = model.characterSets[label->characterSet];
            const std::string& text = label->currentText;
            float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            if (menu->level)
                menu->level->getCameraFrame(label->name.c_str(), position, rotation, nullptr);
            const glm::vec3 x(rotation[0], rotation[1], rotation[2]);
            // The text's plane: the glyphs are drawn along the anchor's x axis with their height on
            // its y axis.
            const glm::vec3 y(rotation[4], rotation[5], rotation[6]);
            float width = 0.0f;
            // A fixed size is the advance of each character: size 2 with five characters makes a
            // width of 10. Otherwise the glyph widths are summed, indexed through uint8_t because
            // a plain char may be negative.
            if (label->fixSize != 0.0f)
                width = label->fixSize * static_cast<float>(text.size());
            else
                for (const char c : text)
                    width += set.widths[static_cast<uint8_t>(c)];
            const float hw = width * 0.5f;
            // The first character's height stands for the whole line; the text is known not to be
            // empty here.
            const float hh = set.heights[static_cast<uint8_t>(text[0])] * 0.5f;
            glm::vec3 centre(position[0], position[1], position[2]);
            // The anchor is the text's left end, right end or middle, while the corners are
            // measured from the centre. With width 10 and the anchor at 3, left alignment spans 3
            // to 13, right -7 to 3, middle -2 to 8.
            if (label->align == tCindervaleMenuLabel::ALIGN_LEFT)
                centre += hw * x;
            else if (label->align == tCindervaleMenuLabel::ALIGN_RIGHT)
                centre -= hw * x;
            const float corners[4][2] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
            for (int i = 0; i < 4; ++i)
                screen[i] = screenPointOf(view, projection, centre + corners[i][0] * x + corners[i][1] * y);
        } else {
            IObject* object = menu->level ? menu->level->getObjectByName(point.objectName.c_str()) : nullptr;
            auto* partition = object ? dynamic_cast<cSpacePartitionComponent*>(
                                           object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                                     : nullptr;
            // No object: the point keeps the area it had (never hit when it never had one).
            if (!partition)
                continue;
            const glm::mat4 world = glm::make_mat4(partition->getObjectTranform());
            glm::vec4 low(0.0f), high(0.0f);
            partition->getBoundingBox(low, high);
            // Two slices through the object's local origin, one at y = 0 and one at z = 0. An
            // object flat in one of these directions collapses one slice to a line, and the other
            // still covers it.
            const glm::vec3 faceA[4] = {{low.x, 0.0f, high.z}, {high.x, 0.0f, high.z}, {high.x, 0.0f, low.z}, {low.x, 0.0f, low.z}};
            const glm::vec3 faceB[4] = {{low.x, high.y, 0.0f}, {high.x, high.y, 0.0f}, {high.x, low.y, 0.0f}, {low.x, low.y, 0.0f}};
            glm::vec3 a[4], b[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = screenPointOf(view, projection, glm::vec3(world * glm::vec4(faceA[i], 1.0f)));
                b[i] = screenPointOf(view, projection, glm::vec3(world * glm::vec4(faceB[i], 1.0f)));
            }
            // The slice that looks larger on screen becomes the hit area, whichever way its
            // corners wind.
            const bool useA = std::fabs(cindervaleMenuMouse::doubledArea(a)) > std::fabs(cindervaleMenuMouse::doubledArea(b));
            for (int i = 0; i < 4; ++i)
                screen[i] = useA ? a[i] : b[i];
        }
        quadEdges(screen, &point.hitNormals[0][0], point.hitDistances);
    }
    pointBoxesValid = true;
}

// Needs a menu and an active page, which it doesn't check. Named orders settle overlaps first;
// when none of those points is hit, the page's own list order decides.
tCindervaleMenuPoint* cCindervaleMenuScript::pointUnderCursor(tCindervaleMenuScriptData* menu, const glm::vec3& screen)
{
    auto tryNamed = [&](const char* name) -> tCindervaleMenuPoint* {
        tCindervaleMenuPoint* point = activePage->findPoint(name);
        return point && cindervaleMenuMouse::isInside(*point, screen) ? point : nullptr;
    };
    // The range check guards the five-row table. With a selection outside 0 to 4 the page falls
    // through to the plain search below.
    if (activePage->name == "Campaign" && menu->selectedRaceID >= 0 && menu->selectedRaceID < 5) {
        for (const char* name : cindervaleMenuMouse::CAMPAIGN_HOVER_ORDER[menu->selectedRaceID])
            if (tCindervaleMenuPoint* point = tryNamed(name))
                return point;
    } else if (activePage->name == "MultiplayerLobby") {
        for (const char* name : cindervaleMenuMouse::LOBBY_HOVER_ORDER)
            if (tCindervaleMenuPoint* point = tryNamed(name)) {
                // Pointing at a lobby setting ends the chat line being typed.
                if (activeInputField)
                    activeInputField = nullptr;
                return point;
            }
    }
    for (tCindervaleMenuPoint& point : activePage->points)
        if (cindervaleMenuMouse::isInside(point, screen))
            return &point;
    return nullptr;
}

// True once no load sequence runs, the labels are shown and the camera has arrived. A menu without
// a camera counts as arrived.
bool cCindervaleMenuScript::pageStandsStill(tCindervaleMenuScriptData* menu) const
{
    return !activeSequence && activePage && activePageLabelsShown &&
           (!menu->menuCamera || menu->menuCamera->isTransitionDone());
}

void cCindervaleMenuScript::handleMouseMove(IScriptEnvironment* environment, int32_t x, int32_t y)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuMouse::blockOf(environment);
    if (!menu)
        return;
    // Noted before the return below, so a move made during a load sequence still leaves its
    // position as pending.
    hoverPending = !pageStandsStill(menu);
    pendingHoverX = x;
    pendingHoverY = y;
    if (activeSequence || !activePage)
        return;
    // The game holds the mouse exclusively, so nothing else moves the drawn cursor to it.
    if (cursor) {
        cursor->setVisible(1);
        cursor->setPosition(glm::vec4(static_cast<float>(x), static_cast<float>(y), 1.0f, 0.0f));
    }
    menu->cursorPosX = x;
    menu->cursorPosY = y;
    // Recalculated on each move, because the camera, the objects and the label texts can change
    // between moves.
    calculatePagePointBoundingBoxes(menu);
    if (!pointBoxesValid)
        return;
    const glm::vec3 screen = mouseScreenPoint(static_cast<float>(x), static_cast<float>(y), menu->view3dRenderTarget);
    if (tCindervaleMenuPoint* hit = pointUnderCursor(menu, screen)) {
        // Every pixel of movement over the chosen point would choose it again.
        if (hit != activePage->activePoint)
            setActivePagePoint(menu, hit);
        hoveredPoint = hit;
        return;
    }
    hoveredPoint = nullptr;
    // Off an arrow the choice goes back to the setting the arrow belongs to.
    if (tCindervaleMenuPoint* current = activePage->activePoint) {
        // A point that isn't an arrow gives an empty base and stays chosen when the cursor leaves
        // it.
        const std::string base = cindervaleMenuMouse::arrowBaseName(*current);
        if (!base.empty())
            setActivePagePoint(menu, base.c_str());
    }
}

void cCindervaleMenuScript::handleMouseButton(IScriptEnvironment* environment, int32_t x, int32_t y, uint16_t button)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuMouse::blockOf(environment);
    if (!menu || activeSequence || !activePage)
        return;
    // While a text field is active, a click with whichever button only sends Escape and chooses
    // nothing. In the lobby, hovering over a listed setting has already cleared the field, so a
    // click there goes through.
    if (activeInputField) {
        handleKeyEvent(environment, cindervaleMenuMouse::KEY_ESC, FLT_MAX);
        return;
    }
    // Brings the hovered point up to date for the click's own position, which may differ from the
    // last move's.
    handleMouseMove(environment, x, y);
    if (!activePage)
        return;
    calculatePagePointBoundingBoxes(menu);
    if (!pointBoxesValid)
        return;
    const glm::vec3 screen = mouseScreenPoint(static_cast<float>(x), static_cast<float>(y), menu->view3dRenderTarget);
    // The active point is only a fallback, and the test below still demands that the cursor is
    // inside it, so a click on empty space does nothing.
    tCindervaleMenuPoint* point = hoveredPoint ? hoveredPoint : activePage->activePoint;
    if (!point || !cindervaleMenuMouse::isInside(*point, screen))
        return;
    // Set before the key event, which carries no point of its own. Buttons other than the left one
    // stop after this choice.
    activePage->activePoint = point;
    if (button == IInput::KEY_MOUSE_LEFT)
        handleKeyEvent(environment, cindervaleMenuMouse::KEY_ENTER, FLT_MAX);
}
