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
