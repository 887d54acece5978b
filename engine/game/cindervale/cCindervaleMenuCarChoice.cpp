#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The car object names by car id.
const char* const CAR_NAMES[NUM_CINDERVALE_CARS] = {
    "car_DETROIT_Raptor",  "car_DETROIT_Ingenia", "car_OKINAWA_Taro",   "car_DETROIT_Tanius", "car_MODENA_Primo",
    "car_OKINAWA_Raiden",  "car_OKINAWA_Junko",   "car_HESSEN_Platinum", "car_HESSEN_Silver", "car_MODENA_Evoluto",
    "car_HESSEN_Rainbow",  "car_MODENA_Rapido",   "car_OKINAWA_Saburo", "car_DETROIT_Belodon", "car_MODENA_Lampo",
};
// The class badge of each car.
const uint8_t CAR_CLASSES[NUM_CINDERVALE_CARS] = {2, 2, 3, 2, 1, 3, 3, 1, 1, 2, 1, 3, 3, 2, 1};

constexpr int32_t NUM_TYPES = 3;
constexpr int32_t NUM_MODELS = 5;

// The menu car: the car's body and its four wheels placed on the menu level's road.
struct tMenuCar {
    IObject* body = nullptr;
    IObject* wheels[4] = {};
};

// Where the wheels' hubs sit in the car's axes (x forward, y up, z to the left): front right,
// front left, rear right, rear left; the sample cars' wheelbase and track.
constexpr float WHEEL_HUBS[4][3] = {{1.3f, 0.0f, -0.75f}, {1.3f, 0.0f, 0.75f}, {-1.3f, 0.0f, -0.75f}, {-1.3f, 0.0f, 0.75f}};

// An instance of a model of several surfaces is a root without a drawing of its own, its
// surfaces drawn by the parts under it: the object and every object below it.
void collectParts(IObject* object, std::vector<IObject*>& parts)
{
    if (!object)
        return;
    parts.push_back(object);
    auto* tree = dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    for (uint16_t i = 0; tree && i < tree->getNChild(); ++i)
        collectParts(tree->getChild(i), parts);
}

std::vector<IObject*> partsOf(const tMenuCar* car)
{
    std::vector<IObject*> parts;
    if (!car)
        return parts;
    collectParts(car->body, parts);
    for (IObject* wheel : car->wheels)
        collectParts(wheel, parts);
    return parts;
}

// Places a model's root; its parts, which only follow their root's moves when the root's tree
// is resolved in a frame, are brought along at once (a part without a parent transform takes
// the root's pose, being made in the model's own axes).
void placeModel(IObject* root, const glm::vec4* rows, const glm::vec4& position)
{
    std::vector<IObject*> parts;
    collectParts(root, parts);
    for (IObject* part : parts) {
        cTransform* transform = part->getTransform();
        if (!transform)
            continue;
        if (part == root || !transform->getParent()) {
            transform->setRotationMatrix(rows);
            transform->setPosition(position);
        } else {
            transform->update();
        }
    }
}

bool isDraftingLine(IObject* part)
{
    const char* name = part ? part->getObjectName() : nullptr;
    return name && std::strstr(name, "drafting");
}

// "prev", "next" or a number (leading digits; none reads 0).
enum tStep { STEP_NUMBER, STEP_PREV, STEP_NEXT };
tStep stepOf(const char* parameter, int32_t& number)
{
    number = 0;
    if (parameter && std::strcmp(parameter, "prev") == 0)
        return STEP_PREV;
    if (parameter && std::strcmp(parameter, "next") == 0)
        return STEP_NEXT;
    number = parameter ? std::atoi(parameter) : 0;
    return STEP_NUMBER;
}

const char* cindervaleMenuCarChoiceLocText(const char* text)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* translated = kit ? kit->getLocText(text) : nullptr;
    return translated ? translated : text;
}

void cindervaleMenuCarChoiceCopyText(char* to, size_t size, const char* text)
{
    std::snprintf(to, size, "%s", text ? text : "");
}

} // namespace

bool cCindervaleMenuScript::isCarAvailable(tCindervaleMenuScriptData* menu, int32_t car)
{
    if (car < 0 || car >= NUM_CINDERVALE_CARS)
        return false;
    cCindervaleProfile* profile = menu ? menu->profile : nullptr;
    if (!profile)
        return true;
    if (profile->getCarUnlockedByCheat(static_cast<uint8_t>(car)))
        return true;
    for (const int32_t race : cindervaleUnlockCars[car].dependencies)
        if (race < 0 || race >= NUM_CAMPAIGN_RACES || !profile->getCampaignRaceCompleted(static_cast<uint8_t>(race)))
            return false;
    return true;
}

// ---- the car choice commands -------------------------------------------------------------------

void cCindervaleMenuScript::changeCarCommand(tCindervaleMenuScriptData* menu, const char* parameter)
{
    int32_t number = 0;
    const tStep step = stepOf(parameter, number);
    if (step == STEP_NUMBER) {
        // A number outside the cars is no car: nothing is chosen.
        if (isCarAvailable(menu, number))
            menu->currCarID = number;
    } else {
        int32_t car = menu->currCarID < 0 || menu->currCarID >= NUM_CINDERVALE_CARS ? 0 : menu->currCarID;
        // One full turn at most: cars 0 and 5 are always there, but a damaged table is not.
        for (int32_t tries = 0; tries < NUM_CINDERVALE_CARS; ++tries) {
            car = step == STEP_PREV ? (car == 0 ? NUM_CINDERVALE_CARS - 1 : car - 1) : (car + 1) % NUM_CINDERVALE_CARS;
            if (isCarAvailable(menu, car)) {
                menu->currCarID = car;
                break;
            }
        }
    }
    menu->currCarPaintID = 0;
}

void cCindervaleMenuScript::changeTypeCommand(tCindervaleMenuScriptData* menu, const char* parameter)
{
    int32_t number = 0;
    const tStep step = stepOf(parameter, number);
    if (step == STEP_NUMBER) {
        for (int32_t model = 0; number >= 0 && number < NUM_TYPES && model < NUM_MODELS; ++model)
            if (isCarAvailable(menu, number * NUM_MODELS + model)) {
                menu->currCarID = number * NUM_MODELS + model;
                menu->currModelID = model;
                menu->currTypeID = number;
                break;
            }
    } else {
        int32_t type = menu->currTypeID < 0 || menu->currTypeID >= NUM_TYPES ? 0 : menu->currTypeID;
        menu->currModelID = 0;
        for (int32_t tries = 0; tries < NUM_TYPES; ++tries) {
            type = step == STEP_PREV ? (type == 0 ? NUM_TYPES - 1 : type - 1) : (type + 1) % NUM_TYPES;
            menu->currTypeID = type;
            bool found = false;
            for (int32_t model = 0; model < NUM_MODELS; ++model) {
                menu->currModelID = model;
                if (isCarAvailable(menu, type * NUM_MODELS + model)) {
                    menu->currCarID = type * NUM_MODELS + model;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
            menu->currModelID = 0;
        }
    }
    menu->currCarPaintID = 0;
}

void cCindervaleMenuScript::changeModelCommand(tCindervaleMenuScriptData* menu, const char* parameter)
{
    int32_t number = 0;
    const tStep step = stepOf(parameter, number);
    const int32_t type = menu->currTypeID;
    if (type >= 0 && type < NUM_TYPES) {
        if (step == STEP_NUMBER) {
            if (number >= 0 && number < NUM_MODELS && isCarAvailable(menu, type * NUM_MODELS + number)) {
                menu->currModelID = number;
                menu->currCarID = type * NUM_MODELS + number;
            }
        } else {
            int32_t model = menu->currModelID < 0 || menu->currModelID >= NUM_MODELS ? 0 : menu->currModelID;
            for (int32_t tries = 0; tries < NUM_MODELS; ++tries) {
                model = step == STEP_PREV ? (model == 0 ? NUM_MODELS - 1 : model - 1) : (model + 1) % NUM_MODELS;
                if (isCarAvailable(menu, type * NUM_MODELS + model)) {
                    menu->currModelID = model;
                    menu->currCarID = type * NUM_MODELS + model;
                    break;
                }
            }
        }
    }
    menu->currCarPaintID = 0;
}

void cCindervaleMenuScript::changePaintCommand(tCindervaleMenuScriptData* menu, const char* parameter)
{
    const bool carKnown = menu->currCarID >= 0 && menu->currCarID < NUM_CINDERVALE_CARS;
    const int32_t unlocked = carKnown && menu->profile ? menu->profile->getCarNumUnlockedPaint(static_cast<uint8_t>(menu->currCarID)) : 0;
    int32_t number = 0;
    const tStep step = stepOf(parameter, number);
    bool set = true;
    if (step == STEP_PREV)
        menu->currCarPaintID = menu->currCarPaintID <= 0 ? NUM_CINDERVALE_PAINTS_PER_CAR - 1 : menu->currCarPaintID - 1;
    else if (step == STEP_NEXT)
        menu->currCarPaintID = (menu->currCarPaintID + 1) % NUM_CINDERVALE_PAINTS_PER_CAR;
    else if (number >= 0 && number < NUM_CINDERVALE_PAINTS_PER_CAR)
        menu->currCarPaintID = number;
    else
        set = false;
    if (set)
        refreshCarPaint(menu);
    setLabelText("CarSelect", "carsel_13", menu->currCarPaintID >= unlocked ? cindervaleMenuCarChoiceLocText("LOCKED") : "");
}

// ---- the menu car ------------------------------------------------------------------------------

void cCindervaleMenuScript::changeCar(tCindervaleMenuScriptData* menu)
{
    const int32_t car = menu->currCarID;
    const bool known = car >= 0 && car < NUM_CINDERVALE_CARS;
    menu->currCarUnlocked = car == -1 ? 1 : (isCarAvailable(menu, car) ? 1 : 0);
    setLabelText("CarSelect", "carsel_13", car != -1 && !menu->currCarUnlocked ? cindervaleMenuCarChoiceLocText("LOCKED") : "");
    if (menu->prevCurrCarID != car) {
        if (car == menu->loadedCarID && car != -1) {
            setMenuCarVisible(menu, true);
        } else {
            if (auto* old = static_cast<tMenuCar*>(menu->menuCarData)) {
                if (menu->level) {
                    for (IObject* part : partsOf(old))
                        removeObjectFromSeparateRenderTarget(menu, part);
                    for (IObject* wheel : old->wheels)
                        if (wheel)
                            menu->level->deleteInstance(wheel);
                    if (old->body)
                        menu->level->deleteInstance(old->body);
                }
                delete old;
                menu->menuCarData = nullptr;
                menuCarVisible = false;
            }
            menu->loadedCarID = -1;
            if (car != -1 && KV_ASSERT_AS(GAME, known, "stmp->currCarID < NUM_CINDERVALE_CARS"))
                createMenuCar(menu);
        }
        menu->prevCurrCarID = car;
    }
    labelBlinkTimer = 0.0f;
    if (!known)
        return;
    if (activePage && activePage->name == "CarSelect" && menu->carNames && car < menu->nCarProperty) {
        cindervaleMenuCarChoiceCopyText(menu->currCarName, sizeof(menu->currCarName), menu->carNames[car]);
        for (char* c = menu->currCarName; *c; ++c)
            if (*c == '_')
                *c = ' ';
    }
    if (menu->profile) {
        menu->profile->setCarSeen(static_cast<uint8_t>(car));
        menu->profile->save();
    }
    refreshCarPaint(menu);
    menu->currTypeID = car / NUM_MODELS;
    menu->currModelID = car % NUM_MODELS;
    LOG_TRIGGER(GAME, "Select car: %s", menu->currCarName);
    if (activePage && (activePage->name == "Campaign" || activePage->name == "FreePlay"))
        setMenuCarVisible(menu, false);
    if (activePage && activePage->name == "CarSelect")
        refreshCarGrid(menu);
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
        timer->update();
        timer->update();
    }
}

void cCindervaleMenuScript::createMenuCar(tCindervaleMenuScriptData* menu)
{
    const char* name = CAR_NAMES[menu->currCarID];
    cindervaleMenuCarChoiceCopyText(menu->playerCarName, sizeof(menu->playerCarName), name);
    std::snprintf(menu->playerWheelName, sizeof(menu->playerWheelName), "%s_wheel", name);
    auto* car = new tMenuCar;
    menu->menuCarData = car;
    menu->loadedCarID = menu->currCarID;
    menuCarVisible = true;
    ILevel* level = menu->level;
    if (!level)
        return;
    // The body lies at "objects/cars/<name without "car_", lower case>/<name>.kvo".
    std::string folder = name + 4;
    for (char& c : folder)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string file = "cars/" + folder + "/" + name + ".kvo";
    const int32_t key = level->getObject(file.c_str());
    car->body = key >= 0 ? level->createInstanceAutoId(key, "menucar", 1, nullptr) : nullptr;
    for (int w = 0; w < 4; ++w) {
        const std::string wheel = std::string("cars/wheels/") + menu->playerWheelName + (w % 2 == 0 ? "_right" : "_left") + ".kvo";
        const int32_t wheelKey = car->body ? level->getObject(wheel.c_str()) : -1;
        car->wheels[w] = wheelKey >= 0 ? level->createInstanceAutoId(wheelKey, "menucar wheel", 1, nullptr) : nullptr;
    }
    float position[4], rotation[12];
    if (car->body && car->body->getTransform() && level->getCameraFrame("car_on_road", position, rotation, nullptr)) {
        const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                                   glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                   glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
        const glm::vec4 hub(position[0], position[1] + 1.0f, position[2], 1.0f);
        placeModel(car->body, rows, hub);
        for (int w = 0; w < 4; ++w)
            placeModel(car->wheels[w], rows,
                       hub + WHEEL_HUBS[w][0] * rows[0] + WHEEL_HUBS[w][1] * rows[1] + WHEEL_HUBS[w][2] * rows[2]);
    }
    // Drawn with the page around it, which would cover it from the main target. The drafting
    // lines only show behind a car that races.
    for (IObject* part : partsOf(car)) {
        moveObjectToSeparateRenderTarget(menu, part);
        if (isDraftingLine(part))
            setObjectVisible(part, false);
    }
}

IObject* cCindervaleMenuScript::getMenuCarBody(tCindervaleMenuScriptData* menu)
{
    auto* car = menu ? static_cast<tMenuCar*>(menu->menuCarData) : nullptr;
    return car ? car->body : nullptr;
}

std::vector<IObject*> cCindervaleMenuScript::getMenuCarParts(tCindervaleMenuScriptData* menu)
{
    return partsOf(menu ? static_cast<tMenuCar*>(menu->menuCarData) : nullptr);
}

void cCindervaleMenuScript::setMenuCarVisible(tCindervaleMenuScriptData* menu, bool visible)
{
    if (menuCarVisible == visible)
        return;
    auto* car = static_cast<tMenuCar*>(menu->menuCarData);
    if (!KV_ASSERT_AS(GAME, car != nullptr, "stmp->menuCarData != NULL"))
        return;
    for (IObject* part : partsOf(car))
        if (!isDraftingLine(part))
            setObjectVisible(part, visible);
    menuCarVisible = visible;
}

void cCindervaleMenuScript::refreshCarPaint(tCindervaleMenuScriptData* menu)
{
    const int32_t car = menu->currCarID;
    const int32_t paint = menu->currCarPaintID;
    if (car >= 0 && car < NUM_CINDERVALE_CARS && paint >= 0 && paint < NUM_CINDERVALE_PAINTS_PER_CAR && menu->profile) {
        menu->profile->setCarPaintUsed(static_cast<uint8_t>(car), static_cast<uint8_t>(paint));
        menu->profile->setPaintSeen(static_cast<uint8_t>(car), static_cast<uint8_t>(paint));
        menu->profile->save();
    }
    std::snprintf(menu->playerMaterialName, sizeof(menu->playerMaterialName), "%02d", paint + 1);
    menu->currConfigDescriptionLine0[0] = menu->currConfigDescriptionLine1[0] = menu->currConfigDescription[0] = '\0';
    if (paint > 0 && car >= 0 && car < NUM_CINDERVALE_CARS) {
        char path[128], key[32];
        std::snprintf(path, sizeof(path), "ini\\cars\\%s.ini", CAR_NAMES[car] + 4);
        std::snprintf(key, sizeof(key), "configuration%d", paint);
        cConfigReader reader;
        std::string text = "NULL";
        reader.load(path, false);
        text = reader.getText(key, "NULL");
        if (text == "Buldozer") {
            cindervaleMenuCarChoiceCopyText(menu->currConfigDescriptionLine0, sizeof(menu->currConfigDescriptionLine0), cindervaleMenuCarChoiceLocText("Buldozer_line1"));
            cindervaleMenuCarChoiceCopyText(menu->currConfigDescriptionLine1, sizeof(menu->currConfigDescriptionLine1), cindervaleMenuCarChoiceLocText("Buldozer_line2"));
        } else if (text != "NULL") {
            cindervaleMenuCarChoiceCopyText(menu->currConfigDescription, sizeof(menu->currConfigDescription), cindervaleMenuCarChoiceLocText(text.c_str()));
        }
    }
    // The paint marker stands on the chosen swatch.
    char swatch[32];
    std::snprintf(swatch, sizeof(swatch), "carsel_10_%da", paint + 1);
    IObject* from = levelObject(menu, swatch);
    IObject* marker = levelObject(menu, "paintsel");
    auto* partition = from ? dynamic_cast<cSpacePartitionComponent*>(from->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)) : nullptr;
    if (const float* m = partition ? partition->getObjectTranform() : nullptr; m && marker && marker->getTransform()) {
        const glm::vec4 rows[3] = {glm::vec4(m[0], m[1], m[2], 0.0f), glm::vec4(m[4], m[5], m[6], 0.0f),
                                   glm::vec4(m[8], m[9], m[10], 0.0f)};
        marker->getTransform()->setRotationMatrix(rows);
        marker->getTransform()->setPosition(glm::vec4(m[12], m[13], m[14], 1.0f));
    }
}

void cCindervaleMenuScript::refreshCarGrid(tCindervaleMenuScriptData* menu)
{
    const int32_t selected = menu->currCarID;
    if (selected < 0 || selected >= NUM_CINDERVALE_CARS)
        return;
    char name[32];
    for (int32_t car = 0; car < NUM_CINDERVALE_CARS; ++car) {
        std::snprintf(name, sizeof(name), "minicarnew.0%02d", car);
        setLabelText(nullptr, name, "");
        const bool inRow = car / NUM_MODELS == menu->currTypeID;
        const bool available = isCarAvailable(menu, car);
        std::snprintf(name, sizeof(name), "minicars.%03d", car);
        setObjectVisible(menu, name, inRow && available);
        const tCindervaleMenuColour colour = car == selected ? tCindervaleMenuColour{0.992157f, 0.890196f, 0.0f, 1.0f}
                                                             : tCindervaleMenuColour{};
        setObjectColor(menu->level, name, colour);
        std::snprintf(name, sizeof(name), "minicarslock.%03d", car);
        setObjectVisible(menu, name, inRow && !available);
    }
    for (int badge = 1; badge <= 3; ++badge) {
        std::snprintf(name, sizeof(name), "carsel_04a.%03d", badge);
        setObjectVisible(menu, name, CAR_CLASSES[selected] == badge);
    }
}

void cCindervaleMenuScript::enterCarSelectPage(tCindervaleMenuScriptData* menu)
{
    if (menu->menuCarData)
        setMenuCarVisible(menu, true);
    changeCar(menu);
    if (menu->currCarID >= 0)
        refreshCarGrid(menu);
}

void cCindervaleMenuScript::stepMiniCars(tCindervaleMenuScriptData* menu, float dt)
{
    auto advance = [dt](float& phase, uint8_t& rising) {
        phase += rising ? dt : -dt;
        if (phase > 1.0f) {
            phase = 1.0f;
            rising = 0;
        } else if (phase < 0.0f) {
            phase = 0.0f;
            rising = 1;
        }
    };
    advance(minicarBlinkPhase, minicarBlinkDirection);
    advance(paintBlinkPhase, paintBlinkDirection);
    if (!menu->profile || menu->currTypeID < 0 || menu->currTypeID >= NUM_TYPES)
        return;
    char name[32];
    for (int32_t model = 0; model < NUM_MODELS; ++model) {
        const int32_t car = menu->currTypeID * NUM_MODELS + model;
        if (!isCarAvailable(menu, car))
            continue;
        const bool seen = menu->profile->getCarSeen(static_cast<uint8_t>(car)) != 0;
        std::snprintf(name, sizeof(name), "minicarnew.0%02d", car);
        setLabelText(nullptr, name, seen ? "" : "NEW");
    }
}
