/*
 * Lays out one car's score record as a flat struct of plain numbers and raw pointers, together
 * with the name under which a script environment hands it out. Other code reaches single members
 * through a string and a cast: the car script component asks for "score" as a float and for
 * "pointsNeededToChargeNitro" as an int32_t. A member's spelling and type are therefore a contract
 * with such callers, and the compiler does not check it. The struct has no destructor, so dropping
 * a record frees nothing it points to.
 */
#pragma once

#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IConfigResource;
class ILevel;
class IObject;

// A car's score record, the environment record of its scoring script: the car control script
// feeds speed and drift, the GPS drafting, the effect script contacts and pauses, the race modes
// switch score kinds and force the count. "ini\score.ini" is read into it by member name.
// Member names are the record's own, misspellings included (hudEnvironmnet,
// runOutScroreDecreaseModifier).
class cCindervaleScoringScriptNativeStruct : public NativeStruct {
public:
    // Lookups by record name compare against this text, and the scoring script re-exports it as
    // STRUCT_NAME, so both follow a change made here.
    static constexpr const char* NAME = "cCindervaleScoringScriptNativeStruct";

    // No member has an initialiser, so a record created without value initialisation holds
    // indeterminate numbers and pointers until something fills it.
    struct tStruct {
        float scoringSpeed;
        float scoringDrift;
        float scoringDraft;
        float speedStart;
        float speedScore;
        float driftScore;
        float draftingScore;
        float draftingDistance;
        float collisionScore;
        float timeToGetScore;
        // Kept as a float although points are usually whole; the AI step compares it with exactly
        // 0.0f and truncates it for its own copy, so 750.9 reaches the AI as 750.
        float score;
        int32_t tmpScore;
        int32_t movingScore;
        int32_t raceMode;
        float accumulatedDriftingScore;
        float accumulatedDraftingScore;
        float accumulatedItemScore;
        void* contactObjects;
        int32_t nContactObjects;
        void* hudEnvironmnet;
        int32_t carCollidedWithWall;
        float encourageTextTime;
        float encourageTextShowTime;
        // A bare pointer carries no length, so the count must be kept in step with the two arrays
        // declared after it.
        int32_t nEncourageDriftText;
        int32_t* encourageDriftScores;
        int32_t* encourageDriftTextIDs;
        int32_t nEncourageDraftText;
        int32_t* encourageDraftScores;
        int32_t* encourageDraftTextIDs;
        int32_t nEncourageItemText;
        int32_t* encourageItemScores;
        int32_t* encourageItemTextIDs;
        int32_t currEncourageTextIdx;
        int32_t prevEncourageTextIdx;
        int32_t nItem;
        char** itemNames;
        int32_t* itemScores;
        int32_t* nItemInstances;
        // Two levels deep: itemInstances[i][j] is one object pointer, and itemTouched[i][j] below
        // is one bool. The tables are shared between cars' scoring scripts, so one car's record
        // must not free them by itself.
        IObject*** itemInstances;
        bool** itemTouched;
        // An int32_t among many floats. A reader that gets it by name must cast to int32_t first
        // and convert afterwards, as the AI step does.
        int32_t pointsNeededToChargeNitro;
        int32_t nitroPrice;
        cCindervaleCarEffectControlScriptNativeStruct::tStruct* carEffectScriptData;
        IConfigResource* configResource;
        float totalScoreFlashTime;
        float scoreTime;
        float knockoutScoreTime;
        float collisionTime;
        float tmpDriftScores;
        float tmpDraftScore;
        float tmpMinusDraftScore;
        float tmpItemScores;
        float tmpKnockoutScore;
        float tmpCollisionScores;
        int32_t environmentLoaded;
        int32_t paused;
        int32_t flyingStart;
        float nitroDecreaseFactor;
        int32_t canUseNitro;
        float prevNitroKey;
        int32_t isSpeedScoreEnabled;
        int32_t isDriftScoreEnabled;
        int32_t isDraftScoreEnabled;
        int32_t isItemScoreEnabled;
        int32_t isDynamicItemsDecreaseScore;
        float scoreFlashTime;
        float scoreColor_below1000_r;
        float scoreColor_below1000_g;
        float scoreColor_below1000_b;
        float scoreColor_1000to2000_r;
        float scoreColor_1000to2000_g;
        float scoreColor_1000to2000_b;
        float scoreColor_above2000_r;
        float scoreColor_above2000_g;
        float scoreColor_above2000_b;
        int32_t nitroUsed;
        uint32_t nitroKeyCode;
        int32_t scoreModificationEnabled;
        int32_t chanceToGetScoreInPercentage;
        float scoreMultiplier;
        int32_t collisionScoreEnabled;
        float minusPointsForReplace;
        int32_t carReplaced;
        int32_t finished;
        ILevel* level;
        float nitroBonus;
        float itemBonus;
        float driftBonus;
        float draftBonus;
        float speedBonus;
        float runOutScroreDecreaseModifier;
        float knockoutLapScoreModifier;
        float nitroUseBonus;
        float timeBonus;
        float bonusScore;
        float speedScoreBonusDisabled;
        float nitroScoreBonusDisabled;
    };

    cCindervaleScoringScriptNativeStruct();
};
