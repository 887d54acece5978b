/*
 * Lays out one flat block of plain data: fixed-size character arrays, floats, four-byte flags and
 * raw pointers, wrapped in a NativeStruct subclass. Values such as speed, laps and scores are held
 * as text, so whoever writes them formats them first. Scales, visibilities and timers are held as
 * numbers beside the text they go with. Access by name ties callers to a member's spelling, type
 * and size together, so changing any of the three means changing the users too. Copying the block
 * copies the addresses in its pointers, not the objects behind them.
 */
#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICamera;
class ICameraContainer;
class ILevel;
class IObject;
class IRenderTarget;

// The racing HUD's parameter block: the blackboard of the race screen. The race scripts, the
// summary, award and achievement scripts, the game windows and the message box write texts,
// timers and flags into it by member name; the HUD script turns them into pictures every frame.
// Texts are zero-terminated; any text member can be shown by a layout label naming it. Member
// names are the block's own, misspellings included (incInfoTextVibility,
// achivementsUnlockedHeader): scripts and layout files look them up by these names.
class cCindervaleHudScriptNativeStruct : public NativeStruct {
public:
    // Struct lookups pass names of this form as string literals, so the constant and those
    // literals have to change together.
    static constexpr const char* NAME = "cCindervaleHudScriptNativeStruct";

    // The layout tables (character sets, labels, objects with modifiers) belong to the layout
    // loader and are held untyped here.
    struct tStruct {
        char sumscrTitle[32];
        char sumscrWinner[32];
        char sumscrNoWinner[32];
        char sumscrPosText[32];
        char sumscrName[32];
        char sumscrPoint[32];
        char sumscrTime[32];
        char sumscrContinue[32];
        char sumscrRestart[32];
        // Room for three characters and the terminating zero.
        char sumscrPos1[4];
        char sumscrPos2[4];
        char sumscrPos3[4];
        char sumscrPos4[4];
        char sumscrPos5[4];
        // The digit at the end ties one row together: summaryName_2, summaryTime_2, summaryScore_2
        // and summaryBonus_2 describe the same line of the summary, rows running from 0 to 4.
        char summaryName_0[32];
        char summaryName_1[32];
        char summaryName_2[32];
        char summaryName_3[32];
        char summaryName_4[32];
        // Eleven characters and the zero fit here; a longer text would run into the next row's
        // time.
        char summaryTime_0[12];
        char summaryTime_1[12];
        char summaryTime_2[12];
        char summaryTime_3[12];
        char summaryTime_4[12];
        char summaryScore_0[12];
        char summaryScore_1[12];
        char summaryScore_2[12];
        char summaryScore_3[12];
        char summaryScore_4[12];
        char summaryBonus_0[64];
        char summaryBonus_1[64];
        char summaryBonus_2[64];
        char summaryBonus_3[64];
        char summaryBonus_4[64];
        char summaryWinnerName[32];
        char tutSumscrFinished[128];
        char tutSumscrPressAnyKey[128];
        char inputDevice[24];
        char achievementName[32];
        // Name and score alternate, so one player takes 32 + 12 = 44 bytes and player1Name begins
        // 44 bytes after player0Name.
        char player0Name[32];
        char player0Score[12];
        char player1Name[32];
        char player1Score[12];
        char player2Name[32];
        char player2Score[12];
        char player3Name[32];
        char player3Score[12];
        char player4Name[32];
        char player4Score[12];
        char startCount[16];
        char infoText[128];
        char encourageText[64];
        char carSpeed[12];
        char raceTime[12];
        char laps[12];
        char playerPos[4];
        char scorePlus[12];
        char scoreMinus[12];
        char totalScore[12];
        char movingScorePlus[12];
        char movingScoreMinus[12];
        char gear[4];
        char scoreDrafting[32];
        float scoreMovingTime;
        float infoTextVisible;
        float encourageTextVisible;
        float encourageTextVisibleTime;
        float startCountTime;
        float achievementTextVisible;
        float rpm;
        float nitroLevel;
        float prevNitroLevel;
        float moveTimerWhenNitro;
        float totalScoreScale;
        float scoreScale;
        // Holds the address of a float kept outside the block, unlike the values around it.
        // Writing this member by name replaces the address and leaves the visibility itself
        // unchanged.
        float* wrongWayVisibility;
        // Three floats per colour, with no place for an alpha value.
        float orangeColor[3];
        float yellowColor[3];
        float greyColor[3];
        float defaultColor[3];
        float redColor[3];
        IRenderTarget* renderTarget;
        int32_t hudGroupId;
        // Four bytes wide because the key handlers reach it by name and cast the address to
        // int32_t; a bool here would make them read and write past it.
        int32_t visible;
        int32_t lastVisible;
        int32_t hudEnabled;
        float wideScreenDisplacementX;
        void* characterSets;
        void* labels;
        void* objectsWithModifier;
        // Lengths of the three untyped tables above, in the same order. The pointers carry no
        // size, so a table and its count must be changed together.
        int32_t nCharacterSet;
        int32_t nLabel;
        int32_t nObjectWithModifier;
        float hudMovingTimeWhenNitroOn;
        float hudMovingTimeWhenNitroOff;
        float hudPosModifierWhenNitroX;
        float hudPosModifierWhenNitroY;
        float hudScaleModifierWhenNitro;
        float hudPositionScaleIfFirst;
        float hudInfoTextVisibleTime;
        float playerNitroLevel;
        IObject* infoTextBackgroundObject;
        int32_t incInfoTextVibility;
        IObject* achievementBackgroundObject;
        IObject* achievementIconObject;
        char achievementLine0[256];
        char achievementLine1[256];
        char achievementLine2[256];
        char achievementCompleted[256];
        ILevel* level;
        ICameraContainer* cameraContainer;
        float scoreTextColor[3];
        int32_t lastPosition;
        // Four markers against five entries in carTransforms and carNativeStructs: one car has
        // none.
        IObject* opponentMarkers[4];
        ICamera* activeCamera;
        ICamera* hudCamera;
        float carTransforms[5][3];
        float draftingTextVisibility;
        void* carNativeStructs[5];
        char positionPostfix[4];
        char awardsHeader[64];
        char awardedMedalTextHeader[64];
        char awardedMedalTextDesc[64];
        char achivementsUnlockedHeader[64];
        char leftAchivementDesc[64];
        char rightAchivementDesc[64];
        char tracksUnlockedHeader[64];
        char mapName01[64];
        char mapName02[64];
        char mapName03[64];
        char mapName04[64];
        char carsUnlockedHeader[64];
        char carName01[64];
        char carName02[64];
        char carName03[64];
        char carName04[64];
        char awardContinue[64];
        char awardRestart[64];
        float awardAchievementAlpha;
        int32_t awardsContinueSelected;
        char scoreBonus[32];
        float scoreBonusScale;
        int32_t bonusScoreMoveIsEnabled;
        // One array under a single name, unlike summaryScore_0 to summaryScore_4: look it up once,
        // then index it from 0 to 4.
        float summaryScoreScale[5];
    };

    cCindervaleHudScriptNativeStruct();
};
