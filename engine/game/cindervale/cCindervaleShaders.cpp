/*
 * Keeps the game's shader variants and drafting-line colours as tables and hands them to the
 * shader and material managers. The global variants are registered in one pass from their table.
 * The car variants depend on carLayersForRace, so they are removed by name and built again each
 * time their method runs. The drafting colours are found by car name and paint and become material
 * replacements, with the previous ones taken away first. Each of the three methods fetches its
 * manager from the kernel and returns without a change when there is none.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/cMaterialManager.h"
#include "engine/base/cShaderManager.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/cKernel.h"

#include <strings.h>

namespace {

// The variants the game compiles once at start.
struct tShaderVariant {
    // The name the variant is registered under. Where a name occurs twice in the table, the later
    // row is registered last, so the order of rows matters.
    const char* name;
    // One file serves many variants: "complex" alone stands behind every complex_ name, and only
    // the defines and the render state tell those apart.
    const char* file;
    // NULL-terminated; a NULL list compiles the file without defines.
    const char* const* defines;
    // Passed to createShader as it stands; nothing in this code interprets it.
    uint8_t renderState;
};

// Shared by the define lists so that they all spell it alike. Of the global variants only
// "draftlines", which has no list, and "additive_cube" go without it.
constexpr const char* MRT = "MULTI_RENDER_TARGET";
// The largest value a uint8_t can hold, which keeps it apart from the state numbers used in the
// tables, 5 to 22.
constexpr uint8_t KEEP = 255;

// The lists have static storage, so the pointers in the variant table stay valid for the whole
// run. They carry no count: the closing nullptr is the only sign of their end, and a list without
// it would be read past its last element.
const char* const DETAIL_MRT[] = {"DETAIL_MAPS", MRT, nullptr};
const char* const REFLECTION_MRT[] = {"REFLECTION", MRT, nullptr};
const char* const ALPHA_MRT[] = {"ALPHA_BLEND", MRT, nullptr};
const char* const SHADOW_MRT[] = {"SHADOW", MRT, nullptr};
const char* const DEPTH_MRT[] = {"DEPTH", MRT, nullptr};
const char* const ALPHA_SHADOW_MRT[] = {"ALPHA_BLEND", "SHADOW", MRT, nullptr};
const char* const ALPHA_DEPTH_MRT[] = {"ALPHA_BLEND", "DEPTH", MRT, nullptr};
const char* const DEPTH_STENCIL_MRT[] = {"DEPTH_STENCIL", MRT, nullptr};
const char* const ALPHA_DEPTH_STENCIL_MRT[] = {"ALPHA_BLEND", "DEPTH_STENCIL", MRT, nullptr};
const char* const CUBE_LEVEL_MRT[] = {"LODLEVEL_CUBE", MRT, nullptr};
const char* const ALPHA_CUBE_LEVEL_MRT[] = {"ALPHA_BLEND", "LODLEVEL_CUBE", MRT, nullptr};
const char* const ONLY_MRT[] = {MRT, nullptr};
// Holds the same two defines as SHADOW_MRT in the opposite order. The lists are passed on as
// written, so the two are not merged.
const char* const MRT_SHADOW[] = {MRT, "SHADOW", nullptr};
const char* const CUBE_LEVEL[] = {"LODLEVEL_CUBE", nullptr};
const char* const MRT_DEPTH_STENCIL[] = {MRT, "DEPTH_STENCIL", nullptr};
const char* const MRT_DEPTH[] = {MRT, "DEPTH", nullptr};
const char* const MRT_CUBE[] = {MRT, "CUBE", nullptr};

// Several rows differ in nothing but the name. animflame_noshadow, animflame_shadow,
// animflame_depth, animflame_cube and menu_flame share file, defines and state, so that the same
// shader can be found under each of these names.
const tShaderVariant GLOBAL_VARIANTS[] = {
    {"complex_detail", "complex", DETAIL_MRT, KEEP},
    {"complex_reflection", "complex", REFLECTION_MRT, KEEP},
    {"complex_alphablend", "complex", ALPHA_MRT, 7},
    {"complex_shadow", "complex", SHADOW_MRT, KEEP},
    {"complex_depth", "complex", DEPTH_MRT, KEEP},
    {"complex_shadow_alphablend", "complex", ALPHA_SHADOW_MRT, 7},
    {"complex_depth_alphablend", "complex", ALPHA_DEPTH_MRT, 7},
    {"complex_depth_stencil", "complex", DEPTH_STENCIL_MRT, KEEP},
    {"complex_depth_stencil_alphablend", "complex", ALPHA_DEPTH_STENCIL_MRT, 7},
    {"complex_cube", "complex", CUBE_LEVEL_MRT, KEEP},
    {"complex_cube_alphablend", "complex", ALPHA_CUBE_LEVEL_MRT, 7},
    {"sky_depth_stencil", "sky", DEPTH_STENCIL_MRT, KEEP},
    {"sky_depth", "sky", DEPTH_STENCIL_MRT, KEEP},
    {"sky_cube", "sky", CUBE_LEVEL_MRT, KEEP},
    {"flare_cube", "flare", ONLY_MRT, KEEP},
    {"flat_shadow", "flat", SHADOW_MRT, 6},
    {"flat_depth", "flat", DEPTH_MRT, 6},
    {"flat_depth_stencil", "flat", DEPTH_STENCIL_MRT, 6},
    {"flat_cube", "flat", CUBE_LEVEL_MRT, 6},
    {"menu_reflection", "menu", REFLECTION_MRT, KEEP},
    {"menu_shadow", "menu", SHADOW_MRT, KEEP},
    {"menu_depth", "menu", DEPTH_MRT, KEEP},
    {"menu_depth_stencil", "menu", DEPTH_STENCIL_MRT, KEEP},
    {"menu_noshadow", "menu", ONLY_MRT, KEEP},
    {"menu_cube", "menu", CUBE_LEVEL_MRT, KEEP},
    {"startcount", "menu", REFLECTION_MRT, 12},
    {"startcount_shadow", "menu", SHADOW_MRT, 12},
    {"startcount_depth", "menu", DEPTH_MRT, 12},
    {"startcount_depth_stencil", "menu", DEPTH_STENCIL_MRT, 12},
    {"startcount_noshadow", "menu", ONLY_MRT, 12},
    {"startcount_cube", "menu", CUBE_LEVEL_MRT, 12},
    {"hud_shadow", "hud", MRT_SHADOW, 7},
    {"hud_noshadow", "hud", ONLY_MRT, 7},
    {"hud_depth", "hud", ONLY_MRT, 7},
    {"hud_cube", "hud", ONLY_MRT, 7},
    {"hud_text", "hud", ONLY_MRT, 15},
    {"hud_noshadow2", "menu_grayscale", ONLY_MRT, 5},
    {"hud_noshadow_topmost", "hud", ONLY_MRT, 20},
    {"hud_depth_stencil", "hud", DEPTH_STENCIL_MRT, 13},
    {"hud_noshadow_noztest", "hud", ONLY_MRT, 13},
    {"animflame_noshadow", "animflame", ONLY_MRT, 14},
    {"animflame_shadow", "animflame", ONLY_MRT, 14},
    {"animflame_depth", "animflame", ONLY_MRT, 14},
    {"animflame_cube", "animflame", ONLY_MRT, 14},
    {"menu_flame", "animflame", ONLY_MRT, 14},
    {"animflame_depth_stencil", "animflame", DEPTH_STENCIL_MRT, 14},
    {"air_lines", "additive", ONLY_MRT, 14},
    {"air_lines_noshadow", "additive", ONLY_MRT, 14},
    {"air_lines_shadow", "additive", ONLY_MRT, 14},
    {"air_lines_depth", "additive", ONLY_MRT, 14},
    {"air_lines_cube", "additive", ONLY_MRT, 14},
    {"minimap_noshadow", "minimap", ONLY_MRT, KEEP},
    {"minimap_cube", "minimap", ONLY_MRT, KEEP},
    {"minimap_depth_stencil", "minimap", ONLY_MRT, KEEP},
    {"minimap_shadow", "minimap", ONLY_MRT, KEEP},
    {"minimap_depth", "minimap", ONLY_MRT, KEEP},
    {"minimapDisplay_noshadow", "minimapDisplay", ONLY_MRT, 7},
    {"loading", "loading", ONLY_MRT, 22},
    {"additive_cube", "additive", CUBE_LEVEL, KEEP},
    {"spotShadow_shadow", "spotShadow", SHADOW_MRT, KEEP},
    {"spotShadow_depth", "spotShadow", DEPTH_MRT, KEEP},
    {"spotShadow_depth_stencil", "spotShadow", DEPTH_STENCIL_MRT, KEEP},
    {"spotShadow_cube", "spotShadow", CUBE_LEVEL_MRT, KEEP},
    {"draftlines", "draftlines", nullptr, 11},
    {"draftlines_depth_stencil", "draftlines", MRT_DEPTH_STENCIL, 11},
    {"draftlines_depth", "draftlines", MRT_DEPTH, 11},
    {"draftlines_shadow", "draftlines", MRT_SHADOW, 11},
    // Registered twice, as the game always has: the second replaces the first.
    {"draftlines_depth_stencil", "draftlines", MRT_DEPTH_STENCIL, 11},
    {"draftlines_cube", "draftlines", MRT_CUBE, 11},
};

// The car variants: their defines before the optional NO_DAMAGE, which menu cars get.
struct tCarVariant {
    const char* name;
    const char* file;
    // Unused slots are null because the initialiser leaves them out: {"SHADOW", MRT} fills two and
    // the third becomes nullptr. No terminator is needed here, since initCarRenderLayers walks all
    // three slots and skips the empty ones.
    const char* defines[3];
    uint8_t renderState;
    // Race and menu cars alike: never NO_DAMAGE.
    bool alwaysDamage;
};
// Each name here also stands in CAR_VARIANT_REMOVAL_ORDER, and the two must stay in step. A name
// missing there would be created again without being removed first, and a name found only there
// would be removed and not come back.
const tCarVariant CAR_VARIANTS[] = {
    {"car_reflection", "car", {"REFLECTION", "DETAIL_MAPS", MRT}, KEEP, false},
    {"car_shadow", "car", {"SHADOW", MRT}, KEEP, false},
    {"car_depth", "car", {"DEPTH", MRT}, KEEP, false},
    {"car_depth_stencil", "car", {"DEPTH_STENCIL", MRT}, KEEP, false},
    {"car_cube", "car", {"LODLEVEL_CUBE", MRT}, KEEP, false},
    {"glass_reflection", "glass", {"ALPHA_BLEND", MRT}, 7, false},
    {"glass_shadow", "glass", {"ALPHA_BLEND", "SHADOW", MRT}, 7, true},
    {"glass_depth", "glass", {"ALPHA_BLEND", "DEPTH", MRT}, 7, false},
    {"glass_depth_stencil", "glass", {"ALPHA_BLEND", "DEPTH_STENCIL", MRT}, 7, false},
    {"glass_cube", "glass", {"LODLEVEL_CUBE", MRT}, KEEP, false},
    {"wheel_reflection", "wheel", {MRT}, KEEP, false},
    {"wheel_shadow", "wheel", {"SHADOW", MRT}, KEEP, false},
    {"wheel_depth", "wheel", {"DEPTH", MRT}, KEEP, false},
    {"wheel_depth_stencil", "wheel", {"DEPTH_STENCIL", MRT}, KEEP, false},
    {"wheel_cube", "wheel", {"LODLEVEL_CUBE", MRT}, KEEP, false},
    {"inner_shadow", "inner", {"SHADOW", MRT}, KEEP, false},
    {"inner_depth", "inner", {"DEPTH", MRT}, KEEP, false},
    {"inner_depth_stencil", "glass", {"DEPTH_STENCIL", MRT}, KEEP, false},
    {"inner_cube", "inner", {"LODLEVEL_CUBE", MRT}, KEEP, false},
};
// The order in which the car variants are removed before they are made again.
const char* const CAR_VARIANT_REMOVAL_ORDER[] = {
    "car_reflection",   "car_shadow",    "car_depth",         "car_depth_stencil",   "car_cube",
    "glass_reflection", "glass_shadow",  "glass_depth_stencil", "glass_depth",        "glass_cube",
    "wheel_reflection", "wheel_shadow",  "wheel_depth_stencil", "wheel_depth",        "wheel_cube",
    "inner_shadow",     "inner_depth_stencil", "inner_depth",    "inner_cube",
};

// The drafting-line colours of a car model, per paint, as type_1 / type_2 / type_3; NULL keeps
// the type's own material.
enum tColour : uint8_t { NO, ORANGE, GRAY, GREEN, YELLOW, VIOLET, BLUE, RED, CLARET };
// Indexed by tColour, so the entries must follow the order of the enum: GRAY is 2 and picks
// "custom/drafting_gray". Entry 0 belongs to NO and is null, which setDraftingLineColours takes as
// no replacement.
const char* const COLOUR_MATERIALS[] = {nullptr,
                                        "custom/drafting_orange",
                                        "custom/drafting_gray",
                                        "custom/drafting_green",
                                        "custom/drafting_yellow",
                                        "custom/drafting_violet",
                                        "custom/drafting_blue",
                                        "custom/drafting_red",
                                        "custom/drafting_claret"};
// The materials that get replaced. The position in this array is also the last index of
// tDraftingColours::paints, so index 2 means type_3 in both.
const char* const DRAFTING_TYPES[3] = {"custom/drafting_type_1", "custom/drafting_type_2", "custom/drafting_type_3"};

struct tDraftingColours {
    // Compared without regard to case.
    const char* car;
    // The first index is the paint counted from 0, while setDraftingLineColours receives it
    // counted from 1. The second index is the drafting type.
    tColour paints[NUM_CINDERVALE_PAINTS_PER_CAR][3];
};
// Each row spells out five paints. If NUM_CINDERVALE_PAINTS_PER_CAR were raised, the paints not
// listed would be zero, which is NO, and would keep the types' own materials.
const tDraftingColours DRAFTING_COLOURS[] = {
    {"car_DETROIT_Ingenia", {{ORANGE, GRAY, NO}, {GREEN, GRAY, NO}, {YELLOW, GRAY, NO}, {VIOLET, GRAY, NO}, {GRAY, GRAY, NO}}},
    {"car_DETROIT_Raptor", {{GRAY, GRAY, BLUE}, {GRAY, GRAY, RED}, {GRAY, CLARET, CLARET}, {GRAY, RED, RED}, {GRAY, YELLOW, GRAY}}},
    {"car_OKINAWA_Raiden", {{GRAY, GRAY, NO}, {GRAY, GRAY, NO}, {ORANGE, GRAY, NO}, {YELLOW, GRAY, NO}, {RED, GRAY, NO}}},
    {"car_OKINAWA_Junko", {{RED, GRAY, NO}, {ORANGE, GRAY, NO}, {YELLOW, GRAY, NO}, {GRAY, GRAY, NO}, {GREEN, GRAY, NO}}},
    {"car_HESSEN_Silver", {{ORANGE, GRAY, GRAY}, {GRAY, GRAY, RED}, {GRAY, GRAY, RED}, {GREEN, GRAY, GRAY}, {VIOLET, GRAY, GRAY}}},
    {"car_HESSEN_Platinum", {{GRAY, GRAY, GRAY}, {BLUE, GRAY, GRAY}, {GRAY, GRAY, GRAY}, {GREEN, GRAY, GREEN}, {GRAY, GRAY, CLARET}}},
    {"car_DETROIT_Tanius", {{RED, GRAY, GRAY}, {GREEN, GRAY, GRAY}, {BLUE, GRAY, GRAY}, {YELLOW, GRAY, YELLOW}, {RED, GRAY, RED}}},
    {"car_HESSEN_Rainbow", {{ORANGE, GRAY, NO}, {GRAY, GRAY, NO}, {ORANGE, GRAY, NO}, {RED, GRAY, NO}, {RED, GRAY, NO}}},
    {"car_MODENA_Rapido", {{GRAY, GRAY, GRAY}, {RED, GRAY, RED}, {ORANGE, GRAY, ORANGE}, {GRAY, GRAY, RED}, {BLUE, GRAY, BLUE}}},
    {"car_OKINAWA_Taro", {{RED, GRAY, GRAY}, {BLUE, GRAY, NO}, {GRAY, GRAY, NO}, {GRAY, GRAY, NO}, {GRAY, GRAY, NO}}},
    {"car_MODENA_Evoluto", {{YELLOW, GRAY, YELLOW}, {GRAY, GRAY, RED}, {GRAY, GRAY, GRAY}, {ORANGE, GRAY, ORANGE}, {ORANGE, GRAY, GRAY}}},
    {"car_MODENA_Primo", {{CLARET, GRAY, GRAY}, {BLUE, GRAY, GRAY}, {GRAY, BLUE, BLUE}, {RED, BLUE, GRAY}, {GRAY, GRAY, GRAY}}},
    {"car_OKINAWA_Saburo", {{GRAY, GRAY, NO}, {GRAY, GRAY, NO}, {YELLOW, GRAY, NO}, {GREEN, GRAY, NO}, {ORANGE, GRAY, NO}}},
    {"car_DETROIT_Belodon", {{CLARET, GRAY, GRAY}, {GRAY, GRAY, GRAY}, {ORANGE, GRAY, BLUE}, {RED, GRAY, BLUE}, {RED, GRAY, GRAY}}},
    {"car_MODENA_Lampo", {{GREEN, GRAY, YELLOW}, {GRAY, GRAY, RED}, {YELLOW, GRAY, GRAY}, {ORANGE, GRAY, ORANGE}, {BLUE, YELLOW, GRAY}}},
};

} // namespace

// Registers the rows from top to bottom, which is what lets a repeated name end up with its last
// row.
void cCindervale::initShaders()
{
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    if (!shaders)
        return;
    for (const tShaderVariant& variant : GLOBAL_VARIANTS)
        shaders->createShader(variant.name, variant.file, variant.defines, variant.renderState);
}

// Can run again whenever carLayersForRace has changed: all car variants are dropped first and then
// compiled with the defines that suit the new setting.
void cCindervale::initCarRenderLayers()
{
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    if (!shaders)
        return;
    // All removals come before the first creation, so no new variant is made while an old one of
    // the same name is still registered.
    for (const char* name : CAR_VARIANT_REMOVAL_ORDER)
        shaders->removeShaderByName(name);
    for (const tCarVariant& variant : CAR_VARIANTS) {
        // Five slots hold the worst case: three defines, NO_DAMAGE and the terminating null. For a
        // menu car, car_reflection becomes REFLECTION, DETAIL_MAPS, MULTI_RENDER_TARGET,
        // NO_DAMAGE, null. The array starts out all null, so the list is terminated wherever count
        // stops. A fourth slot in tCarVariant::defines would need a sixth here.
        const char* defines[5] = {};
        size_t count = 0;
        for (const char* define : variant.defines)
            if (define)
                defines[count++] = define;
        // Only menu cars lose the damage code, and glass_shadow keeps it even there because its
        // row sets alwaysDamage.
        if (!carLayersForRace && !variant.alwaysDamage)
            defines[count++] = "NO_DAMAGE";
        // The define array lives for one pass of the loop, unlike the static lists of the global
        // variants, so its pointer is good only during this call.
        shaders->createShader(variant.name, variant.file, defines, variant.renderState);
    }
}

// Gives the three drafting types the colours of one car and paint, where paint counts from 1. A
// null car name only clears the replacements set before.
void cCindervale::setDraftingLineColours(const char* carName, uint8_t paint)
{
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (!materials)
        return;
    // The old replacements go first, because a type whose colour is NO gets no new one below and
    // would otherwise keep the colour of the previous car.
    for (const char* type : DRAFTING_TYPES)
        materials->removeMaterialReplacement(type);
    if (!carName)
        return;
    // A car that is not in the table, or a paint out of range, leaves these defaults, and each
    // type is then replaced by itself.
    const char* substitutes[3] = {DRAFTING_TYPES[0], DRAFTING_TYPES[1], DRAFTING_TYPES[2]};
    // The range check also guards the index paint - 1 below: paint 0 would reach before the row's
    // first entry.
    if (paint >= 1 && paint <= NUM_CINDERVALE_PAINTS_PER_CAR)
        for (const tDraftingColours& row : DRAFTING_COLOURS)
            if (strcasecmp(row.car, carName) == 0) {
                // Paint 2 of car_DETROIT_Raptor reads paints[1], {GRAY, GRAY, RED}: type_1 and
                // type_2 turn gray and type_3 turns red.
                for (int type = 0; type < 3; ++type)
                    substitutes[type] = COLOUR_MATERIALS[row.paints[paint - 1][type]];
                break;
            }
    // Null entries are passed over. Paint 1 of car_DETROIT_Ingenia is {ORANGE, GRAY, NO}, so
    // type_3 gets no replacement and shows its own material.
    for (int type = 0; type < 3; ++type)
        if (substitutes[type])
            materials->addMaterialReplacement(DRAFTING_TYPES[type], substitutes[type]);
}
