/*
 * Builds the cars of a race: the player's, a second split-screen player's, the AI opponents' and
 * the online players', and also a row of all car models. Each kind picks its names, holds a
 * cPaintFrame while createCar() runs, ends the drafting colours with built(), and then fills the
 * control data reached through the new record. The material substitutes last until the frame
 * leaves its scope, so they also cover the settings made after the build. AI and online cars are
 * placed on the grid here, while the two players' cars get their input, effect and joystick
 * settings. The player's car has to exist before the split-screen halves are aimed, because they
 * take its follow camera.
 */
#include "engine/game/cindervale/cCindervaleCarData.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervaleCarEffects.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Joystick.h"
#include "engine/network/IGameServer.h"
#include "engine/network/ITransmitter.h"
#include "engine/render/cCameraSunCascaded_v2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tCarData = cCindervale::tCarData;

constexpr int32_t RACE_TYPE_TUTORIAL = 10;
constexpr int32_t CINDERVALE_CAR_KINDS_GAME_TYPE_LAN = 2;
// Lobby seats run from 0 to 4. The seat arrays below have this size, so a seat is compared with it
// before it is used as an index.
constexpr uint8_t MAX_LOBBY_PLAYERS = 5;
// Distance between neighbouring cars in the row that createAllCars() lays out.
constexpr float ALL_CARS_SPACING = 3.0f;

// The menu's shared data, or null when there is no menu environment or its parameter is not a
// struct. The type is tested first because the cast itself checks nothing. Callers must handle
// null.
tCindervaleMenuScriptData* menuOf(cCindervale& game)
{
    IScriptEnvironment* environment = game.menuScriptEnvironment;
    if (!environment ||
        environment->getParameterType("cCindervaleMenuScriptNativeStruct") != IScript::SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return static_cast<tCindervaleMenuScriptData*>(environment->getParameter("cCindervaleMenuScriptNativeStruct"));
}

// The loop script's shared struct. A null pointer stays null through the cast, so callers test it
// before use.
cCindervaleLoopScriptNativeStruct::tStruct* cindervaleCarKindsLoopOf()
{
    return static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(cindervaleLoopScriptStruct);
}

// False also when there is no menu data, so the LAN branches are then skipped.
bool isLanRace(cCindervale& game)
{
    const tCindervaleMenuScriptData* menu = menuOf(game);
    return menu && menu->gameType == CINDERVALE_CAR_KINDS_GAME_TYPE_LAN;
}

// Null and empty text both count as not given.
bool given(const char* text)
{
    return text && *text;
}

// Three borrowed names that belong to the menu or the race configuration. Nothing is copied, so
// they are good only as long as their source is.
struct tCarChoice {
    const char* carName;
    const char* wheelName;
    const char* paint;
};

// The menu's car, wheels and paint; the race file's own in the tutorial or where the menu
// names no whole car.
tCarChoice chooseCar(const tCindervaleMenuScriptData* menu, bool tutorial, const tCarChoice& fromRace)
{
    const tCarChoice fromMenu{menu ? menu->playerCarName : nullptr, menu ? menu->playerWheelName : nullptr,
                              menu ? menu->playerMaterialName : nullptr};
    // All or nothing: a menu with a car and wheels but an empty paint yields the race's three
    // names, so a car never mixes names from the two sources.
    if (tutorial || !given(fromMenu.carName) || !given(fromMenu.wheelName) || !given(fromMenu.paint))
        return fromRace;
    return fromMenu;
}

// Reads the leading digits, so "03" gives 3. Null and text that does not start with a number give
// 0.
int32_t paintNumber(const char* paint)
{
    return paint ? std::atoi(paint) : 0;
}

// The paint of a car for the time of its build: its body and glass materials and its drafting
// lines in the paint's colours. The player's paint is named in the "custom/" folder, the other
// kinds' without it; a car model carries its first paint in one of the two forms, so the paint
// is substituted in the other form as well, and every kind of car shows its own paint whichever
// form its model uses.
class cPaintFrame {
public:
    cPaintFrame(const char* carName, const char* paint, bool custom)
    {
        // Without a material manager no substitutes are made, but the drafting colours are still
        // set below.
        materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
        if (materials && given(paint) && carName) {
            substitute(custom ? "custom/" : "", carName, paint);
            substitute(custom ? "" : "custom/", carName, paint);
        }
        // Only 0 to 254 pass as a paint number and anything else becomes 0. The value 255 is kept
        // apart because built() sends it, with a null name, to end the colours.
        const int32_t number = paintNumber(paint);
        cCindervale::setDraftingLineColours(carName, static_cast<uint8_t>(number >= 0 && number < 255 ? number : 0));
    }
    // The drafting colours go as soon as the car is built.
    void built() { cCindervale::setDraftingLineColours(nullptr, 255); }
    // The paint substitutes go after the kind's own settings.
    ~cPaintFrame()
    {
        // No null test is needed for the manager: names are recorded only in substitute(), which
        // runs only when there is one.
        for (const std::string& name : substituted)
            materials->removeMaterialReplacement(name.c_str());
    }

private:
    // Redirects the first paint's glass and body materials to the chosen paint within one folder
    // form. The two calls in the constructor therefore record four names.
    void substitute(const char* folder, const char* carName, const char* paint)
    {
        for (const char* part : {"glass", "body"}) {
            char from[160], to[160];
            // For a car "x" with paint "03" in the custom form, "custom/x_glass_01" is replaced by
            // "custom/x_glass_03", and the body likewise.
            std::snprintf(from, sizeof(from), "%s%s_%s_01", folder, carName, part);
            std::snprintf(to, sizeof(to), "%s%s_%s_%s", folder, carName, part, paint);
            materials->addMaterialReplacement(from, to);
            // The replaced name is the key for the removal, so it is kept rather than the name it
            // leads to.
            substituted.emplace_back(from);
        }
    }

    cMaterialManager* materials = nullptr;
    std::vector<std::string> substituted;
};

// The control data of a car, or null when the record, its component or the data is absent. A
// failed createCar() can thus be handled by testing this result alone.
cCindervaleCarControlScriptNativeStruct::tStruct* dataOf(tCarData* record)
{
    return record && record->controlComponent ? record->controlComponent->getCarData() : nullptr;
}

// The car's effect script block, found through its control data; null when either is absent.
IScriptEnvironment* effectOf(tCarData* record)
{
    const cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(record);
    return data ? data->effectScriptEnvironment : nullptr;
}

void setReplayHeader(cCindervale& game, const char* carName)
{
    // While a replay is set to play by itself, the header is left alone.
    if (game.options && game.options->getReplaySystemAutoPlayReplay())
        return;
    if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
        replay->setHeaderData(carName, static_cast<int32_t>(std::strlen(carName) + 1));
}

// The joystick of the options drives the car, with force feedback when that is on.
void setJoystick(cCindervale& game, tCarData* record)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(record);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    const char* joystickName = game.options ? game.options->getJoystickName() : nullptr;
    // Every condition for joystick control is tested here. A given name also proves that the
    // options exist, which the lines below rely on.
    if (!data || !input || !given(joystickName) || input->getNumJoysticks() == 0)
        return;
    // Set before force feedback is looked at, so the joystick steers the car even with feedback
    // off.
    data->joyControl = 1;
    if (!game.options->getForceFeedback())
        return;
    IScriptEnvironment* effect = effectOf(record);
    setEnvironmentFloat(effect, "forceFeedbackForce", game.options->getForceFeedbackStrength());
    for (uint8_t j = 0; j < input->getNumJoysticks(); ++j) {
        cWin32Joystick* joystick = input->getJoystick(j);
        // The device is found by its exact name. When none matches, the effect block keeps the
        // null pointer that the callers put there beforehand.
        if (joystick && std::strcmp(joystick->getName(), joystickName) == 0) {
            setEnvironmentPointer(effect, "forceFeedbackJoystick", joystick);
            break;
        }
    }
}

// Marks the car as a player's in its effect block and links it to the HUD when the loop struct is
// there.
void setPlayerEffects(cCindervale& game, tCarData* record)
{
    IScriptEnvironment* effect = effectOf(record);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleCarKindsLoopOf();
    setEnvironmentPointer(effect, "hudScriptEnvironment", loop ? loop->hudEnvironment : nullptr);
    setEnvironmentInt(effect, "isPlayerCar", 1);
    // Must come before setJoystick(), which may fill in the real device; the other way round would
    // wipe it again.
    setEnvironmentPointer(effect, "forceFeedbackJoystick", nullptr);
    setJoystick(game, record);
}

// Announces a car's chassis to the transmitter under a formatted name and a user id. The format
// must hold exactly one %s. Without a transmitter, car or chassis nothing is registered.
void registerWithTransmitter(const char* format, const char* name, tCarData* record, int32_t userId)
{
    auto* transmitter = kernelSingleton<ITransmitter>(ClassID::TRANSMITTER);
    IObject* chassis = record && record->car ? record->car->getChassisObject() : nullptr;
    if (!transmitter || !chassis)
        return;
    char text[160];
    // Longer names are cut to fit the buffer, closing zero included.
    std::snprintf(text, sizeof(text), format, name);
    transmitter->registerObject(text, chassis, 1, userId);
}

// A lobby seat's name: "player0" .. "player4".
void lobbyName(char* name, size_t size, int32_t seat, const char* otherwise)
{
    if (seat >= 0 && seat < MAX_LOBBY_PLAYERS)
        std::snprintf(name, size, "player%d", seat);
    else
        std::snprintf(name, size, "%s", otherwise);
}

// Looks up the start point a lobby seat has chosen. The seat is not checked here: the caller must
// have made sure it is 0 to 4.
int32_t lobbyStartPoint(const tCindervaleMenuScriptData& menu, int32_t seat)
{
    const int32_t* seats[MAX_LOBBY_PLAYERS] = {&menu.lobbyPlayer0Startpoint, &menu.lobbyPlayer1Startpoint,
                                               &menu.lobbyPlayer2Startpoint, &menu.lobbyPlayer3Startpoint,
                                               &menu.lobbyPlayer4Startpoint};
    return *seats[seat];
}

// The name a lobby seat's player goes by, or "" for a seat past the lobby's.
const char* lobbyPlayerName(const tCindervaleMenuScriptData& menu, int32_t seat)
{
    const char* names[MAX_LOBBY_PLAYERS] = {menu.lobbyPlayer0Name, menu.lobbyPlayer1Name, menu.lobbyPlayer2Name,
                                            menu.lobbyPlayer3Name, menu.lobbyPlayer4Name};
    return seat >= 0 && seat < MAX_LOBBY_PLAYERS ? names[seat] : "";
}

// The car on its grid place, a unit above the marker.
void placeOnStartPoint(cCindervale& game, tCarData* record)
{
    float position[4], rotation[12];
    // Reads record->startPoint, so the caller must have settled that number first.
    game.getStartPoint(record->startPoint, position, rotation);
    cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(record);
    if (data)
        data->startPointId = record->startPoint;
    // Only the pose is raised. For a marker at height 2 the car is set at 3, while worldPosition
    // below keeps the marker's own 2.
    const float raised[4] = {position[0], position[1] + 1.0f, position[2], 1.0f};
    record->car->setPose(raised, rotation);
    if (data)
        for (int k = 0; k < 3; ++k)
            data->worldPosition[k] = position[k];
}

} // namespace

// Builds the first player's car and connects it to input, loop script, transmitter and effects.
// The steps after the build depend on the record, so a failed build ends the method early and
// leaves playerCar null.
void cCindervale::initPlayerCar()
{
    // Null when the race configuration is of another type; the race's names are then null too, and
    // only the menu can name a car.
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    const auto [carName, wheelName, paint] =
        chooseCar(menuOf(*this), raceType == RACE_TYPE_TUTORIAL,
                  {config ? config->getPlayerCarName() : nullptr, config ? config->getPlayerWheelName() : nullptr,
                   config ? config->getPlayerCarMaterial() : nullptr});
    // The paint may be missing here: the car is then built without material substitutes.
    if (!given(carName) || !given(wheelName)) {
        LOG_WRN(GAME, "The race names no car for the player: no player car.");
        return;
    }
    setReplayHeader(*this, carName);

    cPaintFrame frame(carName, paint, true);
    playerCar = createCar(carName, wheelName, 0, dependencyGraph, &playerInputComponent, 0, cindervaleRaceLevel, 1);
    frame.built();
    if (!playerCar)
        return;
    // The number is one less than the paint's: "03" gives 2, which applyScoreBonuses() reads as
    // the second configuration, and "01" gives 0, which selects no score item.
    if (cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(playerCar))
        data->configurationID = paintNumber(paint) - 1;

    // The component is registered after the build because createCar() receives the address of its
    // pointer.
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (input && playerInputComponent)
        playerCameraInputIndex = input->registerInputComponent(playerInputComponent, 0);
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleCarKindsLoopOf()) {
        // The loop script gets the index just obtained, so this follows the registration.
        loop->playerInputComponentIndex = playerCameraInputIndex;
        loop->playerCar = playerCar->car;
    }
    if (auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER)) {
        const uint8_t localUser = server->getLocalUserId();
        char name[16] = {};
        // A local user id past the lobby's seats leaves the name empty.
        lobbyName(name, sizeof(name), localUser, "");
        registerWithTransmitter("CAR (PLAYER): %s", name, playerCar, localUser);
    }
    setPlayerEffects(*this, playerCar);
}

// Builds the second car first, since aiming the halves needs its follow camera. The remembered
// half cameras are cleared in between, so the aiming starts afresh and neither removes an earlier
// camera nor mistakes one for already set.
void cCindervale::initSplitScreenPlayerCar()
{
    buildSplitScreenPlayerCar();
    splitScreenHalfCameras[0] = splitScreenHalfCameras[1] = nullptr;
    aimSplitScreenHalves(nullptr);
}

// Points each half of the screen at a camera. A shared camera goes to both halves; null sends each
// half back to its own player's. It can be called repeatedly, because a half that already has the
// wanted camera is skipped.
void cCindervale::aimSplitScreenHalves(ICamera* shared)
{
    // Each half of the screen sees the world from its own player's camera; without a second car
    // the lower half follows the first player too, rather than the free camera's empty sky.
    ICamera* first = playerCar ? playerCar->followCameras[0] : nullptr;
    ICamera* second = splitScreenPlayerCar ? splitScreenPlayerCar->followCameras[0] : first;
    IRenderTarget* targets[2] = {splitScreenPlayerOneMainRenderTarget, splitScreenPlayerTwoMainRenderTarget};
    ICamera* wanted[2] = {shared ? shared : first, shared ? shared : second};
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    for (int k = 0; k < 2; ++k) {
        // A half without a render target or without any camera to show is left as it is.
        if (!targets[k] || !wanted[k] || wanted[k] == splitScreenHalfCameras[k])
            continue;
        // The scene shows a target what its camera sees: the old pair goes with the old camera.
        if (scene && splitScreenHalfCameras[k])
            scene->removeCamera(splitScreenHalfCameras[k], targets[k]);
        if (scene)
            scene->addCamera(wanted[k], targets[k]);
        targets[k]->setCamera(wanted[k]);
        // Remembered so that the next change can take exactly this pair out of the scene.
        splitScreenHalfCameras[k] = wanted[k];
    }
}

// Builds the second player's car much as initPlayerCar() does the first, but with no loop entry
// and no transmitter registration.
void cCindervale::buildSplitScreenPlayerCar()
{
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    const auto [carName, wheelName, paint] =
        chooseCar(menuOf(*this), raceType == RACE_TYPE_TUTORIAL,
                  {config ? config->getSplitScreenPlayerTwoCarName() : nullptr,
                   config ? config->getSplitScreenPlayerTwoWheelName() : nullptr,
                   config ? config->getSplitScreenPlayerTwoCarMaterial() : nullptr});
    // Unlike for the first player, a missing paint also means no car; splitScreenPlayerCar is then
    // not assigned here.
    if (!given(carName) || !given(wheelName) || !given(paint))
        return;
    setReplayHeader(*this, carName);

    cPaintFrame frame(carName, paint, true);
    splitScreenPlayerCar = createCar(carName, wheelName, 0, dependencyGraph, &splitScreenPlayerInputComponent, 0,
                                     cindervaleRaceLevel, 1);
    frame.built();
    if (!splitScreenPlayerCar)
        return;
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (input && splitScreenPlayerInputComponent)
        playerCameraInputIndex = input->registerInputComponent(splitScreenPlayerInputComponent, 0);

    IScriptEnvironment* effect = effectOf(splitScreenPlayerCar);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleCarKindsLoopOf();
    setEnvironmentPointer(effect, "hudScriptEnvironment", loop ? loop->hudEnvironment : nullptr);
    setEnvironmentInt(effect, "isPlayerCar", 1);
    cCindervaleFollowCamera* secondCamera = splitScreenPlayerCar->followCameras[0];
    // The second half's sun camera follows the view of the second player's car.
    if (splitScreenSunCamera)
        splitScreenSunCamera->setMainCamera(secondCamera);
    setEnvironmentPointer(effect, "forceFeedbackJoystick", nullptr);
    setJoystick(*this, splitScreenPlayerCar);
    // Car 1 is the second player's: the opponents' names move one car on.
    nameRaceCars(2);
}

// Builds the AI opponents named by the race configuration, gives each its target and race mode,
// and puts it on the grid. In a LAN race the cars are also registered under their lobby seats'
// names.
void cCindervale::initAiCars()
{
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    if (!config)
        return;
    const tCindervaleMenuScriptData* menu = menuOf(*this);
    const bool lan = isLanRace(*this);
    const uint8_t nAiOpponent = config->getNAiOpponent();
    for (uint8_t i = 0; i < nAiOpponent; ++i) {
        const char* carName = config->getAiOpponentCarName(i);
        const char* paint = config->getAiOpponentCarMaterial(i);
        // One frame per pass: it ends with the loop body, so a car's paint does not carry over to
        // the next one.
        cPaintFrame frame(carName, paint, false);
        // Takes the input component that createCar() may hand out; an AI car has no use for it
        // here.
        IInputComponent* discarded = nullptr;
        tCarData* record = createCar(carName, config->getAiOpponentWheelName(i), 1, dependencyGraph, &discarded, 0,
                                     cindervaleRaceLevel, 0);
        frame.built();
        cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(record);
        // A car that could not be built is passed over and the others keep their own numbers,
        // since those come from i.
        if (!data)
            continue;
        data->aiControl = 1;

        // Outside a LAN race every AI car keeps target 0, the player's car.
        int32_t target = 0;
        if (lan && menu) {
            // Car 0 is this machine's player; the LAN players' cars follow the AI cars.
            const int32_t humans = menu->nLobbyPlayer - nAiOpponent;
            target = humans > 0 ? i % humans : 0;
            if (nAiOpponent != 0)
                target += nAiOpponent;
            LOG_DBG(GAME, 1, "%d--%d", i, target);
        }
        data->targetCarID = static_cast<uint32_t>(target);
        if (auto* ai = record->controlComponent->getAiData())
            ai->raceMode = raceType;
        char name[40];
        // Publishes the car's script block under its index, "aiCar0ScriptEnvironment" for the
        // first, so that the race's configuration resource can address it by name.
        std::snprintf(name, sizeof(name), "aiCar%dScriptEnvironment", i);
        if (raceConfigResource)
            raceConfigResource->addBaseNamed(name, record->controlComponent->getEnvironment());

        // The default grid place is one past the index: the first AI car gets 1, which leaves 0
        // free.
        record->startPoint = static_cast<uint8_t>(i + 1);
        const int32_t seat = menu ? cCindervaleMenuScript::lobbyAiPlace(menu, i) : -1;
        // Seats 1 to 4 use the place chosen in the lobby, again moved on by one: a lobby start
        // point of 3 becomes 4. Any other seat, including the -1 used without a menu, keeps the
        // default.
        if (lan && menu && seat >= 1 && seat <= 4)
            record->startPoint = static_cast<uint8_t>(lobbyStartPoint(*menu, seat) + 1);
        placeOnStartPoint(*this, record);
        if (lan) {
            // The buffer is reused, as the script block's name is no longer needed. A seat outside
            // the lobby is registered as "unnamed".
            lobbyName(name, sizeof(name), seat, "unnamed");
            registerWithTransmitter("CAR (PLAYER): %s", name, record, seat);
        }
    }
}

// Builds the cars of the other players on the network. Each is registered under its owner's user
// id and marked as an online car, with AI control off.
void cCindervale::initOnlineCars()
{
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    if (!config)
        return;
    const tCindervaleMenuScriptData* menu = menuOf(*this);
    const bool lan = isLanRace(*this);
    for (uint8_t i = 0; i < config->getNOnlinePlayer(); ++i) {
        const char* carName = config->getOnlineCarName(i);
        cPaintFrame frame(carName, config->getOnlineCarMaterial(i), false);
        IInputComponent* discarded = nullptr;
        tCarData* record = createCar(carName, config->getOnlineWheelName(i), 0, dependencyGraph, &discarded, 1,
                                     cindervaleRaceLevel, 0);
        frame.built();
        cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(record);
        if (!data)
            continue;
        const uint8_t userId = config->getOnlinePlayerUserID(i);
        const char* playerName = config->getOnlinePlayerName(i);
        registerWithTransmitter("CAR (LAN PLAYER): %s ", playerName ? playerName : "", record, userId);
        data->aiControl = 0;
        data->onlineCar = 1;

        // Default place by index, replaced below when the lobby knows the user's seat.
        record->startPoint = static_cast<uint8_t>(i + 1);
        // The user id serves as the seat number. The range test is required because
        // lobbyStartPoint() indexes its array unchecked.
        if (lan && menu && userId < MAX_LOBBY_PLAYERS)
            record->startPoint = static_cast<uint8_t>(lobbyStartPoint(*menu, userId) + 1);
        LOG_DBG(GAME, 1, "Online car start point: %d", record->startPoint);
        // A LAN race takes the driver's name from the lobby, any other from the race
        // configuration. It is used for the log only.
        const char* driver = lan && menu ? lobbyPlayerName(*menu, userId) : (playerName ? playerName : "");
        LOG_TRIGGER(GAME, "LAN car of <%s> (user %d): %s", escapedText(driver).c_str(), static_cast<int>(userId), carName ? carName : "NULL");
        placeOnStartPoint(*this, record);
    }
}

// Builds one car of every known model in its first paint and lines them up without control.
void cCindervale::createAllCars()
{
    // A row along -x from the origin, facing +x.
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (const char* carName : cindervaleCarNames) {
        char wheelName[64];
        // Wheels are found by naming rule: car "x" uses "x_wheel".
        std::snprintf(wheelName, sizeof(wheelName), "%s_wheel", carName);
        char paint[8];
        std::snprintf(paint, sizeof(paint), "%02d", 1);
        cPaintFrame frame(carName, paint, false);
        // No input component is asked for, hence the null pointer in place of an address.
        tCarData* record = createCar(carName, wheelName, 0, dependencyGraph, nullptr, 0, cindervaleRaceLevel, 0);
        frame.built();
        cCindervaleCarControlScriptNativeStruct::tStruct* data = dataOf(record);
        if (!data)
            continue;
        data->haveControl = 0;
        const float raised[4] = {position[0], position[1] + 1.0f, position[2], 1.0f};
        record->car->setPose(raised, rotation);
        // Moved on only after a car was placed, so a model that fails to build leaves no gap. The
        // first three cars stand at x 0, -3 and -6.
        position[0] -= ALL_CARS_SPACING;
    }
}
