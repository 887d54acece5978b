/*
 * Stores the settings of one race behind plain setters, indexed getters and add calls. Texts are
 * copied into owned buffers, and the text getters hand out pointers to the stored copies. An add
 * call first looks for the name in its list, then for room, and only then appends and fills an
 * entry. Opponent cars work differently: setNAiOpponent sizes their list and the indexed setters
 * fill it, while opponent names sit in a fixed array of their own.
 */
#include "engine/game/cindervale/cCindervaleRaceConfig.h"

#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cstring>

namespace {

// The nameOf callback picks the text to compare, so one scan serves both plain text lists and
// lists of records. A NULL name matches nothing, so entries without a name are not held to one per
// list.
template <typename T, typename F>
bool isListed(const std::vector<T>& list, const char* name, F nameOf)
{
    return std::any_of(list.begin(), list.end(), [&](const T& entry) { return nameOf(entry).is(name); });
}

} // namespace

void cCindervaleRaceConfig::cText::set(const char* value)
{
    if (!value) {
        text.reset();
        return;
    }
    const size_t size = std::strlen(value) + 1;
    text = std::make_unique<char[]>(size);
    std::memcpy(text.get(), value, size);
}

// An unset text equals nothing, not even a NULL name.
bool cCindervaleRaceConfig::cText::is(const char* name) const
{
    return text && name && std::strcmp(text.get(), name) == 0;
}

bool cCindervaleRaceConfig::hasRoom(size_t size, size_t limit, const char* list, const char* name)
{
    // With a limit of 255, size 254 still passes and the list ends at 255, the largest count the
    // 8-bit getters can return; one more would read back as 0.
    if (size < limit)
        return true;
    LOG_WRN(GAME, "The race's %s list is full (%zu): <%s> is left out.", list, limit, name ? name : "NULL");
    return false;
}

char* cCindervaleRaceConfig::getAiOpponentName(uint8_t idx)
{
    // The bound is the fixed array, not the opponent count, so names work before setNAiOpponent is
    // called. A slot that was never set gives an empty string, not NULL.
    if (!KV_ASSERT_AS(GAME, idx < MAX_AI_OPPONENT_NAMES, "idx < 4"))
        return nullptr;
    return aiOpponentNames[idx];
}

// NULL from these getters means either a bad index or a text that was never set.
#define CINDERVALE_INDEXED_GETTER(operation, list, field, assertion)  \
    char* cCindervaleRaceConfig::operation(uint8_t idx)                \
    {                                                                  \
        if (!KV_ASSERT_AS(GAME, idx < list.size(), assertion))         \
            return nullptr;                                            \
        return list[idx].field.get();                                  \
    }

CINDERVALE_INDEXED_GETTER(getAiOpponentCarName, aiOpponents, carName, "idx < nAiOpponent")
CINDERVALE_INDEXED_GETTER(getAiOpponentWheelName, aiOpponents, wheelName, "idx < nAiOpponent")
CINDERVALE_INDEXED_GETTER(getAiOpponentCarMaterial, aiOpponents, carMaterial, "idx < nAiOpponent")
CINDERVALE_INDEXED_GETTER(getOnlinePlayerName, onlinePlayers, name, "idx < nOnlinePlayer")
CINDERVALE_INDEXED_GETTER(getOnlineCarName, onlinePlayers, carName, "idx < nOnlinePlayer")
CINDERVALE_INDEXED_GETTER(getOnlineWheelName, onlinePlayers, wheelName, "idx < nOnlinePlayer")
CINDERVALE_INDEXED_GETTER(getOnlineCarMaterial, onlinePlayers, carMaterial, "idx < nOnlinePlayer")
#undef CINDERVALE_INDEXED_GETTER

uint8_t cCindervaleRaceConfig::getOnlinePlayerUserID(uint8_t idx)
{
    if (!KV_ASSERT_AS(GAME, idx < onlinePlayers.size(), "idx < nOnlinePlayer"))
        return 0;
    return onlinePlayers[idx].userID;
}

char* cCindervaleRaceConfig::getCutSceneCamera(uint8_t idx)
{
    if (!KV_ASSERT_AS(GAME, idx < cutSceneCameras.size(), "idx < nCutSceneCamera"))
        return nullptr;
    return cutSceneCameras[idx].get();
}

char* cCindervaleRaceConfig::getActiveGroupName(uint16_t idx)
{
    if (!KV_ASSERT_AS(GAME, idx < activeGroups.size(), "idx < nActiveGroups"))
        return nullptr;
    return activeGroups[idx].get();
}

// These two go unchecked by design; past the list they answer NULL rather than read outside it.
char* cCindervaleRaceConfig::getAnimatedCameraName(uint8_t idx)
{
    return idx < animatedCameras.size() ? animatedCameras[idx].name.get() : nullptr;
}

char* cCindervaleRaceConfig::getAnimatedCameraCurve(uint8_t idx)
{
    return idx < animatedCameras.size() ? animatedCameras[idx].curve.get() : nullptr;
}

void cCindervaleRaceConfig::setNAiOpponent(uint8_t n)
{
    // Clearing first matters: resize alone would keep the texts of the entries that remain, so
    // going from 3 to 2 would leave two old cars in place.
    aiOpponents.clear();
    aiOpponents.resize(n);
}

void cCindervaleRaceConfig::setAiOpponentCarName(const char* text, uint8_t idx)
{
    if (KV_ASSERT_AS(GAME, idx < aiOpponents.size(), "idx < nAiOpponent"))
        aiOpponents[idx].carName.set(text);
}

void cCindervaleRaceConfig::setAiOpponentWheelName(const char* text, uint8_t idx)
{
    if (KV_ASSERT_AS(GAME, idx < aiOpponents.size(), "idx < nAiOpponent"))
        aiOpponents[idx].wheelName.set(text);
}

void cCindervaleRaceConfig::setAiOpponentCarMaterial(const char* text, uint8_t idx)
{
    if (KV_ASSERT_AS(GAME, idx < aiOpponents.size(), "idx < nAiOpponent"))
        aiOpponents[idx].carMaterial.set(text);
}

void cCindervaleRaceConfig::setAiOpponentName(const char* text, uint8_t idx)
{
    if (!KV_ASSERT_AS(GAME, idx < MAX_AI_OPPONENT_NAMES, "idx < 4"))
        return;
    char* slot = aiOpponentNames[idx];
    // Zeroing the slot wipes a longer old name and leaves byte 31 as the terminator, since strncpy
    // writes at most 31 characters. A NULL text therefore just empties the name.
    std::memset(slot, 0, AI_OPPONENT_NAME_SIZE);
    if (text)
        std::strncpy(slot, text, AI_OPPONENT_NAME_SIZE - 1);
}

void cCindervaleRaceConfig::addOnlinePlayer(const char* name, uint8_t userID, const char* carName,
                                            const char* wheelName, const char* carMaterial)
{
    // The duplicate test comes first, so a known name is dropped without the full-list warning.
    // The entry already there keeps its car and user id; nothing is updated.
    if (isListed(onlinePlayers, name, [](const tOnlinePlayer& p) -> const cText& { return p.name; }) ||
        !hasRoom(onlinePlayers.size(), MAX_LIST, "LAN player", name))
        return;
    tOnlinePlayer& player = onlinePlayers.emplace_back();
    player.name.set(name);
    player.carName.set(carName);
    player.wheelName.set(wheelName);
    player.carMaterial.set(carMaterial);
    player.userID = userID;
}

void cCindervaleRaceConfig::addCutSceneCamera(const char* name)
{
    if (isListed(cutSceneCameras, name, [](const cText& t) -> const cText& { return t; }) ||
        !hasRoom(cutSceneCameras.size(), MAX_LIST, "cut-scene camera", name))
        return;
    cutSceneCameras.emplace_back().set(name);
}

void cCindervaleRaceConfig::addActiveGroup(const char* name)
{
    if (isListed(activeGroups, name, [](const cText& t) -> const cText& { return t; }) ||
        !hasRoom(activeGroups.size(), MAX_ACTIVE_GROUPS, "active group", name))
        return;
    // Growing the vector moves the entries but not their heap buffers, so text pointers handed out
    // earlier stay valid.
    activeGroups.emplace_back().set(name);
}

void cCindervaleRaceConfig::addAnimatedCamera(const char* name, const char* curve)
{
    // Only the name decides: the same camera with another curve is dropped and the first curve
    // stays.
    if (isListed(animatedCameras, name, [](const tAnimatedCamera& c) -> const cText& { return c.name; }) ||
        !hasRoom(animatedCameras.size(), MAX_LIST, "animated camera", name))
        return;
    tAnimatedCamera& camera = animatedCameras.emplace_back();
    camera.name.set(name);
    camera.curve.set(curve);
}
