/*
 * Drives two menu pages, the castle choice and the new land announcement, each keeping its state
 * in named environment parameters. For the castle choice, init records where the group's members
 * stand, and every onShow sets labels and crowns from the profile and then moves the group beside
 * the halberd of the map page's territory. Those recorded positions are the fixed base for each
 * move, and kill frees them. A chosen castle is handed to the map page's data before the start
 * sequence runs. The new land page reads its marker's sizes in init and turns the land type into a
 * texture offset on onShow.
 */
#include "engine/game/brastel2/cBrastel2MenuCastleSelectPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IText.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IXmlProcessor.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* GROUP = "castleSelect";

using tNode = IXmlProcessor::IXmlNode;

// The group's members, NULL when the level has no such group.
uint32_t groupMembers(ILevel* level, uint8_t& group)
{
    // Without a level the count is 0 and group keeps the caller's value, so callers test the count
    // before they use the index.
    if (!level)
        return 0;
    group = level->getGroupIndex(GROUP);
    return level->getNObjectsInGroup(group);
}

// The label whose node's id is the text, or -1.
int labelWithId(IScriptEnvironment* environment, const char* id)
{
    // labelNodes and labelTexts run in parallel, nLabel entries long: the index found among the
    // nodes here is used by labelText to pick the text.
    auto** nodes = valueOf<tNode**>(environment, "labelNodes");
    const int32_t count = valueOf<int32_t>(environment, "nLabel");
    for (int32_t i = 0; nodes && id && i < count; ++i) {
        const char* nodeId = nodes[i] ? nodes[i]->getPropertyString("id") : nullptr;
        if (nodeId && std::strcmp(nodeId, id) == 0)
            return i;
    }
    return -1;
}

// Accepts the -1 of labelWithId and answers null for it, so a search result can be passed on
// unchecked.
IText* labelText(IScriptEnvironment* environment, int label)
{
    auto** texts = valueOf<IText**>(environment, "labelTexts");
    return texts && label >= 0 ? texts[label] : nullptr;
}

} // namespace

// ---- the castle choice ---------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuCastleSelectPageScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_POINTER, "profile"}, {IScript::SCRIPT_PARAMETER_POINTER, "level"}, {IScript::SCRIPT_PARAMETER_INT32, "nLabel"}, {IScript::SCRIPT_PARAMETER_POINTER, "labelNodes"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "labelTexts"}, {IScript::SCRIPT_PARAMETER_POINTER, "castleSelectMemberPos"}});
}

void cBrastel2MenuCastleSelectPageScript::init(IScriptEnvironment* environment)
{
    ILevel* level = valueOf<ILevel*>(environment, "level");
    uint8_t group = 0;
    const uint32_t count = groupMembers(level, group);
    if (count == 0)
        return;
    // Three floats per member in group order, zeroed so that a member without a transform reads as
    // 0, 0, 0. The environment owns the array until kill.
    auto* positions = new float[count * 3]();
    for (uint32_t i = 0; i < count; ++i) {
        IObject* member = level->getObjectFromGroup(group, i);
        cTransform* transform = member ? member->getTransform() : nullptr;
        if (!transform)
            continue;
        // A position target writes the current world position at once.
        transform->registerUpdatePointer(positions + i * 3, cTransform::UPDATE_WORLD_POSITION);
        // Unregistered at once so that the array stays a snapshot. Left registered, it would
        // follow the moves made by translatePage and lose the original layout.
        transform->unRegisterUpdatePointer(positions + i * 3);
    }
    setParameter<float*>(environment, "castleSelectMemberPos", positions);
}

void cBrastel2MenuCastleSelectPageScript::kill(IScriptEnvironment* environment)
{
    if (auto** positions = parameterOf<float*>(environment, "castleSelectMemberPos")) {
        // The pointer is cleared after the delete, so a second kill deletes null, which does
        // nothing.
        delete[] *positions;
        *positions = nullptr;
    }
}

void cBrastel2MenuCastleSelectPageScript::translatePage(IScriptEnvironment* environment, uint8_t territory)
{
    ILevel* level = valueOf<ILevel*>(environment, "level");
    char name[40];
    std::snprintf(name, sizeof(name), "map_halberd%u_0", unsigned(territory));
    const glm::vec4 halberd = worldPositionOf(findLevelObject(level, name));
    uint8_t group = 0;
    // The count is read anew while the array was sized in init, so the group must keep the number
    // and order of its members in between.
    const uint32_t count = groupMembers(level, group);
    const float* recorded = valueOf<float*>(environment, "castleSelectMemberPos");
    if (count == 0 || !recorded) {
        LOG_WRN(GAME, "\"castleSelect\" group is empty.");
        return;
    }
    // The first member is the anchor and the others keep their distance from it. With the halberd
    // at x 300 and the first member recorded at 100, dx is 300 + 20 - 100 = 220, so a member
    // recorded at 150 goes to 370. Working from the recorded values keeps repeated shows from
    // adding up.
    const float dx = halberd.x + OFFSET_X - recorded[0];
    const float dy = halberd.y - recorded[1];
    for (uint32_t i = 0; i < count; ++i) {
        IObject* member = level->getObjectFromGroup(group, i);
        const glm::vec4 at(recorded[i * 3] + dx, recorded[i * 3 + 1] + dy, recorded[i * 3 + 2], 0.0f);
        // A member whose name is also a label's id is moved through its text, any other through
        // its transform. A null member gives a null id, label -1 and no transform, so it is passed
        // over.
        const int label = labelWithId(environment, member ? member->getObjectName() : nullptr);
        if (IText* text = labelText(environment, label))
            text->setPosition(at);
        else if (cTransform* transform = member ? member->getTransform() : nullptr)
            transform->setPosition(at);
    }
}

void cBrastel2MenuCastleSelectPageScript::onShow(IScriptEnvironment* environment)
{
    ILevel* level = valueOf<ILevel*>(environment, "level");
    IBrastel2Profile* profile = valueOf<IBrastel2Profile*>(environment, "profile");
    const auto* map = cBrastel2MenuMapPageScript::dataOf(menuItemEnvironment("map"));
    // Falls back to territory 0 without the map page's data and to 0 castles without a profile,
    // which leaves the third castle hidden and the crowns off.
    const uint8_t territory = map ? map->territoryId : 0;
    const uint8_t castles = profile ? profile->getNumTerritoryCastles(territory) : 0;
    // The count is tested first: without a profile it is 0, so for castle numbers from 0 up the
    // null pointer is not reached.
    auto perfect = [profile, territory, castles](int castle) {
        return castle < castles && profile->getLevelPerfect(territory, static_cast<uint8_t>(castle));
    };
    auto** nodes = valueOf<tNode**>(environment, "labelNodes");
    const int32_t labels = valueOf<int32_t>(environment, "nLabel");
    char name[40];
    for (int32_t i = 0; nodes && i < labels; ++i) {
        const char* id = nodes[i] ? nodes[i]->getPropertyString("id") : nullptr;
        int castle = -1;
        // Only ids with a number right after the prefix pass: "castleSelect_2" gives 2, while
        // "castleSelect_crown_0" fails at the letter and is skipped.
        if (!id || std::sscanf(id, "castleSelect_%d", &castle) != 1)
            continue;
        // Only the third castle is optional. Its text and its item switch together: 2 castles give
        // alpha 0 and a disabled item, 3 give alpha 1 and an enabled one.
        if (castle == 2) {
            const bool offered = castles > 2;
            if (IText* text = labelText(environment, i))
                text->setAlpha(offered ? 1.0f : 0.0f);
            callMenuItem("castleSelect_item2", "setEnabled", offered ? "true" : "false");
        }
        std::snprintf(name, sizeof(name), "castleSelect_crown_%d", castle);
        showLevelObject(level, findLevelObject(level, name), perfect(castle));
    }
    // The loop above reaches only castles that have a label. This one hides the first two crowns
    // without needing labels, so none stays visible from a territory shown earlier.
    for (int castle = 0; castle < 2; ++castle) {
        std::snprintf(name, sizeof(name), "castleSelect_crown_%d", castle);
        if (!perfect(castle))
            showLevelObject(level, findLevelObject(level, name), false);
    }
    translatePage(environment, territory);
    // Each show starts on the first castle, whatever was active when the page was last left.
    runMenuCommand("setActiveItem", "castleSelect_item0");
}

int cBrastel2MenuCastleSelectPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        onShow(environment);
        return 1;
    }
    if (std::strcmp(name, "startCastle") == 0) {
        playSoundCue("menu_select");
        // Stored before the sequence is started, so that what it runs finds the choice in place.
        // Missing parameters or text without a leading number select castle 0.
        if (auto* map = cBrastel2MenuMapPageScript::dataOf(menuItemEnvironment("map")))
            map->castleId = static_cast<uint8_t>(parameters ? std::atoi(parameters) : 0);
        runMenuCommand("runSequence", "'startTerritory'");
        return 1;
    }
    return 0;
}

// ---- the new land ----------------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuNewLandTypePageScript::createEnvironment()
{
    IScriptEnvironment* environment = createPlainEnvironment({{IScript::SCRIPT_PARAMETER_INT32, "newLandType"}, {IScript::SCRIPT_PARAMETER_INT32, "markerTextureWidth"},
                                                              {IScript::SCRIPT_PARAMETER_INT32, "markerWidth"}, {IScript::SCRIPT_PARAMETER_POINTER, "level"},
                                                              {IScript::SCRIPT_PARAMETER_POINTER, "markerUvData"}});
    // The offset sum in callFunction converts the type to unsigned and needs a value from 0 up, so
    // newLandType has to be set before the page shows.
    setParameter<int32_t>(environment, "newLandType", -1);
    return environment;
}

void cBrastel2MenuNewLandTypePageScript::init(IScriptEnvironment* environment)
{
    IObject* markerObject = findLevelObject(valueOf<ILevel*>(environment, "level"), "newLandType_worldMarker");
    if (!KV_ASSERT_AS(GAME, markerObject != nullptr, "markerObject != NULL"))
        return;
    // Stored before the size check, so kill can detach it even when init returns early below.
    setParameter<cUvData*>(environment, "markerUvData", attachUvData(markerObject));
    tSpriteSize size;
    // The texture width becomes the divisor of the offset, so a width of 0 is refused here and
    // tested again in callFunction.
    if (!KV_ASSERT_AS(GAME, readSpriteSize(markerObject, size) && size.textureWidth > 0,
                      "material->getTextureNumber() > 0"))
        return;
    setParameter<int32_t>(environment, "markerTextureWidth", size.textureWidth);
    setParameter<int32_t>(environment, "markerWidth", size.width);
}

void cBrastel2MenuNewLandTypePageScript::kill(IScriptEnvironment* environment)
{
    auto** uvData = parameterOf<cUvData*>(environment, "markerUvData");
    // The marker is looked up by name again because only the uv data is kept, so the level must
    // still be there when kill runs.
    if (uvData && *uvData)
        detachUvData(findLevelObject(valueOf<ILevel*>(environment, "level"), "newLandType_worldMarker"), *uvData);
}

int cBrastel2MenuNewLandTypePageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name || std::strcmp(name, "onShow") != 0)
        return 0;
    const auto type = static_cast<uint32_t>(valueOf<int32_t>(environment, "newLandType"));
    const auto width = static_cast<uint32_t>(valueOf<int32_t>(environment, "markerWidth"));
    const auto textureWidth = static_cast<uint32_t>(valueOf<int32_t>(environment, "markerTextureWidth"));
    // The offset is a fraction of the texture's width: type 3 with a marker 64 wide on a texture
    // 512 wide gives 3 * 64 / 512 = 0.375. The product is taken in floats, so nothing is lost to
    // integer division.
    if (cUvData* uvData = valueOf<cUvData*>(environment, "markerUvData"); uvData && textureWidth > 0)
        uvData->offset[0] = static_cast<float>(type) * static_cast<float>(width) / static_cast<float>(textureWidth);
    return 1;
}
