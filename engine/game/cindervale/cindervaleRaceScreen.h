#pragma once

#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

class ICamera;
class ILevel;
class IObject;
class IRenderComponent;
class IRenderTarget;
class IScriptEnvironment;

// What the race screen's scripts (HUD, game windows, summary, award screen, achievements,
// message box, cut scene) do alike: reach the HUD block and its labels, read colours of
// materials, play cues, show and hide scene groups, and test the mouse against a label's
// screen quad.

using tHudBlock = cCindervaleHudScriptNativeStruct::tStruct;
using tHudLabel = cCindervaleHudLoader::tLabel;
using tHudCharacterSet = cCindervaleHudLoader::tCharacterSet;

// The HUD block of the environment, or NULL.
tHudBlock* hudBlockOf(IScriptEnvironment* environment);
tHudLabel* hudLabels(const tHudBlock* block);
tHudCharacterSet* hudCharacterSets(const tHudBlock* block);
// The index of the first label of exactly that name, -1 when there is none.
int32_t findHudLabel(const tHudBlock* block, const char* name);
tHudLabel* hudLabel(const tHudBlock* block, const char* name);
// Gives the label a colour; its redraw flag is set when the colour changed.
void colourHudLabel(tHudLabel* label, const float* colour);

// The localised text of the key (the key itself without a translation or a kit).
const char* localText(const char* key);
// The text cut to the field (size - 1 characters), always terminated.
void copyField(char* field, size_t size, const char* text);
template <size_t N> void copyField(char (&field)[N], const char* text) { copyField(field, N, text); }
// Plays the cue when there is a sound system.
void playCue(const char* cue);
// The diffuse colour of the material (fetched with -1.0 and released); white when missing.
void materialColour(const char* name, float* colour);

IRenderComponent* renderComponentIn(IObject* object);
// The world position as the object's transform writes it.
glm::vec3 worldPositionIn(IObject* object);
// Every object of the group (by index) with a render component is added to or taken out of
// the render target (in: visible there, out: hidden with distance FLT_MAX).
void showGroupInTarget(ILevel* level, uint8_t group, IRenderTarget* target, bool shown);
// The same, adding and removing the render components themselves.
void putGroupInTarget(ILevel* level, uint8_t group, IRenderTarget* target, bool in);
// Every object of the named group shown or hidden in all the level's render targets.
void showGroupInLevel(ILevel* level, const char* groupName, bool shown);

// A button's screen quad (screen units 0 to 1, y downwards): four edge normals (3 floats each)
// and four edge offsets. A point is on the button when n . p - offset < 0 for all four edges.
struct tButtonQuad {
    float normals[12];
    float offsets[4];
};
// The quad of a HUD label placed on the HUD scene's frame of its name, seen by the camera. The
// width is that of the label's localised text; a label that shows an environment member has no
// text of its own, so its owner names the text the member shows (shownText).
void calculateLabelQuad(ICamera* camera, const tHudBlock* block, const tHudLabel* label, float* normals,
                        float* offsets, const char* shownText = nullptr);
bool pointInQuad(const float* normals, const float* offsets, const glm::vec3& point);
// A world point as the camera's view and projection show it, in screen units.
glm::vec3 screenPointOf(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& world);
// The four edges of a screen quad (corners in order) as calculateLabelQuad keeps them.
void quadEdges(const glm::vec3* screen, float* normals, float* offsets);
// The mouse position in screen units of the render target, from view 0 of the active
// perspective.
glm::vec3 mouseScreenPoint(float mouseX, float mouseY, IRenderTarget* target);

// The loop script's call-backs that the summary and award screens give the yes/no window's
// buttons (restart, back to the summary, back to the award screen). The loop script fills
// them; a NULL entry makes the button only close the window.
struct tCindervaleLoopCallbacks {
    void (*onRestartRace)(void* parameter);
    void (*onReturnToSummary)(void* parameter);
    void (*onReturnToAwardsScreen)(void* parameter);
};
extern tCindervaleLoopCallbacks gCindervaleLoopCallbacks;

// Opens the yes/no window of the loop (its component is the loop block's
// yesNoWindowScriptComponent) with the two functions, "no" preselected and the Esc choice, as
// a restart question.
void openRestartQuestion(IScriptEnvironment* loopEnvironment, void (*yes)(void*), void (*no)(void*));

// The menu's tables the award screen names opened races and cars with: race names and picture
// indices (38 entries) and car display names (15 entries). The menu script points them at its
// tables when it starts; NULL shows the id instead and the first picture.
struct tCindervaleMenuTables {
    char** raceNames;
    int32_t* raceShotIds;
    char** carNames;
};
extern tCindervaleMenuTables gCindervaleMenuTables;
