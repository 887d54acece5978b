/*
 * Runs the pages of the game menu: switches them, moves the selection on a page, builds label text
 * glyph by glyph and places page objects relative to cameras. setActivePage shows the new page's
 * group and hands the old one to lingeringPage, which stepPageFadeOut fades and then hides.
 * updateActivePageGroup re-places a following page by the menu camera before stepPageLabels lays
 * out its text. Labels need the character sets from initCharactersets, and following pages need
 * the poses captured by setupMenuGroups. The methods share the engine-visible state in
 * tCindervaleMenuScriptData and the pages and character sets in model.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cNearData.h"
#include "engine/base/cOptions.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/render/cMenuCamera.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

namespace {

// The static labels that blink with the menu's label blink timer.
const char* const BLINKING_LABELS[] = {"campaign_04new", "campaign_15", "carsel_02new", "carsel_09new",
                                       "carsel_13",      "freeplay_17", "gamesettings_17"};

// Gives nullptr both for a null object and for one whose render slot holds no render component, so
// callers test only the result.
IRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// Position and rotation rows of an object's world pose, from its space partition component;
// a frame of the level (a label's anchor) has none and is asked through its transform.
bool worldPose(IObject* object, glm::vec4& position, glm::vec4* rows)
{
    auto* partition = object ? dynamic_cast<cSpacePartitionComponent*>(
                                   object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                             : nullptr;
    // The matrix is 16 floats in rows of four: the rotation rows start at 0, 4 and 8, and the
    // position starts at 12.
    const float* m = partition ? partition->getObjectTranform() : nullptr;
    float world[16];
    if (!m) {
        cTransform* transform = object ? object->getTransform() : nullptr;
        if (!transform)
            return false;
        // The array is read right after this pair of calls, so the code counts on registering to
        // fill it. It lives on the stack, so the transform must not keep the pointer once this
        // function returns; that is why it is unregistered at once.
        transform->registerUpdatePointer(world, cTransform::UPDATE_WORLD_MATRIX);
        transform->unRegisterUpdatePointer(world);
        m = world;
    }
    // Only three components of each row are taken. The fourth is set to 0 for the axes and to 1
    // for the position, the usual split between directions and points, which worldMatrix relies on
    // when it joins them into one matrix.
    for (int r = 0; r < 3; ++r)
        rows[r] = glm::vec4(m[r * 4], m[r * 4 + 1], m[r * 4 + 2], 0.0f);
    position = glm::vec4(m[12], m[13], m[14], 1.0f);
    return true;
}

// Expects three rotation rows, as worldPose and placeAtFrame produce them. An object that is null
// or has no transform is passed over, so callers can hand in the result of a name lookup directly.
void placeObject(IObject* object, const glm::vec4& position, const glm::vec4* rows)
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return;
    transform->setRotationMatrix(rows);
    transform->setPosition(position);
}

// An object placed at a level frame (position and rotation rows).
void placeAtFrame(ILevel* level, IObject* object, const char* frameName)
{
    // The rotation comes as three rows of four floats, hence the reads at 0, 4 and 8 below. When
    // the level has no frame of that name the object stays where it was.
    float position[4], rotation[12];
    if (!level || !object || !level->getCameraFrame(frameName, position, rotation, nullptr))
        return;
    const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                               glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                               glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
    placeObject(object, glm::vec4(position[0], position[1], position[2], 1.0f), rows);
}

float geometryHeight(IGeometry* geometry)
{
    glm::vec4 minimum, maximum;
    geometry->getMinMax(minimum, maximum);
    return maximum.y - minimum.y;
}

// May be nullptr, when the menu has no separate 3D view. Each caller tests for that before
// showing, hiding or adding glyphs.
IRenderTarget* separateTarget(tCindervaleMenuScriptData* menu)
{
    return menu ? menu->view3dRenderTarget : nullptr;
}

} // namespace

// ---- pages -------------------------------------------------------------------------------------

void cCindervaleMenuScript::setActivePage(tCindervaleMenuScriptData* menu, const char* pageName)
{
    if (!KV_ASSERT_AS(GAME, pageName != nullptr, "pageName != NULL"))
        return;
    // The page is looked up before any state changes, so an unknown name leaves the shown page,
    // its fade and its selection as they were.
    tCindervaleMenuPage* page = model.findPage(pageName);
    // A page of no such name: the page shown stays.
    if (!KV_ASSERT_AS(GAME, page != nullptr, "activePage != NULL"))
        return;
    // Stays false until stepPageLabels has gone through the labels of the new active page once.
    activePageLabelsShown = false;
    if (activePage) {
        // The confirmation box opens on top of the campaign page, so that page is not handed to
        // the fade and stays visible behind it.
        const bool keepCampaign = activePage->name == "Campaign" && std::strcmp(pageName, "AreYouSureBox") == 0;
        // Only one page can fade at a time, so one still fading is hidden at once. This has to
        // come before the new group is shown below: when the player goes straight back to the
        // fading page, hiding it afterwards would blank the page just opened.
        if (lingeringPage) {
            setGroupVisible(menu, lingeringPage->groupName.c_str(), false);
            lingeringTimer = 0.0f;
            lingeringPage = nullptr;
        }
        // Reopening the page already shown must not start a fade, or stepPageFadeOut would hide
        // the active page a moment later.
        if (!keepCampaign && activePage != page)
            lingeringPage = activePage;
    }
    previousPage = activePage;
    // Set before the initial point is applied, because setActivePagePoint looks points up in
    // activePage.
    activePage = page;
    if (page->name == "MultiplayerLobby")
        refreshChatPrompt(menu);
    LOG_TRIGGER(GAME, "Active page: %s", page->name.c_str());
    menu->campaignBoxAnimTimer = 1.0f;
    menu->raceInfoBoxAnimTimer = 1.0f;
    setGroupVisible(menu, page->groupName.c_str(), true);
    if (page->hasInitialPoint)
        setActivePagePoint(menu, page->initialPoint.c_str());

    const std::string& name = page->name;
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    // Both singletons are tested for null before use in the branches below, so a page can be
    // opened without them.
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    // A menu that opened without its level has no car to show or hide.
    const bool car = menu->menuCarData != nullptr;
    if (name == "MainMenu") {
        if (car)
            setMenuCarVisible(menu, true);
    } else if (name == "Campaign") {
        // The page decides gameType: 0 here, 1 for FreePlay, 2 for MultiplayerCreateGame and
        // MultiplayerLobby. It is written before changeMap in each of those branches.
        menu->gameType = 0;
        // Replaces the 1.0 that was given to both box timers for every page further up, so this
        // branch has to run after that assignment.
        menu->campaignBoxAnimTimer = FLT_MAX;
        menu->raceInfoBoxAnimTimer = FLT_MAX;
        changeMap(menu, "");
    } else if (name == "FreePlay") {
        menu->gameType = 1;
        changeMap(menu, "");
    } else if (name == "CarSelect") {
        enterCarSelectPage(menu);
    } else if (name == "Multiplayer") {
        if (global)
            global->setPauseOnFocusLoss(1);
        menu->serverListScrollPosition = 0;
        menu->currMultiplayerServerID = -1;
        refreshServerListMarkers(menu);
        if (car)
            setMenuCarVisible(menu, true);
    } else if (name == "MultiplayerCreateGame") {
        if (global)
            global->setPauseOnFocusLoss(0);
        menu->gameType = 2;
        menu->selectedLevelID = 0;
        menu->selectedRaceID = 0;
        changeMap(menu, "");
    } else if (name == "MultiplayerLobby") {
        // A host keeps its heartbeats going while its window is in the background.
        if (global)
            global->setPauseOnFocusLoss(0);
        if (options)
            options->setActivateDepthOfFieldSetting(1);
        menu->gameType = 2;
        int32_t map = 0, slot = 0;
        // A location in no cell keeps the selection where it was, within the maps and slots.
        if (KV_ASSERT_AS(GAME, findCampaignSlot(menu->lobbyLocation, map, slot), "raceFound")) {
            menu->selectedLevelID = map;
            menu->selectedRaceID = slot;
            // The map writes the race it shows back as the location: the lobby's own.
            menu->currRaceID = menu->lobbyLocation;
        } else {
            // Without a matching slot the old selection is only forced into range: map 0 to 7,
            // race 0 to 4. A selectedRaceID of 6, for instance, becomes 4.
            menu->selectedLevelID = std::clamp(menu->selectedLevelID, 0, 7);
            menu->selectedRaceID = std::clamp(menu->selectedRaceID, 0, 4);
        }
        changeMap(menu, "");
        menu->lobbyPlayerFlashTime = 0.0f;
    } else if (name == "Profile") {
        if (menu->profile)
            menu->selectedProfileID = static_cast<uint32_t>(menu->profile->getActiveProfile());
        refreshProfileScreen(menu);
    } else if (name == "Controls") {
        refreshControlsScreen(menu);
    } else if (name == "Video") {
        loadVideoMembers(menu);
    } else if (name == "TrophyRoom") {
        menu->trophyListStartIdx = 3;
        refreshTrophyScreen(menu);
    } else if (name == "Achivements") {
        menu->achievementListStartIdx = 0;
        refreshAchievementScreen(menu);
    } else if (name == "Audio") {
        menu->selectedMusicTrackID = 0;
        menu->musicTrackListStartIdx = 0;
        refreshAudioScreen(menu);
    }

    // The map fade puts the new page aside at once; the sequence brings it back.
    if (activeSequence && activeSequence->named && activeSequence->name == "mapFadeSeq" && nextEvent == 0) {
        // Undoes the show done earlier in this call, but only while the sequence has not yet run
        // its first event.
        setGroupVisible(menu, page->groupName.c_str(), false);
        if (car)
            setMenuCarVisible(menu, false);
        // The page is remembered as the previous one, so returnToPreviousPage can open it again.
        // Until then activePage is null, and the methods that work on the active page have to cope
        // with that.
        previousPage = page;
        activePage = nullptr;
    }
}

// Copies the profile's video settings into the menu's own members, where the Video page can change
// them apart from the profile. Without a profile the members keep their last values.
void cCindervaleMenuScript::loadVideoMembers(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu->profile;
    if (!profile)
        return;
    menu->videoResolution = profile->getVideoResolution();
    menu->videoMotionBlur = profile->getVideoMotionBlur();
    menu->videoDOF = profile->getVideoDOF();
    menu->videoShadowDetail = profile->getVideoShadowDetail();
    menu->videoReflectionDetail = profile->getVideoReflectionDetail();
    menu->videoParticleDetail = profile->getVideoParticleDetail();
    menu->videoDrawDistance = profile->getVideoDrawDistance();
}

// A name that is not on the active page is ignored silently and leaves the selection as it was,
// unlike a null point in the overload below, which raises an assert.
void cCindervaleMenuScript::setActivePagePoint(tCindervaleMenuScriptData* menu, const char* pointName)
{
    if (!activePage || !pointName)
        return;
    if (tCindervaleMenuPoint* point = activePage->findPoint(pointName))
        setActivePagePoint(menu, point);
}

void cCindervaleMenuScript::setActivePagePoint(tCindervaleMenuScriptData* menu, tCindervaleMenuPoint* point)
{
    hoveredPoint = nullptr;
    if (!KV_ASSERT_AS(GAME, activePage != nullptr, "activePage != NULL") ||
        !KV_ASSERT_AS(GAME, point != nullptr, "point != NULL"))
        return;
    // Selecting the same point again keeps the older one, so restorePreviousPagePoint still has
    // somewhere to go back to. The test needs activePoint unchanged, which is why it is
    // overwritten only at the end of this method.
    if (point != activePage->activePoint)
        prevActivePagePoint = activePage->activePoint;
    LOG_TRIGGER(GAME, "Active page point: %s", point->id.c_str());

    if (point->hasCameraTarget && menu->cameraContainer && menu->menuCamera) {
        // A point may name a camera the container does not have; the menu camera then keeps its
        // present goal and the cached point boxes stay valid.
        if (ICamera* camera = menu->cameraContainer->getCameraByName(point->cameraTarget.c_str())) {
            menu->menuCamera->setNextCamera(camera);
            // The points move on screen with the camera.
            pointBoxesValid = false;
        }
    }
    // Kind 0 recolours a label of the active page, which takes effect when stepPageLabels next
    // lays it out. Any other kind recolours a level object at once.
    for (const tCindervaleMenuPoint::tRecolour& recolour : point->recolours) {
        if (recolour.kind == 0)
            setLabelColor(recolour.target.c_str(), recolour.colour);
        else
            setObjectColor(menu->level, recolour.target.c_str(), recolour.colour);
    }

    // Arrows: the object name's last letter after "_" picks one.
    for (IObject* arrow : menu->arrowObjects)
        setObjectVisible(arrow, false);
    // The index goes into menu->arrowObjects. A name ending in "_r" gives 1 and one ending in "_u"
    // gives 3. "audio_11a" has a digit before its last letter, so it fails the "_" test and gets 2
    // from the branch of its own. Every other name leaves -1, and no arrow is shown.
    int arrow = -1;
    const std::string& objectName = point->objectName;
    if (objectName.size() >= 2 && objectName[objectName.size() - 2] == '_') {
        switch (objectName.back()) {
        case 'l': arrow = 0; break;
        case 'r': arrow = 1; break;
        case 'u': arrow = 3; break;
        case 'd': arrow = 4; break;
        default: break;
        }
    } else if (objectName == "audio_11a") {
        arrow = 2;
    }
    IObject* target = levelObject(menu, objectName.c_str());
    if (arrow >= 0 && menu->arrowObjects[arrow] && target) {
        // The target is remembered because it may move after this: copyArrowTransforms copies its
        // pose to the arrow again on each call.
        menu->arrowObjectTargets[arrow] = target;
        setObjectVisible(menu->arrowObjects[arrow], true);
        glm::vec4 position, rows[3];
        if (worldPose(target, position, rows))
            placeObject(menu->arrowObjects[arrow], position, rows);
    }

    for (const tCindervaleMenuPoint::tVisibility& setting : point->visibilities)
        setObjectVisible(menu, setting.name.c_str(), setting.visible != 0);

    // Showing the page's group has set the fade factors of its objects to 1. With a sequence
    // running, these two planes are put back to 0 here, so in setActivePage the group has to be
    // shown before the point is set.
    if (activeSequence && point->id == "main_campaign")
        for (const char* name : {"menubackplane.066", "menubackplane.065"})
            if (cNearData* nearData = fadeRecordOf(levelObject(menu, name)))
                nearData->factor = 0.0f;

    // Car page markers.
    const std::string& id = point->id;
    char frame[32];
    if (id == "typeMuscle" || id == "typeStreet" || id == "typeRace") {
        // The three types take the frames numbered 2 to 4: typeMuscle gives "carsel_02.002" and
        // typeRace gives "carsel_02.004".
        const int type = id == "typeMuscle" ? 0 : id == "typeStreet" ? 1 : 2;
        std::snprintf(frame, sizeof(frame), "carsel_02.00%d", type + 2);
        placeAtFrame(menu->level, levelObject(menu, "minicars_sel"), frame);
    } else if (id.size() == 6 && id.compare(0, 5, "model") == 0 && id[5] >= '1' && id[5] <= '5') {
        // Points count from 1 and frames from 0, so "model1" stands at "minicarpos.000" and
        // "model5" at "minicarpos.004". The digit was checked in the condition, which keeps the
        // name within the frames meant here.
        std::snprintf(frame, sizeof(frame), "minicarpos.%03d", id[5] - '1');
        placeAtFrame(menu->level, levelObject(menu, "minicars_sel.002"), frame);
    } else if (id.size() == 14 && id.compare(0, 13, "configuration") == 0 && id[13] >= '0' && id[13] <= '4') {
        // Here the points count from 0 and the objects from 1: "configuration0" takes the pose of
        // "carsel_10_1a" and "configuration4" that of "carsel_10_5a". These are level objects and
        // not frames, hence worldPose instead of placeAtFrame.
        std::snprintf(frame, sizeof(frame), "carsel_10_%da", id[13] - '0' + 1);
        glm::vec4 position, rows[3];
        if (worldPose(levelObject(menu, frame), position, rows))
            placeObject(levelObject(menu, "paintsel"), position, rows);
    }
    // Each page keeps its own active point after it is left, and returnToPreviousPage reads it
    // from there.
    activePage->activePoint = point;
    arrowHighlightTimer = 0.0f;
}

void cCindervaleMenuScript::restorePreviousPagePoint(tCindervaleMenuScriptData* menu)
{
    // setActivePagePoint stores the point being left as the new previous one, so calling this
    // twice returns to where it started. The input field is dropped even when there is no point to
    // restore.
    if (prevActivePagePoint)
        setActivePagePoint(menu, prevActivePagePoint);
    activeInputField = nullptr;
}

void cCindervaleMenuScript::returnToPreviousPage(tCindervaleMenuScriptData* menu)
{
    tCindervaleMenuPage* page = previousPage;
    if (!page)
        return;
    // The id is copied before the page opens, because setActivePage may select the page's initial
    // point and overwrite activePoint. The page pointer is held in a local for the same reason:
    // previousPage changes in that call.
    const std::string point = page->activePoint ? page->activePoint->id : std::string();
    setActivePage(menu, page->name.c_str());
    if (!point.empty())
        setActivePagePoint(menu, point.c_str());
}

// ---- groups and objects ------------------------------------------------------------------------

cNearData* cCindervaleMenuScript::fadeRecordOf(IObject* object)
{
    // A null result means the object has no fade record of its own, and callers then leave it
    // alone.
    auto* partition = object ? dynamic_cast<cSpacePartitionComponent*>(
                                   object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                             : nullptr;
    cNearData* nearData = partition ? partition->getNearData() : nullptr;
    // The shared default record is everybody's: never faded through one object.
    return nearData == gDefaultNearData ? nullptr : nearData;
}

// Accepts a null menu, a menu without a level and a null name, and answers each with nullptr, so
// page code can run while no menu level is loaded.
IObject* cCindervaleMenuScript::levelObject(tCindervaleMenuScriptData* menu, const char* name)
{
    return menu && menu->level && name ? menu->level->getObjectByName(name) : nullptr;
}

void cCindervaleMenuScript::setObjectColor(ILevel* level, const char* objectName, const tCindervaleMenuColour& colour)
{
    IObject* object = level && objectName ? level->getObjectByName(objectName) : nullptr;
    if (IRenderComponent* drawn = renderComponentOf(object))
        drawn->setColor(colour.r, colour.g, colour.b, colour.a);
}

void cCindervaleMenuScript::setObjectVisible(IObject* object, bool visible)
{
    if (IRenderComponent* drawn = renderComponentOf(object))
        drawn->setHidden(!visible);
}

void cCindervaleMenuScript::setObjectVisible(tCindervaleMenuScriptData* menu, const char* objectName, bool visible)
{
    setObjectVisible(levelObject(menu, objectName), visible);
}

// Shows or hides every drawable object of a level group. Group index 255 stands for no such group,
// and then nothing changes, the labels included.
void cCindervaleMenuScript::setGroupVisible(tCindervaleMenuScriptData* menu, const char* groupName, bool visible)
{
    ILevel* level = menu ? menu->level : nullptr;
    if (!level || !groupName)
        return;
    const uint8_t group = level->getGroupIndex(groupName);
    if (group == 255)
        return;
    for (uint32_t i = 0; i < level->getNObjectsInGroup(group); ++i) {
        IObject* object = level->getObjectFromGroup(group, i);
        IRenderComponent* drawn = renderComponentOf(object);
        if (!drawn)
            continue;
        drawn->setHidden(!visible);
        // A page that faded out earlier has been left with a low fade factor. Clearing the hidden
        // flag alone would bring it back faded, so the factor returns to 1 as well.
        if (visible)
            if (cNearData* nearData = fadeRecordOf(object))
                nearData->factor = 1.0f;
    }
    if (visible)
        return;
    // The labels of that page give their glyphs back and are laid out anew when shown.
    for (tCindervaleMenuPage& page : model.pages) {
        if (page.groupName != groupName)
            continue;
        // Releasing empties currentText, so the next stepPageLabels sees a difference from the
        // wanted text and builds the label again. More than one page can use the same group, so
        // the loop does not stop at the first match.
        for (tCindervaleMenuLabel& label : page.labels)
            releaseLabelGlyphs(menu, label);
    }
}

// Advances the fade of the page that setActivePage left behind, and does nothing when there is
// none. dt is in the same unit as the limit of 1.0 on lingeringTimer.
void cCindervaleMenuScript::stepPageFadeOut(tCindervaleMenuScriptData* menu, float dt)
{
    if (!lingeringPage)
        return;
    lingeringTimer += dt;
    // The group is hidden through setGroupVisible, which needs lingeringPage, so the pointer is
    // cleared only afterwards. That call also gives the page's glyphs back.
    if (lingeringTimer > 1.0f) {
        setGroupVisible(menu, lingeringPage->groupName.c_str(), false);
        lingeringPage = nullptr;
        lingeringTimer = 0.0f;
        return;
    }
    // Falls twice as fast as the timer runs: 0.25 gives 0.5, and 0.5 gives 0. The page is thus
    // faded out by half of its time, and the objects are hidden only once the timer passes 1.
    const float f = 1.0f - 2.0f * lingeringTimer;
    if (ILevel* level = menu->level) {
        const uint8_t group = level->getGroupIndex(lingeringPage->groupName.c_str());
        for (uint32_t i = 0; group != 255 && i < level->getNObjectsInGroup(group); ++i) {
            IObject* object = level->getObjectFromGroup(group, i);
            if (renderComponentOf(object))
                if (cNearData* nearData = fadeRecordOf(object))
                    nearData->factor = f;
        }
    }
    // Glyphs are instances in the level of their character set, not in the page's group, so the
    // loop above does not reach them and they are faded here through their own records.
    for (tCindervaleMenuLabel& label : lingeringPage->labels)
        for (auto& pool : label.glyphs)
            for (tCindervaleMenuLabel::tGlyph& glyph : pool)
                if (glyph.inUse && glyph.nearData)
                    glyph.nearData->factor = f;
}

// ---- labels ------------------------------------------------------------------------------------

void cCindervaleMenuScript::setLabelText(const char* pageName, const char* labelName, const char* text)
{
    // A null page name means the active page. A null text removes the value, so a label without a
    // refValue is laid out empty at the next stepPageLabels. Every label of that name on the page
    // is changed.
    tCindervaleMenuPage* page = pageName ? model.findPage(pageName) : activePage;
    if (!page || !labelName)
        return;
    for (tCindervaleMenuLabel& label : page->labels)
        if (label.name == labelName) {
            label.value = text ? text : "";
            label.hasValue = text != nullptr;
        }
}

void cCindervaleMenuScript::setLabelColor(const char* labelName, const tCindervaleMenuColour& colour)
{
    tCindervaleMenuLabel* label = activePage && labelName ? activePage->findLabel(labelName) : nullptr;
    if (!label)
        return;
    label->colour = colour;
    // Glyphs get their colour in takeGlyph, so a laid-out label has to be built again to show the
    // new one. This flag forces that even though the text is unchanged.
    label->colourChanged = true;
}

void cCindervaleMenuScript::releaseLabelGlyphs(tCindervaleMenuScriptData* menu, tCindervaleMenuLabel& label)
{
    // There is one pool per character code, and each character of the text frees one glyph from
    // its pool: "AAB" frees two from the pool of A and one from that of B. This works only while
    // currentText is exactly the text that was laid out. Freed glyphs stay in the pool for
    // takeGlyph to use again; characters that never had a glyph find an empty pool.
    for (const char c : label.currentText) {
        for (tCindervaleMenuLabel::tGlyph& glyph : label.glyphs[static_cast<uint8_t>(c)]) {
            if (!glyph.inUse)
                continue;
            glyph.inUse = 0;
            if (IRenderComponent* drawn = renderComponentOf(glyph.object))
                if (IRenderTarget* target = separateTarget(menu))
                    target->setRenderComponentVisible(drawn, 0, FLT_MAX);
            break;
        }
    }
    label.currentText.clear();
    label.placed.clear();
    label.colourChanged = false;
}

tCindervaleMenuLabel::tGlyph* cCindervaleMenuScript::takeGlyph(tCindervaleMenuScriptData* menu,
                                                               tCindervaleMenuLabel& label, uint8_t c)
{
    // A disabled label is drawn in mid grey but keeps the alpha of its own colour.
    const tCindervaleMenuColour colour =
        label.disabled ? tCindervaleMenuColour{0.5f, 0.5f, 0.5f, label.colour.a} : label.colour;
    std::vector<tCindervaleMenuLabel::tGlyph>& pool = label.glyphs[c];
    // Reuses a free glyph before creating one. It is returned still marked free, so the caller
    // must set inUse before asking for the same character again, or it gets the same glyph twice.
    // The pointer is good only until this pool next grows, since push_back may move its elements.
    for (tCindervaleMenuLabel::tGlyph& glyph : pool) {
        if (glyph.inUse)
            continue;
        if (IRenderComponent* drawn = renderComponentOf(glyph.object)) {
            drawn->setColor(colour.r, colour.g, colour.b, colour.a);
            if (IRenderTarget* target = separateTarget(menu))
                target->setRenderComponentVisible(drawn, 1, 0.0f);
        }
        return &glyph;
    }
    // The character cannot be drawn when the set's index is out of range, its level did not load
    // or it has no such glyph. The caller then skips that character.
    if (label.characterSet >= model.characterSets.size())
        return nullptr;
    tCindervaleCharacterSet& set = model.characterSets[label.characterSet];
    if (!set.level || set.objectIds[c] == tCindervaleCharacterSet::NO_GLYPH)
        return nullptr;
    char name[64];
    // The pool size numbers the instance: the third "A" of a label ends in ".002 char".
    std::snprintf(name, sizeof(name), "%s_'%c'.%03u char", set.name.c_str(), static_cast<char>(c),
                  static_cast<unsigned>(pool.size()));
    IObject* object = set.level->createInstanceAutoId(static_cast<int32_t>(set.objectIds[c]), name, 0, nullptr);
    if (!object)
        return nullptr;
    tCindervaleMenuLabel::tGlyph glyph;
    glyph.object = object;
    // Each glyph gets a record of its own, because the shared default one would fade everything
    // that uses it. The pointer is kept in the glyph so that layout and page fade can write the
    // factor directly.
    glyph.nearData = new cNearData;
    giveNearData(object, glyph.nearData);
    if (IRenderComponent* drawn = renderComponentOf(object)) {
        drawn->setColor(colour.r, colour.g, colour.b, colour.a);
        if (IRenderTarget* target = separateTarget(menu))
            target->addRenderComponent(drawn);
    }
    pool.push_back(glyph);
    return &pool.back();
}

float cCindervaleMenuScript::blinkOpacity(tCindervaleMenuScriptData* menu, const tCindervaleMenuLabel& label) const
{
    // Lobby names and cars share one place and take turns. Each rises over 0.5, holds at 1 and
    // falls over its last 0.5. With a name time of 3 and a car time of 2, time 0.25 gives 0.5, 1.5
    // gives 3 and is cut to 1, and 2.75 gives 0.5 again. At 3.25 the car is at 0.5 on its way in,
    // and at 4.75 at 0.5 on its way out.
    if (label.hasRefValue && label.value.compare(0, 11, "lobbyPlayer") == 0) {
        const float f = menu->lobbyPlayerFlashTime;
        const float n = menu->lobbyPlayerNameVisibleTime;
        const float k = menu->lobbyPlayerCarVisibleTime;
        float opacity = 0.0f;
        if (f <= n) {
            opacity = f <= 0.5f ? 2.0f * f : 2.0f * (n - f);
        } else {
            const float e = f - n;
            opacity = e <= 0.5f ? 2.0f * e : 2.0f * (k + n - f);
        }
        return opacity > 1.0f ? 1.0f : opacity;
    }
    if (!label.hasRefValue)
        for (const char* name : BLINKING_LABELS)
            if (label.name == name)
                return labelBlinkTimer <= 1.0f ? labelBlinkTimer : 2.0f - labelBlinkTimer;
    return 1.0f;
}

// Works out each label's text, then keeps, moves or rebuilds its glyphs. The text comes from a
// script parameter when the label has a refValue, else from its fixed value, and the localisation
// kit may replace either a formatted or a fixed text.
void cCindervaleMenuScript::stepPageLabels(IScriptEnvironment* environment, tCindervaleMenuPage* page)
{
    if (!page || !environment || !environment->hasParameter(STRUCT_NAME))
        return;
    auto* menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(STRUCT_NAME));
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    for (tCindervaleMenuLabel& label : page->labels) {
        std::string text;
        if (label.hasRefValue) {
            if (!environment->hasParameter(label.value.c_str())) {
                LOG_WRN(GAME, "There is no refValue with name <%s>!", label.value.c_str());
                continue;
            }
            const void* member = environment->getParameter(label.value.c_str());
            if (label.hasFormat) {
                int32_t number = 0;
                // The parameter is read as a 32-bit integer, so a label with a format must refer
                // to a member of at least four bytes, and its format must take exactly one int.
                // The result is looked up as a localisation key and shown as it stands when no
                // translation is found.
                std::memcpy(&number, member, sizeof(number));
                char formatted[128];
                std::snprintf(formatted, sizeof(formatted), label.format.c_str(), number);
                const char* translated = kit ? kit->getLocText(formatted) : nullptr;
                text = translated ? translated : formatted;
            } else {
                // The member's own bytes, up to its end or its first zero.
                const uint32_t size = environment->getParameterSize(label.value.c_str());
                const char* bytes = static_cast<const char*>(member);
                text.assign(bytes, strnlen(bytes, size ? size : tCindervaleMenuLabel::TEXT_LENGTH));
            }
        } else if (label.hasValue && !label.value.empty()) {
            const char* translated = kit ? kit->getLocText(label.value.c_str()) : nullptr;
            text = translated ? translated : label.value;
        }
        // Keeps room for a closing zero within TEXT_LENGTH. The cut is made before the comparison
        // with currentText, so an overlong text compares equal to itself on the next call and is
        // not rebuilt each time.
        if (text.size() > tCindervaleMenuLabel::TEXT_LENGTH - 1)
            text.resize(tCindervaleMenuLabel::TEXT_LENGTH - 1);
        // The chat line being typed shows its end where the whole line would run under SEND.
        if (label.name == LOBBY_CHAT_FIELD)
            if (const float room = lobbyRoomBeforeSend(menu, LOBBY_CHAT_FIELD, false); room > 0.0f)
                while (text.size() > 1 && labelTextWidth(label, text) > room)
                    text.erase(0, 1);
        // The frame as it stands now: frames of a page that follows the camera, or of a race box
        // on its way, move from frame to frame.
        float frame[16];
        // Four floats of position and twelve of rotation lie in one block, so a single memcmp or
        // memcpy against label.anchor covers the whole frame.
        float* position = frame;
        float* rotation = frame + 4;
        if (!menu->level || !menu->level->getCameraFrame(label.name.c_str(), position, rotation, nullptr)) {
            std::fill(position, position + 4, 0.0f);
            // Without a frame the label stands unrotated at the origin: k % 5 == 0 picks 0, 5 and
            // 10, the diagonal of three rows of four.
            for (int k = 0; k < 12; ++k)
                rotation[k] = k % 5 == 0 ? 1.0f : 0.0f;
        }
        const glm::vec4 axisX(rotation[0], rotation[1], rotation[2], 0.0f);
        const glm::vec4 rows[3] = {axisX, glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                   glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
        const glm::vec4 origin(position[0], position[1], position[2], 1.0f);
        // Dynamic labels are rebuilt on every call. That is also what renews their blink opacity
        // here, since it is written only while glyphs are laid out; a label that is to blink
        // therefore has to be dynamic.
        if (!label.dynamic && !label.colourChanged && text == label.currentText) {
            // The same text stays laid out; only a moved frame moves its glyphs.
            if (std::memcmp(frame, label.anchor, sizeof(frame)) != 0) {
                // The stored distance along the text line is enough to place each glyph in the new
                // frame, so nothing has to be measured again.
                for (const tCindervaleMenuLabel::tPlacedGlyph& glyph : label.placed)
                    placeObject(glyph.object, origin + glyph.along * axisX, rows);
                std::memcpy(label.anchor, frame, sizeof(frame));
            }
            continue;
        }
        // The old glyphs go back first, so that the new text can take them from the pools instead
        // of creating more instances.
        releaseLabelGlyphs(menu, label);
        if (text.empty())
            continue;
        std::memcpy(label.anchor, frame, sizeof(frame));
        // Distance of the first glyph's line start from the frame, by the alignment.
        float start = 0.0f;
        const tCindervaleCharacterSet* set =
            label.characterSet < model.characterSets.size() ? &model.characterSets[label.characterSet] : nullptr;
        auto hasGlyph = [&](uint8_t c) { return set && set->objectIds[c] != tCindervaleCharacterSet::NO_GLYPH; };
        // Measured after trimming, so the alignment matches what is drawn. For a width of 3, right
        // alignment starts at -3 and ends at the frame, middle alignment starts at -1.5, and
        // otherwise the text starts at the frame.
        const float width = labelTextWidth(label, text);
        if (label.align == tCindervaleMenuLabel::ALIGN_RIGHT)
            start = -width;
        else if (label.align == tCindervaleMenuLabel::ALIGN_MIDDLE)
            start = -0.5f * width;
        const float opacity = blinkOpacity(menu, label);
        float x = 0.0f;
        for (const char ch : text) {
            const uint8_t c = static_cast<uint8_t>(ch);
            if (!hasGlyph(c))
                continue;
            tCindervaleMenuLabel::tGlyph* glyph = takeGlyph(menu, label, c);
            if (!glyph)
                continue;
            glyph->inUse = 1;
            const float advance = label.fixSize != 0.0f ? label.fixSize : set->widths[c];
            // Half the advance goes before the glyph and half after, so each stands in the middle
            // of its cell. With widths 2 and 4 and no shifts, the glyphs stand at 1 and 4, and x
            // ends at 6, the width labelTextWidth gives for the two.
            x += advance * 0.5f;
            if (glyph->nearData)
                glyph->nearData->factor = opacity;
            const float along = start + x + set->shifts[c];
            placeObject(glyph->object, origin + along * axisX, rows);
            // Kept for the case above where only the frame moves.
            label.placed.push_back({glyph->object, along});
            x += advance * 0.5f;
        }
        label.currentText = text;
    }
    // This method can be given a page other than the active one; only the active page's labels set
    // the flag that setActivePage cleared.
    if (page == activePage)
        activePageLabelsShown = true;
}

float cCindervaleMenuScript::labelTextWidth(const tCindervaleMenuLabel& label, const std::string& text) const
{
    // A fixed size gives every character the same cell: 0.5 with "12:34" makes 2.5. Otherwise the
    // glyph widths are added up and characters without a glyph count nothing, as in the layout of
    // stepPageLabels.
    if (label.fixSize != 0.0f)
        return label.fixSize * static_cast<float>(text.size());
    if (label.characterSet >= model.characterSets.size())
        return 0.0f;
    const tCindervaleCharacterSet& set = model.characterSets[label.characterSet];
    float width = 0.0f;
    for (const char c : text)
        if (set.objectIds[static_cast<uint8_t>(c)] != tCindervaleCharacterSet::NO_GLYPH)
            width += set.widths[static_cast<uint8_t>(c)];
    return width;
}

float cCindervaleMenuScript::lobbyRoomBeforeSend(tCindervaleMenuScriptData* menu, const char* labelName, bool withSend)
{
    tCindervaleMenuPage* page = model.findPage("MultiplayerLobby");
    const tCindervaleMenuLabel* send = page ? page->findLabel(LOBBY_SEND_LABEL) : nullptr;
    float from[16], to[16];
    if (!send || !menu->level || !menu->level->getCameraFrame(labelName, from, from + 4, nullptr) ||
        !menu->level->getCameraFrame(LOBBY_SEND_LABEL, to, to + 4, nullptr))
        return 0.0f;
    // Along the label's frame: its text runs along the frame's x axis.
    const glm::vec3 axis(from[4], from[5], from[6]);
    // Projects the way from the label to SEND onto the label's text direction, so the result holds
    // however the lobby page is turned. This is a length in level units as long as the axis has
    // length 1.
    float room = glm::dot(glm::vec3(to[0] - from[0], to[1] - from[1], to[2] - from[2]), axis);
    // With SEND included the room reaches past its text; otherwise one space is kept free before
    // it. For a distance of 10, a SEND width of 2 and a space of 0.5, that makes 12 or 9.5. The
    // text laid out is preferred, as it may be a translation of the raw value.
    if (withSend)
        room += labelTextWidth(*send, send->currentText.empty() ? send->value : send->currentText);
    else
        room -= labelTextWidth(*send, " ");
    // Zero also stands for a missing label, level or frame, and stepPageLabels does not trim the
    // chat line on zero.
    return std::max(room, 0.0f);
}

// ---- character sets ----------------------------------------------------------------------------

void cCindervaleMenuScript::initCharactersets(tCindervaleMenuScriptData* menu)
{
    // Glyphs are drawn by the separate target only.
    IRenderTarget* targets[2] = {separateTarget(menu), nullptr};
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    auto* pool = kernelSingleton<cInstancePool>(ClassID::INSTANCE_POOL);
    for (tCindervaleCharacterSet& set : model.characterSets) {
        char path[256];
        std::snprintf(path, sizeof(path), "levels/%s/%s.kvl", set.objectDir.c_str(), set.objectDir.c_str());
        cLevel* level = loader ? loader->loadLevelNow(path, nullptr, nullptr) : nullptr;
        // Stored even when loading failed: takeGlyph refuses a set with a null level, so its
        // labels stay empty and the other sets still load.
        set.level = level;
        if (!level)
            continue;
        if (targets[0])
            level->setRenderTargets(targets);
        level->finishLoading();
        for (int code = 0; code < 256; ++code) {
            if (set.glyphNames[code].empty())
                continue;
            char objectName[512], templateName[512];
            // The level names each glyph instance by directory, character code and model. For
            // directory "font", code 65 and glyph "a" this is "font_65(/levels/font/a)", and the
            // template looked up below is "/levels/font/a". The template's id is what takeGlyph
            // creates instances from.
            std::snprintf(objectName, sizeof(objectName), "%s_%d(/levels/%s/%s)", set.objectDir.c_str(), code,
                          set.objectDir.c_str(), set.glyphNames[code].c_str());
            IObject* object = level->getObjectByName(objectName);
            if (!object)
                continue;
            std::snprintf(templateName, sizeof(templateName), "/levels/%s/%s", set.objectDir.c_str(),
                          set.glyphNames[code].c_str());
            const int32_t id = pool ? pool->find(templateName, level) : -1;
            set.objectIds[code] = static_cast<uint32_t>(id);
            KV_ASSERT_AS(GAME, set.objectIds[code] != 0xffffffffu, "charSet->characterObjectIDs[chIdx] != 0xffffffff");
            glm::vec4 position, rows[3];
            if (worldPose(object, position, rows)) {
                // The position of the glyph's instance is not a place but its measures: x holds
                // the width and y the shift along the line, both used by stepPageLabels. Moving
                // these objects in the level changes the spacing of the text.
                set.widths[code] = position.x;
                set.shifts[code] = position.y;
            }
            // The glyph's own instance in the set's level is only its measure.
            setObjectVisible(object, false);
            const int32_t key = static_cast<int32_t>(set.objectIds[code]);
            // The height comes from the first surface that has geometry. An id that is negative as
            // a signed number, as after a failed lookup, skips the loop.
            for (uint8_t surface = 0; key >= 0 && surface < level->getNSurface(key); ++surface)
                if (IGeometry* geometry = level->getGeometry(key, surface)) {
                    set.heights[code] = geometryHeight(geometry);
                    break;
                }
        }
    }
}

// Hands the levels back through the loader that loaded them. Resetting the ids along with the
// level makes the layout treat every character as missing until initCharactersets has run again.
void cCindervaleMenuScript::unloadCharacterSets()
{
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    for (tCindervaleCharacterSet& set : model.characterSets) {
        if (loader && set.level)
            loader->removeLevel(static_cast<cLevel*>(set.level));
        set.level = nullptr;
        for (uint32_t& id : set.objectIds)
            id = tCindervaleCharacterSet::NO_GLYPH;
    }
}

// ---- lobby -------------------------------------------------------------------------------------

void cCindervaleMenuScript::resetLobbyMembers(tCindervaleMenuScriptData* menu)
{
    menu->lobbyLocation = menu->prevLobbyLocation = 0;
    menu->lobbyAiNumber = menu->lobbyAiDifficulty = menu->lobbyEnvironment = menu->lobbyRaceType = 0;
    menu->carSelectFromLobbyScreen = menu->lobbyStartRace = 0;
    menu->nLobbyPlayer = menu->prevNLobbyPlayer = 0;
    // The lap count starts at 1, unlike the counters around it.
    menu->lobbyLapNumber = 1;
    menu->lobbyPlayerFlashTime = 0.0f;
    // Clears all members from the first name up to the first car in one go. This depends on their
    // order in tCindervaleMenuScriptData: a member put between the two is cleared as well, and
    // moving either end changes what is wiped. The next call covers the stretch after it in the
    // same way.
    std::memset(menu->lobbyPlayer0Name, 0,
                reinterpret_cast<char*>(&menu->lobbyPlayer0Car) - reinterpret_cast<char*>(menu->lobbyPlayer0Name));
    // Cars, time-outs, paints, ready flags, start points and human flags of the five places:
    // all 120 bytes, up to and with the last human flag.
    std::memset(&menu->lobbyPlayer0Car, 0,
                reinterpret_cast<char*>(&menu->lobbyPlayer4Human + 1) - reinterpret_cast<char*>(&menu->lobbyPlayer0Car));
    std::memset(menu->lobbyServerName, 0, sizeof(menu->lobbyServerName));
    menu->nDisconnectedUsers = 0;
    menu->disconnectedUser0 = menu->disconnectedUser1 = menu->disconnectedUser2 = 0;
    menu->disconnectedUser3 = menu->disconnectedUser4 = 0;
}

// ---- camera-relative page groups ---------------------------------------------------------------

namespace {

// The pages kept in front of the moving camera.
const char* const FOLLOWING_PAGES[] = {"Campaign",     "FreePlay",      "MultiplayerCreateGame", "MultiplayerLobby",
                                       "Unlock",       "AreYouSureBox", "MessageBox2"};
// Groups placed once: each moves from its start camera to the camera the level places it for.
const char* const PLACED_GROUPS[][3] = {
    {"mainmenu", "ccam_mainmenu_t1", "menucam_mainmenu"}, {"options", "ccam_options_t1", "menucam_options"},
    {"controls", "ccam_controls_t1", "menucam_controls"}, {"credits", "ccam_credits_t1", "menucam_credits"},
    {"carsel", "ccam_carsel_t1", "menucam_carsel"},       {"trophy", "ccam_trophy_t1", "menucam_trophy"},
    {"achi", "ccam_achi_t1", "menucam_achi"},             {"profile", "ccam_profile_t1", "menucam_profile"},
    {"video", "ccam_video_t1", "menucam_video"},          {"audio", "ccam_audio_t1", "menucam_audio"},
    {"multiplayer", "ccam_multiplayer_t", "menucam_multiplayer"}};
// Groups whose poses relative to their camera are captured, in this order.
const char* const FOLLOWING_GROUPS[][2] = {
    {"gamesettings", "menucam_gamesettings"}, {"campaing_map_select", "menucam_newcampaign"},
    {"freeplay", "menucam_freeplay"},         {"lobby", "menucam_lobby"},
    {"unlock", "menucam_unlocked"},           {"yesno", "menucam_yesno"},
    {"message2", "menucam_message2"}};
// The position in this table is the column in campaignSlots, so the order must match the code that
// reads those columns, and the table needs at least NUM_CAMPAIGN_PREFIXES entries. The number
// after the prefix is the box, counted from 1.
const char* const CAMPAIGN_SLOT_PREFIXES[] = {"campaign_back.", "track_shot.",      "header.01.",       "header_n.01.",
                                              "camp_lock_",     "camp_locktext_",   "levsel_done.",     "levsel_award_1.",
                                              "levsel_award_2.", "levsel_award_3.", "award."};
// The position here is the index in infoPageSlots. The first entry must stay first, since
// setupMenuGroups measures the shift of the whole page from it.
const char* const INFO_PAGE_OBJECTS[] = {"flippage_mesh",     "envent_type_text.01", "envent_type.01",
                                         "laps_text.01",      "laps.01",             "best_time_text.01",
                                         "best_time.01",      "opponents_text.01",   "opponents.01",
                                         "difficulty_text.01", "difficulty.01"};

// A camera's matrix as the engine keeps it (rows), in glm's column order: the row-major product
// A x B is then B * A.
glm::mat4 cameraMatrix(ICamera* camera)
{
    return glm::make_mat4(camera->getViewMatrix());
}

// The engine's rows become glm's columns, so these matrices combine with cameraMatrix. On failure
// the matrix is left as the caller set it, which saveInitialTransforms uses.
bool worldMatrix(IObject* object, glm::mat4& matrix)
{
    glm::vec4 position, rows[3];
    if (!worldPose(object, position, rows))
        return false;
    matrix = glm::mat4(rows[0], rows[1], rows[2], position);
    return true;
}

void placeAtMatrix(IObject* object, const glm::mat4& matrix)
{
    const glm::vec4 rows[3] = {glm::vec4(glm::vec3(matrix[0]), 0.0f), glm::vec4(glm::vec3(matrix[1]), 0.0f),
                               glm::vec4(glm::vec3(matrix[2]), 0.0f)};
    placeObject(object, glm::vec4(glm::vec3(matrix[3]), 1.0f), rows);
}

} // namespace

// Prepares the page groups of a loaded menu level. The first kind is moved from its present place,
// so running this again on the same level would move those groups a second time.
void cCindervaleMenuScript::setupMenuGroups(tCindervaleMenuScriptData* menu)
{
    ILevel* level = menu->level;
    if (!level)
        return;
    // Without the menu level's cameras in the container (another level took its place) no page
    // can be placed by them.
    if (!menu->cameraContainer || !menu->cameraContainer->getCameraByName("menucam_mainmenu")) {
        LOG_WRN(GAME, "The menu level's cameras are not in the camera container: its pages stay where the level put them.");
        return;
    }
    // A group without objects in this level counts as absent: it needs no camera.
    auto present = [level](const char* name) {
        const uint8_t group = level->getGroupIndex(name);
        return group != 255 && level->getNObjectsInGroup(group) > 0 ? group : uint8_t{255};
    };
    for (const auto& placed : PLACED_GROUPS) {
        const uint8_t group = present(placed[0]);
        if (group != 255)
            moveTransformGroupObjects(menu, placed[1], group, placed[2]);
    }
    for (const auto& following : FOLLOWING_GROUPS)
        saveInitialTransforms(menu, present(following[0]), following[1]);
    // The race info page stands where the middle race box stands.
    const tGroupSlot& middle = campaignSlots[2][0];
    const tGroupSlot& flipPage = infoPageSlots[0];
    if (middle.record >= 0 && flipPage.record >= 0) {
        // All info page objects move by the same offset, which keeps their layout. With the race
        // box at (5, 1, 0) and the flip page at (2, 0, 0), each moves by (3, 1, 0). Only the home
        // poses of the slots change; the matrices in transformGroups keep the captured poses.
        const glm::vec3 shift = glm::vec3(middle.home[3]) - glm::vec3(flipPage.home[3]);
        for (tGroupSlot& slot : infoPageSlots)
            if (slot.record >= 0)
                slot.home[3] += glm::vec4(shift, 0.0f);
    }
}

// Records where each object of a group stands as seen from a camera and returns the index of that
// record, or -1 when the group, level or camera is missing. For the campaign camera it also fills
// campaignSlots and infoPageSlots.
int32_t cCindervaleMenuScript::saveInitialTransforms(tCindervaleMenuScriptData* menu, uint8_t group, const char* cameraName)
{
    if (group == 255 || !menu->level)
        return -1;
    ICamera* camera = menu->cameraContainer ? menu->cameraContainer->getCameraByName(cameraName) : nullptr;
    if (!KV_ASSERT_AS(GAME, camera != nullptr, "cam != NULL"))
        return -1;
    // Taking the camera's pose out leaves a pose that refreshActiveGroupPoisition can put in front
    // of a camera anywhere. Without rotation, a camera at x 10 and an object at x 12 give 2, and
    // with the camera at x 50 the object is placed at 52.
    const glm::mat4 toCamera = glm::inverse(cameraMatrix(camera));
    tTransformGroup record;
    record.group = group;
    const bool campaign = std::strcmp(cameraName, "menucam_newcampaign") == 0;
    // The index the record will have once it is pushed at the end; nothing may be added to
    // transformGroups in between, or the slots would point to the wrong record.
    const int32_t recordIndex = static_cast<int32_t>(transformGroups.size());
    for (uint32_t i = 0; i < menu->level->getNObjectsInGroup(group); ++i) {
        IObject* object = menu->level->getObjectFromGroup(group, i);
        // An object without a pose is stored as if it stood at the origin. Leaving it out would
        // shift the matrices behind it, which are matched to the group's objects by index.
        glm::mat4 world(1.0f);
        worldMatrix(object, world);
        const glm::mat4 relative = toCamera * world;
        record.matrices.push_back(relative);
        const char* name = object ? object->getObjectName() : nullptr;
        if (!name)
            continue;
        if (std::strstr(name, "sideshot_frame"))
            menu->mapSelectorTransformID = i;
        if (!campaign)
            continue;
        const tGroupSlot slot{recordIndex, static_cast<int32_t>(i), relative};
        bool prefixed = false;
        for (int s = 0; s < NUM_CAMPAIGN_PREFIXES; ++s) {
            const size_t length = std::strlen(CAMPAIGN_SLOT_PREFIXES[s]);
            if (std::strncmp(name, CAMPAIGN_SLOT_PREFIXES[s], length) != 0)
                continue;
            prefixed = true;
            int box = 0;
            // "track_shot.3" gives box 3 and is stored in row 2. A number above NUM_CAMPAIGN_BOX
            // raises the assert and is not stored, so it cannot write past the table.
            if (std::sscanf(name + length, "%d", &box) == 1 && box >= 1 &&
                KV_ASSERT_AS(GAME, box <= NUM_CAMPAIGN_BOX, "boxId <= NUM_CAMPAIGN_BOX"))
                campaignSlots[box - 1][s] = slot;
            break;
        }
        int box = 0, icon = 0;
        // Icons are named "iii", a one-digit box, "_" and the icon's number. Their columns follow
        // the prefixes: "iii2_1" goes to row 1, column NUM_CAMPAIGN_PREFIXES.
        if (!prefixed && std::strncmp(name, "iii", 3) == 0 && std::strlen(name) > 4 && name[4] == '_' &&
            std::sscanf(name, "iii%d_%d", &box, &icon) == 2 && box >= 1 && box <= NUM_CAMPAIGN_BOX && icon >= 1 &&
            icon <= NUM_CAMPAIGN_SLOTS - NUM_CAMPAIGN_PREFIXES)
            campaignSlots[box - 1][NUM_CAMPAIGN_PREFIXES - 1 + icon] = slot;
        // A level object's name carries its model in brackets after the instance's name.
        const size_t instanceLength = std::strcspn(name, "(");
        for (int k = 0; k < NUM_INFO_PAGE_OBJECTS; ++k)
            if (std::strlen(INFO_PAGE_OBJECTS[k]) == instanceLength &&
                std::strncmp(name, INFO_PAGE_OBJECTS[k], instanceLength) == 0)
                infoPageSlots[k] = slot;
    }
    transformGroups.push_back(std::move(record));
    return recordIndex;
}

void cCindervaleMenuScript::moveTransformGroupObjects(tCindervaleMenuScriptData* menu, const char* cameraName,
                                                      uint8_t group, const char* startCameraName)
{
    ICamera* camera = menu->cameraContainer ? menu->cameraContainer->getCameraByName(cameraName) : nullptr;
    ICamera* start = menu->cameraContainer ? menu->cameraContainer->getCameraByName(startCameraName) : nullptr;
    // Both cameras are checked before leaving, so that each missing one is reported.
    const bool found = KV_ASSERT_AS(GAME, camera != nullptr, "cam != NULL");
    if (!KV_ASSERT_AS(GAME, start != nullptr, "camStart != NULL") || !found || !menu->level)
        return;
    // Takes an object out of the start camera's space and puts it at the same place before the
    // other camera. Without rotation, a start at x 10 and a goal at x 100 move an object from 12
    // to 102. The factors must stay in this order, as glm applies the right one first.
    const glm::mat4 move = cameraMatrix(camera) * glm::inverse(cameraMatrix(start));
    for (uint32_t i = 0; i < menu->level->getNObjectsInGroup(group); ++i) {
        IObject* object = menu->level->getObjectFromGroup(group, i);
        glm::mat4 world;
        if (worldMatrix(object, world))
            placeAtMatrix(object, move * world);
    }
}

void cCindervaleMenuScript::updateActivePageGroup(IScriptEnvironment* environment)
{
    if (!activePage || !environment || !environment->hasParameter(STRUCT_NAME))
        return;
    auto* menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(STRUCT_NAME));
    // While the active event is a sleep, neither the group nor the labels are touched.
    if (menu->activeEventType == EVENT_SLEEP)
        return;
    uint8_t group = 255;
    for (const char* name : FOLLOWING_PAGES)
        if (activePage->name == name && !activePage->groupName.empty() && menu->level)
            group = menu->level->getGroupIndex(activePage->groupName.c_str());
    // The group is placed first, so that the labels read their frames after the move. For a page
    // not in FOLLOWING_PAGES the group stays 255: nothing is moved, but its labels are still
    // stepped.
    refreshActiveGroupPoisition(menu, group);
    stepPageLabels(environment, activePage);
}

void cCindervaleMenuScript::refreshActiveGroupPoisition(tCindervaleMenuScriptData* menu, uint8_t group)
{
    if (group == 255 || !menu->level || !menu->menuCamera)
        return;
    const tTransformGroup* record = nullptr;
    // The search runs to the end, so the last record of a group counts if it was captured more
    // than once.
    for (const tTransformGroup& each : transformGroups)
        if (each.group == group)
            record = &each;
    if (!KV_ASSERT_AS(GAME, record != nullptr, "initTransforms != NULL"))
        return;
    const glm::mat4 camera = cameraMatrix(menu->menuCamera);
    // The group may have gained or lost objects since its capture; only indices valid for both are
    // used.
    const uint32_t n = std::min<uint32_t>(menu->level->getNObjectsInGroup(group), static_cast<uint32_t>(record->matrices.size()));
    for (uint32_t i = 0; i < n; ++i)
        placeAtMatrix(menu->level->getObjectFromGroup(group, i), camera * record->matrices[i]);
}

// Keeps arrows on targets that move after setActivePagePoint placed them, as on pages that follow
// the camera. An arrow gets the pose its target has at this moment, so a target moved afterwards
// is caught up with only at the next call.
void cCindervaleMenuScript::copyArrowTransforms(IScriptEnvironment* environment)
{
    if (!activePage || !environment || !environment->hasParameter(STRUCT_NAME))
        return;
    auto* menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(STRUCT_NAME));
    for (int i = 0; i < NUM_ARROW_OBJECT; ++i) {
        glm::vec4 position, rows[3];
        if (menu->arrowObjects[i] && menu->arrowObjectTargets[i] && worldPose(menu->arrowObjectTargets[i], position, rows))
            placeObject(menu->arrowObjects[i], position, rows);
    }
}

// The slots hold indices into transformGroups, so both are cleared together; a slot kept alone
// would point into records that are gone or belong to another capture.
void cCindervaleMenuScript::clearTransformGroups()
{
    transformGroups.clear();
    for (auto& box : campaignSlots)
        for (tGroupSlot& slot : box)
            slot = tGroupSlot{};
    for (tGroupSlot& slot : infoPageSlots)
        slot = tGroupSlot{};
    // Puts every campaign box back in its own place, position 0 for box 0 and so on.
    for (uint8_t j = 0; j < NUM_CAMPAIGN_BOX; ++j)
        campaignSlotPosition[j] = j;
}
