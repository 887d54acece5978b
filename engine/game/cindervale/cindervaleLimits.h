#pragma once

#include <cstdint>

// The racing game's fixed counts: profile slots, campaign races, cars, paints, achievements.
constexpr uint8_t MAX_CINDERVALE_PROFILE = 5;
constexpr uint8_t NUM_CAMPAIGN_RACES = 38;
constexpr uint8_t NUM_CINDERVALE_CARS = 15;
constexpr uint8_t NUM_CINDERVALE_PAINTS_PER_CAR = 5;
constexpr uint8_t NUM_CINDERVALE_ACHIEVEMENT = 30;
// Characters of a profile name, without its terminating zero.
constexpr uint8_t MAX_CINDERVALE_PROFILENAME_LENGTH = 10;

// Race types 0 (race) to 11 (sudden death); 3 runs no race mode.
constexpr uint8_t NUM_RACE_TYPES = 12;
constexpr uint8_t NUM_ENVIRONMENTS = 26;
// Opponent slots of a race beside the player's car.
constexpr uint8_t MAX_AI_OPPONENTS = 4;

// Car object names by car id: three tiers of five.
extern const char* const cindervaleCarNames[NUM_CINDERVALE_CARS];
// Environment names by the menu's environment choice.
extern const char* const cindervaleEnvironmentNames[NUM_ENVIRONMENTS];
