/*
 * Handles the choice of car and paint in the menu, from the typed command to the car model on
 * display. The change commands only move the car, type, model and paint ids in the shared menu
 * data; changeCar then compares the chosen id with the one handled last and has replaceMenuCar
 * build the new car and drop the old one. refreshCarPaint puts the chosen paint on the body and
 * glass, while the lock, grid and swatch refreshers bring the page's labels and objects in line
 * with the profile. Two step methods keep unseen cars and paints blinking from frame to frame.
 * Everything rests on one numbering, car = type x 5 + model, and on isCarAvailable as the one test
 * for a locked car.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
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

// Types times models must equal the number of cars: 3 x 5 covers ids 0 to 14 in the tables above.
// Changing either number moves every car to another type or model.
constexpr int32_t NUM_TYPES = 3;
constexpr int32_t NUM_MODELS = 5;

// "prev", "next" or a number (leading digits; none reads 0).
enum tStep { STEP_NUMBER, STEP_PREV, STEP_NEXT };
// A null parameter counts as number 0, so a command without a parameter asks for the first entry.
// A minus sign is read too: "-1" gives -1, and the callers have to check the range themselves.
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

// Falls back to the key itself when there is no localisation kit or no translation, so the result
// is null only if the text passed in was null.
const char* cindervaleMenuCarChoiceLocText(const char* text)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* translated = kit ? kit->getLocText(text) : nullptr;
    return translated ? translated : text;
}

// Cuts the text to the buffer and always ends it with a zero. The text goes through "%s", so a
// percent sign in a name or translation is copied as it is and not taken for a format. Null gives
// an empty string.
void cindervaleMenuCarChoiceCopyText(char* to, size_t size, const char* text)
{
    std::snprintf(to, size, "%s", text ? text : "");
}

} // namespace

// Decides for the whole menu whether a car is open. Without a profile every valid car is open;
// with one, a cheat unlock is enough on its own, and otherwise all the races the car depends on
// must be completed.
bool cCindervaleMenuScript::isCarAvailable(tCindervaleMenuScriptData* menu, int32_t car)
{
    // The range test has to come first: the id is used as a table index and narrowed to uint8_t
    // below, where 256 would turn into car 0.
    if (car < 0 || car >= NUM_CINDERVALE_CARS)
        return false;
    cCindervaleProfile* profile = menu ? menu->profile : nullptr;
    if (!profile)
        return true;
    if (profile->getCarUnlockedByCheat(static_cast<uint8_t>(car)))
        return true;
    // One uncompleted race is enough to lock the car. A race index outside the campaign counts as
    // not completed, so a bad table entry locks the car rather than asking the profile for a race
    // that does not exist.
    for (const int32_t race : cindervaleUnlockCars[car].dependencies)
        if (race < 0 || race >= NUM_CAMPAIGN_RACES || !profile->getCampaignRaceCompleted(static_cast<uint8_t>(race)))
            return false;
    return true;
}

// ---- the car choice commands -------------------------------------------------------------------

void cCindervaleMenuScript::changeCarCommand(tCindervaleMenuScriptData* menu, const char* parameter)
{
    // Only the id changes here; the model, the type and the labels follow when changeCar runs. A
    // number naming a locked car leaves the choice as it was, but the paint still goes back to 0
    // at the end.
    int32_t number = 0;
    const tStep step = stepOf(parameter, number);
    if (step == STEP_NUMBER) {
        // A number outside the cars is no car: nothing is chosen.
        if (isCarAvailable(menu, number))
            menu->currCarID = number;
    } else {
        // An invalid id, such as -1 for no car, starts the walk from 0. Since the walk steps
        // before it tests, "next" then tries car 1 first and "prev" tries car 14.
        int32_t car = menu->currCarID < 0 || menu->currCarID >= NUM_CINDERVALE_CARS ? 0 : menu->currCarID;
        // One full turn at most: cars 0 and 5 are always there, but a damaged table is not.
        for (int32_t tries = 0; tries < NUM_CINDERVALE_CARS; ++tries) {
            // Wraps at both ends and passes over locked cars: "prev" from 0 goes to 14 and "next"
            // from 14 goes to 0. The modulo alone would not do for "prev", as -1 % 15 is -1 in
            // C++.
            car = step == STEP_PREV ? (car == 0 ? NUM_CINDERVALE_CARS - 1 : car - 1) : (car + 1) % NUM_CINDERVALE_CARS;
            if (isCarAvailable(menu, car)) {
                menu->currCarID = car;
                break;
            }
        }
    }
    menu->currCarPaintID = 0;
}

// Changes to another type and takes its first available model. Car, model and type ids are written
// together, so that they keep naming the same car.
void cCindervaleMenuScript::changeTypeCommand(tCindervaleMenuScriptData* menu, const char* parameter)
{
    int32_t number = 0;
    const tStep step = stepOf(parameter, number);
    if (step == STEP_NUMBER) {
        // Type 1 tries cars 5 to 9 in order and stops at the first open one. If the number is no
        // type, or all five cars are locked, the three ids keep their values.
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
        // Types without an open car are passed over. The third try is the starting type itself, so
        // if both others are closed the choice lands on the first open model of the present type.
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

// Moves within the present type only. From type 2, model 4 (car 14), "next" wraps to model 0,
// which is car 10, and not on to another type. If the type is invalid, only the paint is reset.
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
            // The fifth try is the starting model, so when no other model of the type is open the
            // choice ends where it began.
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

// Unlike the car commands this one applies its choice at once through refreshCarPaint. "prev" and
// "next" also stop at locked paints, so a player can look at a paint before it is unlocked.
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
    // A number outside the paints skips the refresh and keeps the paint. The trace counts from 1,
    // as the material and swatch names do: paint 0 is logged as 01.
    if (set) {
        refreshCarPaint(menu);
        LOG_TRIGGER(GAME, "Select paint: %02d", menu->currCarPaintID + 1);
    }
    // Paints unlock from the front, so the count is also the first locked id: with 3 unlocked,
    // paints 0 to 2 are open and 3 shows the label. The label is written even if the paint did not
    // change.
    setLabelText("CarSelect", "carsel_13", menu->currCarPaintID >= unlocked ? cindervaleMenuCarChoiceLocText("LOCKED") : "");
}

// ---- the menu car ------------------------------------------------------------------------------

namespace {

using tMenuCarRecord = cCindervale::tCarData;

// The colour of the chosen car among the minicars.
constexpr tCindervaleMenuColour SELECTED_MINICAR{0.992157f, 0.890196f, 0.0f, 1.0f};
// The light flares under a car's chassis, by the part names they carry.
const char* const CAR_LIGHT_NAMES[] = {"flare_elso", "additive_elso", "flare_fek", "additive_fek", "flare_tolato",
                                       "additive_tolato"};

// The cast is unchecked: menuCarData must hold what createMenuCar stored there, or null while no
// car is built.
tMenuCarRecord* menuCarRecord(tCindervaleMenuScriptData* menu)
{
    return menu ? static_cast<tMenuCarRecord*>(menu->menuCarData) : nullptr;
}

// Gives null for a null object as well as for one without an object tree, so callers need a single
// test.
cObjectTreeComponent* menuCarTreeOf(IObject* object)
{
    return object ? dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))
                  : nullptr;
}

IObject* menuCarChassis(tMenuCarRecord* car)
{
    return car && car->car ? car->car->getChassisObject() : nullptr;
}

// The drawn parts of a car: the children of its chassis and of its four wheels.
std::vector<IObject*> menuCarChildren(tMenuCarRecord* car)
{
    // The list is a copy of the pointers, collected before the caller starts moving or hiding
    // parts. Only direct children are taken, and null children are left out. A record without a
    // car gives an empty list.
    std::vector<IObject*> children;
    if (!car || !car->car)
        return children;
    IObject* parents[5] = {car->car->getChassisObject(), car->car->getWheelObject(0), car->car->getWheelObject(1),
                           car->car->getWheelObject(2), car->car->getWheelObject(3)};
    for (IObject* parent : parents)
        if (cObjectTreeComponent* tree = menuCarTreeOf(parent))
            for (uint16_t i = 0; i < tree->getNChild(); ++i)
                if (IObject* child = tree->getChild(i))
                    children.push_back(child);
    return children;
}

cCindervaleCarControlScriptNativeStruct::tStruct* menuCarControl(tMenuCarRecord* car)
{
    return car && car->controlComponent ? car->controlComponent->getCarData() : nullptr;
}

// A drafting line only shows behind a car that rides in another's wake: never in the menu.
bool isMenuCarDraftingLine(tMenuCarRecord* car, IObject* part)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* control = menuCarControl(car);
    // The array of lines ends with a null pointer and has no count; the loop also ends at once if
    // there is no control data or no array.
    for (IObject** line = control ? control->drafingLines : nullptr; line && *line; ++line)
        if (*line == part)
            return true;
    return false;
}

// A blink phase: rising by dt until above 1, then falling until below 0, and again.
void advanceBlink(float& phase, uint8_t& rising, float dt)
{
    // The phase is clamped where the direction turns, so a long frame cannot carry it out of 0 to
    // 1: at 0.9 and rising, a dt of 0.2 gives 1.1, which becomes 1.0 and falls from the next call
    // on.
    phase += rising ? dt : -dt;
    if (phase > 1.0f) {
        phase = 1.0f;
        rising = 0;
    } else if (phase < 0.0f) {
        phase = 0.0f;
        rising = 1;
    }
}

// A marker of the car grid at a level frame, its rows normalised (the frames may be scaled).
void placeMarkerAtFrame(ILevel* level, IObject* marker, const char* frame)
{
    float position[4], rotation[12];
    cTransform* transform = marker ? marker->getTransform() : nullptr;
    // If the marker or the frame is missing, the marker stays where it was.
    if (!level || !transform || !level->getCameraFrame(frame, position, rotation, nullptr))
        return;
    glm::vec4 rows[3];
    for (int r = 0; r < 3; ++r) {
        const glm::vec3 row(rotation[r * 4], rotation[r * 4 + 1], rotation[r * 4 + 2]);
        const float length = glm::length(row);
        // Dividing by the length takes the frame's scale out of the marker, e.g. (0, 2, 0) becomes
        // (0, 1, 0). A row of length zero is kept as it is, since dividing by it would give NaN.
        rows[r] = glm::vec4(length > 0.0f ? row / length : row, 0.0f);
    }
    transform->setRotationMatrix(rows);
    transform->setPosition(glm::vec4(position[0], position[1], position[2], 1.0f));
}

// A missing table or a car beyond its end reads as 0, which leaves all five bars of that property
// hidden. The car must not be negative; changeCar has checked that before calling.
int32_t menuCarStat(const int32_t* table, int32_t car, int32_t count)
{
    return table && car < count ? table[car] : 0;
}

} // namespace

// Brings the menu in line with currCarID, whichever command set it. It may be called again with
// the same car: the model is then not rebuilt, but labels, bars, paint and markers are refreshed.
void cCindervaleMenuScript::changeCar(tCindervaleMenuScriptData* menu)
{
    refreshCarLock(menu);
    const int32_t car = menu->currCarID;
    if (menu->prevCurrCarID != car) {
        // If the chosen car is the one already built, showing it is enough. Otherwise
        // replaceMenuCar runs, also for -1, where it only takes the old car away.
        if (car != -1 && car == menu->loadedCarID) {
            setMenuCarVisible(menu, true);
            menu->prevCurrCarID = car;
        } else {
            replaceMenuCar(menu);
        }
    }
    labelBlinkTimer = 0.0f;
    if (car == -1) {
        for (int p = 0; p < NUM_CINDERVALE_PAINTS_PER_CAR; ++p)
            menu->bodyMaterials[p] = menu->glassMaterials[p] = nullptr;
        return;
    }
    if (car < 0 || car >= NUM_CINDERVALE_CARS)
        return;
    char name[40];
    if (activePage && activePage->name == "CarSelect") {
        // The name is copied before its underscores become spaces, so the shared name table is not
        // altered. On other pages currCarName keeps its former text.
        if (menu->carNames && car < menu->nCarProperty && menu->carNames[car]) {
            cindervaleMenuCarChoiceCopyText(menu->currCarName, sizeof(menu->currCarName), menu->carNames[car]);
            for (char* c = menu->currCarName; *c; ++c)
                if (*c == '_')
                    *c = ' ';
        }
        const int32_t stats[3] = {menuCarStat(menu->carHandlings, car, menu->nCarProperty),
                                  menuCarStat(menu->carAccelerations, car, menu->nCarProperty),
                                  menuCarStat(menu->carMaxSpeeds, car, menu->nCarProperty)};
        const int bars[3] = {4, 6, 8};
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < 5; ++i) {
                // Each property has five objects, a to e, and shows as many as its value. A
                // handling of 3 shows carsel_04a to carsel_04c and hides carsel_04d and
                // carsel_04e.
                std::snprintf(name, sizeof(name), "carsel_%02d%c", bars[s], 'a' + i);
                setObjectVisible(menu, name, i < stats[s]);
            }
    }
    if (menu->profile) {
        // Being chosen is enough to count as seen, which ends the blinking and the "NEW" of this
        // car in stepMiniCars. It is saved at once.
        menu->profile->setCarSeen(static_cast<uint8_t>(car));
        menu->profile->save();
    }
    refreshCarPaint(menu);
    // The car table is the identity: car t x 5 + m is type t, model m.
    const int32_t shownType = menu->currTypeID;
    menu->currTypeID = car / NUM_MODELS;
    menu->currModelID = car % NUM_MODELS;
    // A car of another type (Left and Right go through all cars) takes the grid to its row: the
    // grid was drawn for the type before.
    if (activePage && activePage->name == "CarSelect" && shownType != menu->currTypeID)
        refreshCarGrid(menu);
    LOG_TRIGGER(GAME, "Select car: %s", menu->currCarName);
    // These pages have no use for the model on display, so the car is built but hidden.
    // enterCarSelectPage shows it again.
    if (activePage && (activePage->name == "Campaign" || activePage->name == "FreePlay"))
        setMenuCarVisible(menu, false);
    // All minicars are coloured anew, so the one chosen before loses its highlight without having
    // to be remembered.
    for (int32_t c = 0; c < NUM_CINDERVALE_CARS; ++c) {
        std::snprintf(name, sizeof(name), "minicars.%03d", c);
        setObjectColor(menu->level, name, c == car ? SELECTED_MINICAR : tCindervaleMenuColour{});
    }
    // The type frames are numbered from 2, so type 0 is carsel_02.002, while the model frames
    // below start at 000. One marker shows the type, the other the model within it.
    std::snprintf(name, sizeof(name), "carsel_02.00%d", menu->currTypeID + 2);
    placeMarkerAtFrame(menu->level, levelObject(menu, "minicars_sel"), name);
    std::snprintf(name, sizeof(name), "minicarpos.%03d", menu->currModelID);
    placeMarkerAtFrame(menu->level, levelObject(menu, "minicars_sel.002"), name);
    // Building a car takes long: the next frame must not count that time as its own.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
        timer->update();
        timer->update();
    }
}

// Builds the new car before the old one is destroyed, so both exist for a while. The old record is
// therefore held in a local variable, as createMenuCar overwrites menuCarData.
void cCindervaleMenuScript::replaceMenuCar(tCindervaleMenuScriptData* menu)
{
    const int32_t car = menu->currCarID;
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    // The old paints are set aside and released only after the new ones have been fetched. A
    // material both cars use, such as custom/locked_body for two locked cars, thus stays held
    // throughout.
    IMaterial* kept[2 * NUM_CINDERVALE_PAINTS_PER_CAR];
    for (int p = 0; p < NUM_CINDERVALE_PAINTS_PER_CAR; ++p) {
        kept[p] = menu->bodyMaterials[p];
        kept[NUM_CINDERVALE_PAINTS_PER_CAR + p] = menu->glassMaterials[p];
        menu->bodyMaterials[p] = menu->glassMaterials[p] = nullptr;
    }
    tMenuCarRecord* old = menuCarRecord(menu);
    char name[96];
    if (menu->loadedCarID != -1) {
        KV_ASSERT_AS(GAME, old != nullptr, "stmp->menuCarData != NULL");
        // The paint the body wears now goes back with the car.
        for (IMaterial** applied : {&menu->prevBodyMaterial, &menu->prevGlassMaterial}) {
            if (*applied && materials)
                materials->releaseMaterial(*applied);
            *applied = nullptr;
        }
        menu->menuCarData = nullptr;
        menuCarVisible = false;
        // The old car's replacements must go before those of the new car are added. "car_inner" is
        // the same name for every car, so removing it later would undo the locked interior of the
        // new one.
        if (materials && menu->loadedCarID >= 0 && menu->loadedCarID < NUM_CINDERVALE_CARS) {
            for (const char* format : {"%s_wheel", "%s_wheel_brakes"}) {
                std::snprintf(name, sizeof(name), format, CAR_NAMES[menu->loadedCarID]);
                materials->removeMaterialReplacement(name);
            }
            materials->removeMaterialReplacement("car_inner");
        }
        menu->loadedCarID = -1;
    }
    if (car != -1 && KV_ASSERT_AS(GAME, car >= 0 && car < NUM_CINDERVALE_CARS, "stmp->currCarID < NUM_CINDERVALE_CARS")) {
        // A locked car gets its wheels and interior through replacements, which have to be
        // registered before createMenuCar builds the car. Body and glass are handled separately,
        // by material name.
        const bool locked = !isCarAvailable(menu, car);
        if (locked && materials) {
            for (const char* format : {"%s_wheel", "%s_wheel_brakes"}) {
                std::snprintf(name, sizeof(name), format, CAR_NAMES[car]);
                materials->addMaterialReplacement(name, "locked_wheel");
            }
            materials->addMaterialReplacement("car_inner", "locked_inner");
        }
        if (activePage && activePage->name == "CarSelect")
            refreshCarGrid(menu);
        createMenuCar(menu);
        IRenderResourceBinder* binder = getRenderResourceBinder();
        // All paints are fetched now and kept in the two arrays, so that changing paint later
        // finds them loaded. Car 4 with paint 0 gives custom/car_MODENA_Primo_body_01; a locked
        // car gets the same two materials in every slot.
        for (int p = 0; materials && p < NUM_CINDERVALE_PAINTS_PER_CAR; ++p) {
            for (const bool body : {true, false}) {
                if (locked)
                    std::snprintf(name, sizeof(name), body ? "custom/locked_body" : "custom/locked_glass");
                else
                    std::snprintf(name, sizeof(name), body ? "custom/%s_body_%02d" : "custom/%s_glass_%02d",
                                  CAR_NAMES[car], p + 1);
                IMaterial* material = materials->getMaterial(name, -1.0f);
                if (material) {
                    material->preload();
                    bindMaterialResources(material, binder);
                }
                (body ? menu->bodyMaterials : menu->glassMaterials)[p] = material;
            }
        }
    }
    for (IMaterial* material : kept)
        if (material && materials)
            materials->releaseMaterial(material);
    if (old) {
        // The car leaves the menu's own target before its parts go.
        for (IObject* part : menuCarChildren(old))
            removeObjectFromSeparateRenderTarget(menu, part);
        if (menu->cindervale)
            menu->cindervale->destroyCar(old, menu->level);
        if (menu->level)
            menu->level->unloadFlaggedObjects();
        // The replay keeps nothing of a car that is gone (the menu records nothing else).
        if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
            replay->unregisterAllEntries();
    }
    if (car != -1)
        if (auto* lods = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER)) {
            lods->applyModifiers();
            lods->bindAll();
        }
    // Set for -1 as well, so that the next changeCar with the same id does not come here again.
    menu->prevCurrCarID = car;
}

// Gives back the materials held for the menu car: all paints and the pair last applied. Each
// pointer is cleared after its release, so a second call releases nothing twice.
void cCindervaleMenuScript::releaseMenuCarPaints(tCindervaleMenuScriptData* menu)
{
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    for (int p = 0; p < NUM_CINDERVALE_PAINTS_PER_CAR; ++p)
        for (IMaterial** taken : {&menu->bodyMaterials[p], &menu->glassMaterials[p]}) {
            if (*taken && materials)
                materials->releaseMaterial(*taken);
            *taken = nullptr;
        }
    for (IMaterial** applied : {&menu->prevBodyMaterial, &menu->prevGlassMaterial}) {
        if (*applied && materials)
            materials->releaseMaterial(*applied);
        *applied = nullptr;
    }
}

// currCarID must be a valid car, as it indexes the name table directly; replaceMenuCar checks it
// before calling. The menu's record, loaded id and visible flag are all set here.
void cCindervaleMenuScript::createMenuCar(tCindervaleMenuScriptData* menu)
{
    const char* name = CAR_NAMES[menu->currCarID];
    cindervaleMenuCarChoiceCopyText(menu->playerCarName, sizeof(menu->playerCarName), name);
    std::snprintf(menu->playerWheelName, sizeof(menu->playerWheelName), "%s_wheel", name);
    tMenuCarRecord* car = menu->cindervale && menu->level
                              ? menu->cindervale->createCar(menu->playerCarName, menu->playerWheelName, 0, graph, nullptr,
                                                            0, menu->level, 0)
                              : nullptr;
    menu->menuCarData = car;
    menu->loadedCarID = menu->currCarID;
    // A new car starts out visible. The flag has to say so, because setMenuCarVisible returns
    // early when the flag already has the wanted value and would otherwise fail to hide the car.
    menuCarVisible = true;
    if (!car)
        return;
    if (cCindervaleCarControlScriptNativeStruct::tStruct* control = menuCarControl(car)) {
        // The car is only on display, so its control is switched off, and the drafting lines are
        // hidden one by one up to the null that ends their array.
        control->haveControl = 0;
        for (IObject** line = control->drafingLines; line && *line; ++line)
            setObjectVisible(*line, false);
    }
    float position[4], rotation[12];
    if (menu->level->getCameraFrame("car_on_road", position, rotation, nullptr)) {
        // The car is placed one unit above the frame, with the frame's rotation: a frame at height
        // 0.5 puts it at 1.5. Without the frame it stays where createCar put it.
        const float raised[4] = {position[0], position[1] + 1.0f, position[2], 1.0f};
        car->car->setPose(raised, rotation);
    }
    // Drawn with the car page around it: the pages cover what the scene's targets draw. A part
    // that has a fade record of its own keeps it: the car's lights and flames fade through it.
    for (IObject* part : menuCarChildren(car)) {
        auto* drawn = dynamic_cast<IRenderComponent*>(part->getComponent(IObject::RENDER_COMPONENT_SLOT));
        if (!drawn)
            continue;
        if (!fadeRecordOf(part)) {
            moveObjectToSeparateRenderTarget(menu, part);
            continue;
        }
        // A part with its own fade record is moved by hand: out of the four scene targets, then
        // into the 3D view target. Left in the first four, it would be drawn by the scene as well.
        for (IRenderTarget* target : {menu->mainRenderTarget, menu->depthRenderTarget, menu->shadowRenderTarget,
                                      menu->cubeRenderTarget})
            if (target)
                target->removeRenderComponent(drawn);
        if (menu->view3dRenderTarget)
            menu->view3dRenderTarget->addRenderComponent(drawn);
    }
}

IObject* cCindervaleMenuScript::getMenuCarBody(tCindervaleMenuScriptData* menu)
{
    return menuCarChassis(menuCarRecord(menu));
}

std::vector<IObject*> cCindervaleMenuScript::getMenuCarParts(tCindervaleMenuScriptData* menu)
{
    return menuCarChildren(menuCarRecord(menu));
}

void cCindervaleMenuScript::setMenuCarVisible(tCindervaleMenuScriptData* menu, bool visible)
{
    // The flag stands for the whole car, so a repeated call costs nothing. It changes only after
    // the parts have been switched; if there is no car, it keeps its value.
    if (menuCarVisible == visible)
        return;
    tMenuCarRecord* car = menuCarRecord(menu);
    if (!KV_ASSERT_AS(GAME, car != nullptr, "stmp->menuCarData != NULL"))
        return;
    // Drafting lines are passed over in both directions, so showing the car does not bring back
    // the lines createMenuCar has hidden.
    for (IObject* part : menuCarChildren(car))
        if (!isMenuCarDraftingLine(car, part))
            setObjectVisible(part, visible);
    menuCarVisible = visible;
}

void cCindervaleMenuScript::setCarLightsVisible(IObject* object, bool visible)
{
    cObjectTreeComponent* tree = menuCarTreeOf(object);
    for (uint16_t i = 0; tree && i < tree->getNChild(); ++i) {
        IObject* child = tree->getChild(i);
        if (!child)
            continue;
        const char* childName = child->getObjectName();
        LOG_WRN(GAME, "objectName = %s", childName ? childName : "");
        bool light = false;
        // Matching is by part of the name, so a name with something before or after the listed
        // text counts too. A child without a name is never a light.
        for (const char* lightName : CAR_LIGHT_NAMES)
            light = light || (childName && std::strstr(childName, lightName));
        // The menu car is drawn in the menu's own target: the level's show would put the light
        // into the scene's targets as well, so the light's own hide flag is set.
        if (light)
            setObjectVisible(child, visible);
        // Goes down into every child, light or not, so lights nested deeper under other parts are
        // reached too.
        setCarLightsVisible(child, visible);
    }
}

void cCindervaleMenuScript::setMenuCarLightsVisible(tCindervaleMenuScriptData* menu, bool visible)
{
    if (IObject* chassis = menuCarChassis(menuCarRecord(menu)))
        setCarLightsVisible(chassis, visible);
}

// Records the paint in the profile, fills in its description, puts its material on the car and
// moves the swatch marker. It works with whatever car is built at the moment, so changeCar calls
// it after replaceMenuCar.
void cCindervaleMenuScript::refreshCarPaint(tCindervaleMenuScriptData* menu)
{
    const int32_t car = menu->currCarID;
    const int32_t paint = menu->currCarPaintID;
    const bool known = car >= 0 && car < NUM_CINDERVALE_CARS;
    if (known && menu->profile && paint >= 0 && paint < NUM_CINDERVALE_PAINTS_PER_CAR) {
        // The paint must be marked as used before the swatches are refreshed: they look for unused
        // paints to decide on the "NEW" label, and the paint just chosen must not count. The seen
        // mark below ends its blinking in stepPaintSwatches.
        menu->profile->setCarPaintUsed(static_cast<uint8_t>(car), static_cast<uint8_t>(paint));
        if (activePage && activePage->name == "CarSelect")
            refreshPaintSwatches(menu);
        menu->profile->setPaintSeen(static_cast<uint8_t>(car), static_cast<uint8_t>(paint));
        menu->profile->save();
    }
    std::snprintf(menu->playerMaterialName, sizeof(menu->playerMaterialName), "%02d", paint + 1);
    // All three texts are emptied first, so paint 0, or a paint without an entry, does not keep
    // the description of the paint before.
    menu->currConfigDescriptionLine0[0] = menu->currConfigDescriptionLine1[0] = menu->currConfigDescription[0] = '\0';
    if (paint > 0 && known) {
        char path[128], key[32];
        // Adding 4 skips the "car_" prefix: car 4 with paint 2 reads the key configuration2 from
        // ini\cars\MODENA_Primo.ini. A missing key comes back as "NULL", which leaves the
        // description empty.
        std::snprintf(path, sizeof(path), "ini\\cars\\%s.ini", CAR_NAMES[car] + 4);
        std::snprintf(key, sizeof(key), "configuration%d", paint);
        cConfigReader reader;
        reader.load(path, false);
        const std::string text = reader.getText(key, "NULL");
        if (text == "Buldozer") {
            cindervaleMenuCarChoiceCopyText(menu->currConfigDescriptionLine0, sizeof(menu->currConfigDescriptionLine0), cindervaleMenuCarChoiceLocText("Buldozer_line1"));
            cindervaleMenuCarChoiceCopyText(menu->currConfigDescriptionLine1, sizeof(menu->currConfigDescriptionLine1), cindervaleMenuCarChoiceLocText("Buldozer_line2"));
        } else if (text != "NULL") {
            cindervaleMenuCarChoiceCopyText(menu->currConfigDescription, sizeof(menu->currConfigDescription), cindervaleMenuCarChoiceLocText(text.c_str()));
        }
    }
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    for (IMaterial** applied : {&menu->prevBodyMaterial, &menu->prevGlassMaterial}) {
        if (*applied && materials)
            materials->releaseMaterial(*applied);
        *applied = nullptr;
    }
    // The paint on the car's body and glass: their drawing's base level takes the material.
    IObject* chassis = menuCarChassis(menuCarRecord(menu));
    cObjectTreeComponent* tree = menuCarTreeOf(chassis);
    const bool available = isCarAvailable(menu, car);
    // Children whose name contains neither "_body" nor "_glass" keep their material. The loop does
    // not run at all without a valid car, a material manager or a built chassis.
    for (uint16_t i = 0; known && materials && tree && i < tree->getNChild(); ++i) {
        IObject* child = tree->getChild(i);
        const char* childName = child ? child->getObjectName() : nullptr;
        const bool body = childName && std::strstr(childName, "_body");
        if (!body && !(childName && std::strstr(childName, "_glass")))
            continue;
        char name[96];
        if (available)
            std::snprintf(name, sizeof(name), body ? "custom/%s_body_%s" : "custom/%s_glass_%s", CAR_NAMES[car],
                          menu->playerMaterialName);
        else
            std::snprintf(name, sizeof(name), body ? "custom/locked_body" : "custom/locked_glass");
        IMaterial* material = materials->getMaterial(name, -1.0f);
        auto* drawn = dynamic_cast<IRenderComponent*>(child->getComponent(IObject::RENDER_COMPONENT_SLOT));
        auto* lod = drawn ? dynamic_cast<cLodData*>(drawn->getLodData()) : nullptr;
        // Without a level to put it on, the fetched material is given back at once, so that
        // nothing stays held for a part that cannot be painted.
        if (!material || !lod) {
            if (material)
                materials->releaseMaterial(material);
            continue;
        }
        // If the part already wears this material, the reference just fetched is surplus and is
        // released. Otherwise the base level is set again with its own geometry and the new
        // material.
        if (lod->getLevelMaterial(ILodData::BASE_LEVEL) == material)
            materials->releaseMaterial(material);
        else
            lod->addLodLevel(ILodData::BASE_LEVEL, lod->getGeometry(ILodData::BASE_LEVEL), material);
    }
    if (paint != 255) {
        char swatch[32];
        std::snprintf(swatch, sizeof(swatch), "carsel_10_%da", paint + 1);
        IObject* from = levelObject(menu, swatch);
        IObject* marker = levelObject(menu, "paintsel");
        auto* partition = from ? dynamic_cast<cSpacePartitionComponent*>(from->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)) : nullptr;
        // Lays the marker over the swatch by copying its transform: the rotation rows start at 0,
        // 4 and 8 and the position at 12. The rows are not normalised here, so the marker also
        // takes on the swatch's scale.
        if (const float* m = partition ? partition->getObjectTranform() : nullptr; m && marker && marker->getTransform()) {
            const glm::vec4 rows[3] = {glm::vec4(m[0], m[1], m[2], 0.0f), glm::vec4(m[4], m[5], m[6], 0.0f),
                                       glm::vec4(m[8], m[9], m[10], 0.0f)};
            marker->getTransform()->setRotationMatrix(rows);
            marker->getTransform()->setPosition(glm::vec4(m[12], m[13], m[14], 1.0f));
        }
    }
}

// Shows each paint in one of three forms and decides whether the page announces new paints.
// Without a profile, all paints count as unlocked.
void cCindervaleMenuScript::refreshPaintSwatches(tCindervaleMenuScriptData* menu)
{
    const int32_t car = menu->currCarID;
    if (car < 0 || car >= NUM_CINDERVALE_CARS)
        return;
    const uint8_t id = static_cast<uint8_t>(car);
    const int32_t unlocked = menu->profile ? menu->profile->getCarNumUnlockedPaint(id) : NUM_CINDERVALE_PAINTS_PER_CAR;
    const bool available = isCarAvailable(menu, car);
    bool paintsNew = false;
    char name[32];
    for (int32_t p = 0; p < NUM_CINDERVALE_PAINTS_PER_CAR; ++p) {
        const bool selected = p == menu->currCarPaintID;
        const bool locked = p >= unlocked;
        // Exactly one of the three is true: a is open, b is selected and c is locked. With 3
        // paints unlocked and paint 1 selected, paint 0 shows a, paint 1 shows b and paint 3 shows
        // c. A selected paint that is locked still shows c.
        const bool shown[3] = {available && !selected && !locked, available && selected && !locked, locked || !available};
        for (int v = 0; v < 3; ++v) {
            std::snprintf(name, sizeof(name), "carsel_10_%d%c", p + 1, 'a' + v);
            setObjectVisible(menu, name, shown[v]);
        }
        if (!locked && menu->profile && !menu->profile->getCarPaintUsed(id, static_cast<uint8_t>(p)))
            paintsNew = true;
    }
    // The "NEW" label is left out when the page was opened from free play or from the lobby,
    // however many unused paints there are.
    const bool entered = !menu->carSelectFromFreePlay && !menu->carSelectFromLobbyScreen;
    setLabelText("CarSelect", "carsel_09new", paintsNew && available && entered ? "NEW" : "");
    labelBlinkTimer = 0.0f;
}

// Sets the unlocked flag and the two labels that go with the car itself. No car (-1) counts as
// unlocked and empties both labels, so nothing of the former car stays on the page.
void cCindervaleMenuScript::refreshCarLock(tCindervaleMenuScriptData* menu)
{
    const int32_t car = menu->currCarID;
    if (car == -1) {
        menu->currCarUnlocked = 1;
        setLabelText("CarSelect", "carsel_13", "");
        setLabelText("CarSelect", "carsel_02new", "");
    } else {
        const bool available = isCarAvailable(menu, car);
        menu->currCarUnlocked = available ? 1 : 0;
        setLabelText("CarSelect", "carsel_13", available ? "" : cindervaleMenuCarChoiceLocText("LOCKED"));
        const bool entered = !menu->carSelectFromFreePlay && !menu->carSelectFromLobbyScreen;
        const bool usedBefore = menu->profile && car >= 0 && car < NUM_CINDERVALE_CARS &&
                                menu->profile->getCarUsed(static_cast<uint8_t>(car));
        setLabelText("CarSelect", "carsel_02new", entered && available && !usedBefore ? "NEW" : "");
    }
    labelBlinkTimer = 0.0f;
}

// Draws the minicars of the present type only, each either as a car or as a lock, and hides those
// of the other types. It reads currTypeID, which must be up to date for the right row to appear.
void cCindervaleMenuScript::refreshCarGrid(tCindervaleMenuScriptData* menu)
{
    const int32_t selected = menu->currCarID;
    if (selected < 0 || selected >= NUM_CINDERVALE_CARS)
        return;
    char name[32];
    bool open[NUM_TYPES] = {};
    for (int32_t type = 0; type < NUM_TYPES; ++type)
        for (int32_t model = 0; model < NUM_MODELS; ++model) {
            const int32_t car = type * NUM_MODELS + model;
            std::snprintf(name, sizeof(name), "minicarnew.0%02d", car);
            // Clears the label for every car, including those of other types; stepMiniCars writes
            // "NEW" again for the row on show.
            setLabelText("CarSelect", name, "");
            const bool available = isCarAvailable(menu, car);
            // Gathers whether a type has at least one open car, which decides further down whether
            // its label can be chosen.
            open[type] = open[type] || available;
            const bool inRow = type == menu->currTypeID;
            std::snprintf(name, sizeof(name), "minicars.%03d", car);
            setObjectVisible(menu, name, inRow && available);
            std::snprintf(name, sizeof(name), "minicarslock.%03d", car);
            setObjectVisible(menu, name, inRow && !available);
        }
    const int badgeOf = CAR_CLASSES[selected];
    // A class outside 1 to 3 has no badge object, and the badges then stay as they are.
    if (badgeOf >= 1 && badgeOf <= 3)
        for (int badge = 1; badge <= 3; ++badge) {
            std::snprintf(name, sizeof(name), "carsel_04a.%03d", badge);
            setObjectVisible(menu, name, badge == badgeOf);
        }
    // The name model means the script's member again here, as the loop variable that hid it has
    // gone out of scope.
    tCindervaleMenuPage* page = model.findPage("CarSelect");
    for (int32_t type = 0; page && type < NUM_TYPES; ++type) {
        std::snprintf(name, sizeof(name), "carsel_02.00%d", type + 2);
        tCindervaleMenuLabel* label = page->findLabel(name);
        if (!label)
            continue;
        // Enabled first, because a type that was closed may have been opened by a race since. The
        // present type is orange even if all its cars are locked; another type without an open car
        // is disabled and keeps its colour.
        label->disabled = false;
        if (type == menu->currTypeID)
            label->colour = getMaterialColour("custom/characterset_RUB_CBI_orange");
        else if (!open[type])
            label->disabled = true;
        else
            label->colour = getMaterialColour("custom/characterset_RUB_CBI");
        label->colourChanged = true;
    }
}

void cCindervaleMenuScript::enterCarSelectPage(tCindervaleMenuScriptData* menu)
{
    // Done before changeCar, which does not show the car if the id is unchanged, for instance
    // after a visit to a page that had hidden it.
    if (menu->menuCarData)
        setMenuCarVisible(menu, true);
    changeCar(menu);
    char name[32];
    // Sets the cars of all types at first. refreshCarGrid then narrows this to the present type,
    // but only for a chosen car: with -1 the whole grid stays on show.
    for (int32_t car = 0; car < NUM_CINDERVALE_CARS; ++car) {
        const bool available = isCarAvailable(menu, car);
        std::snprintf(name, sizeof(name), "minicars.%03d", car);
        setObjectVisible(menu, name, available);
        std::snprintf(name, sizeof(name), "minicarslock.%03d", car);
        setObjectVisible(menu, name, !available);
        std::snprintf(name, sizeof(name), "minicarnew.0%02d", car);
        setLabelText("CarSelect", name, "");
    }
    if (menu->currCarID >= 0)
        refreshCarGrid(menu);
}

void cCindervaleMenuScript::stepMiniCars(tCindervaleMenuScriptData* menu, float dt)
{
    // The phase moves on even when no type is valid, and all unseen cars share it, so they blink
    // together.
    advanceBlink(minicarBlinkPhase, minicarBlinkDirection, dt);
    if (menu->currTypeID < 0 || menu->currTypeID >= NUM_TYPES)
        return;
    char name[32];
    for (int32_t model = 0; model < NUM_MODELS; ++model) {
        const int32_t car = menu->currTypeID * NUM_MODELS + model;
        // Locked cars neither blink nor carry "NEW"; the grid shows their lock instead.
        if (!isCarAvailable(menu, car))
            continue;
        const bool seen = !menu->profile || menu->profile->getCarSeen(static_cast<uint8_t>(car)) != 0;
        std::snprintf(name, sizeof(name), "minicarnew.0%02d", car);
        setLabelText("CarSelect", name, seen ? "" : "NEW");
        std::snprintf(name, sizeof(name), "minicars.%03d", car);
        // A seen car gets the full factor in every step, so one chosen in the middle of a blink
        // does not stay half faded. A minicar without a fade record only gets its label.
        if (cNearData* nearData = fadeRecordOf(levelObject(menu, name)))
            nearData->factor = seen ? 1.0f : minicarBlinkPhase;
    }
}

// Does for the paints what stepMiniCars does for the cars, with a phase of its own and without
// labels.
void cCindervaleMenuScript::stepPaintSwatches(tCindervaleMenuScriptData* menu, float dt)
{
    advanceBlink(paintBlinkPhase, paintBlinkDirection, dt);
    const int32_t car = menu->currCarID;
    if (car < 0 || car >= NUM_CINDERVALE_CARS)
        return;
    const uint8_t id = static_cast<uint8_t>(car);
    const int32_t unlocked = menu->profile ? menu->profile->getCarNumUnlockedPaint(id) : NUM_CINDERVALE_PAINTS_PER_CAR;
    char name[32];
    // Locked paints are left out: with 3 unlocked only carsel_10_1a to carsel_10_3a are stepped.
    // The second limit guards against a count larger than the number of paints. Only form a
    // blinks, as the selected paint shows form b.
    for (int32_t p = 0; p < unlocked && p < NUM_CINDERVALE_PAINTS_PER_CAR; ++p) {
        const bool seen = !menu->profile || menu->profile->getPaintSeen(id, static_cast<uint8_t>(p)) != 0;
        std::snprintf(name, sizeof(name), "carsel_10_%da", p + 1);
        if (cNearData* nearData = fadeRecordOf(levelObject(menu, name)))
            nearData->factor = seen ? 1.0f : paintBlinkPhase;
    }
}
