/*
 * Turns the score item of a car's chosen configuration into its effect. applyScoreBonuses() picks
 * one of four texts by configurationID, finds it in the table and writes the row's values into the
 * scoring block through setScoring(); a few items also set a flag on the car or add points. An id
 * outside 1 to 4, a null text or an unknown one changes nothing.
 */
#include "engine/game/cindervale/cCindervaleCarScoreItems.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cModuleScript.h"

#include <cstring>

namespace {

// One row of the item table: the text to match and up to two scoring members with their values.
struct tScoreItem {
    const char* text;
    const char* member;   // scoring block member set to value; NULL for none
    float value;
    const char* member2;  // a second one for the mixed items
    float value2;
};

// Searched from the top by exact text. Rows without a member either do nothing, like "NULL", or
// get their whole effect from the name tests in applyScoreBonuses(). A mixed row such as
// "+150%ObjectScore-50%DriftScore" sets itemBonus to 1.5 and driftBonus to -0.5.
const tScoreItem ITEMS[] = {
    {"NULL", nullptr, 0.0f, nullptr, 0.0f},
    {"+10%ObjectScore", "itemBonus", 0.1f, nullptr, 0.0f},
    {"+30%ObjectScore", "itemBonus", 0.3f, nullptr, 0.0f},
    {"+50%ObjectScore", "itemBonus", 0.5f, nullptr, 0.0f},
    {"+100%ObjectScore", "itemBonus", 1.0f, nullptr, 0.0f},
    {"+10%DriftScore", "driftBonus", 0.1f, nullptr, 0.0f},
    {"+30%DrfitScore", "driftBonus", 0.3f, nullptr, 0.0f},
    {"+50%DriftScore", "driftBonus", 0.5f, nullptr, 0.0f},
    {"+100%DriftScore", "driftBonus", 1.0f, nullptr, 0.0f},
    {"+10%DraftScore", "draftBonus", 0.1f, nullptr, 0.0f},
    {"+30%DrafScore", "draftBonus", 0.3f, nullptr, 0.0f},
    {"+50%DraftScore", "draftBonus", 0.5f, nullptr, 0.0f},
    {"+100%DraftScore", "draftBonus", 1.0f, nullptr, 0.0f},
    {"+10%SpeedScore", "speedBonus", 0.1f, nullptr, 0.0f},
    {"+30%SpeedScore", "speedBonus", 0.3f, nullptr, 0.0f},
    {"+50%SpeedScore", "speedBonus", 0.5f, nullptr, 0.0f},
    {"+100%SpeedScore", "speedBonus", 1.0f, nullptr, 0.0f},
    {"+150%ObjectScore-50%DriftScore", "itemBonus", 1.5f, "driftBonus", -0.5f},
    {"+150%DraftScore-50%DriftScore", "draftBonus", 1.5f, "driftBonus", -0.5f},
    {"RunoutScore25%Slower", "runOutScroreDecreaseModifier", 0.25f, nullptr, 0.0f},
    {"RunoutScore50%Slower", "runOutScroreDecreaseModifier", 0.5f, nullptr, 0.0f},
    {"Knockout+50%LapScore", "knockoutLapScoreModifier", 0.5f, nullptr, 0.0f},
    {"Knockout+100%LapScore", "knockoutLapScoreModifier", 1.0f, nullptr, 0.0f},
    {"NitroScore25%Slower", "nitroUseBonus", 0.25f, nullptr, 0.0f},
    {"NitroScore50%Slower", "nitroUseBonus", 0.5f, nullptr, 0.0f},
    {"25%MoreTimeBonus", "timeBonus", 0.25f, nullptr, 0.0f},
    {"50%MoreTimeBonus", "timeBonus", 0.5f, nullptr, 0.0f},
    {"Buldozer", nullptr, 0.0f, nullptr, 0.0f},
    {"Leech", nullptr, 0.0f, nullptr, 0.0f},
    {"Glasscar", "speedBonus", 2.0f, nullptr, 0.0f},
    {"Firestarter", nullptr, 0.0f, nullptr, 0.0f},
};

// Sets a value rather than adding to it, so repeating it changes nothing more. A null member, or
// one the block does not have as a float, is ignored, which lets one-member rows go through the
// same two calls.
void setScoring(IScriptEnvironment* scoring, const char* member, float value)
{
    if (!scoring || !member)
        return;
    if (float* target = floatParameter(scoring, member))
        *target = value;
}

} // namespace

void applyScoreBonuses(cCindervaleCarControlScriptNativeStruct::tStruct& car)
{
    const char* texts[4] = {car.configuration1, car.configuration2, car.configuration3, car.configuration4};
    // Ids count from 1, so id 2 reads configuration2. This test keeps the index below inside the
    // array.
    if (car.configurationID < 1 || car.configurationID > 4)
        return;
    const char* text = texts[car.configurationID - 1];
    if (!text)
        return;
    for (const tScoreItem& item : ITEMS) {
        if (std::strcmp(item.text, text) != 0)
            continue;
        setScoring(car.scoringEnvironment, item.member, item.value);
        setScoring(car.scoringEnvironment, item.member2, item.value2);
        // The flags are only ever switched on here. Glasscar has both effects: speedBonus 2.0 from
        // its row and the flag.
        if (std::strcmp(text, "Buldozer") == 0)
            car.buldozer = true;
        else if (std::strcmp(text, "Leech") == 0)
            car.leech = true;
        else if (std::strcmp(text, "Glasscar") == 0)
            car.glasscar = true;
        else if (std::strcmp(text, "Firestarter") == 0 && car.scoringEnvironment)
            if (float* score = floatParameter(car.scoringEnvironment, "score"))
                *score += 1500.0f;
        return;
    }
}
