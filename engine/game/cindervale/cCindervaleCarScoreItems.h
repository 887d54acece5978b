#pragma once

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"

// The score item of the car's chosen configuration, applied once its ini has been loaded: a
// factor in the scoring block, points, or one of the bulldozer, leech and glass car flags. Item
// texts are compared exactly, misspellings included ("+30%DrfitScore", "+30%DrafScore"): the car
// files name them so.
void applyScoreBonuses(cCindervaleCarControlScriptNativeStruct::tStruct& car);
