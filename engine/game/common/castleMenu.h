#pragma once

#include <cstdint>
#include <functional>

class IScriptComponent;
class IScriptEnvironment;

// What the castle games' menu page scripts ask of the menu: the script components of its pages
// and items by id, their environments, named calls to them, and commands.

IScriptComponent* menuItem(const char* id);
IScriptEnvironment* menuItemEnvironment(const char* id);
// The item's script's answer, 0 when there is no such item.
int callMenuItem(const char* id, const char* function, const char* parameters = nullptr);
// A command of the menu's language ("setPage", "runSequence", ...); 0 without a menu.
int runMenuCommand(const char* command, const char* parameters);

// A volume of the options pages after a step: the text's integer taken as a signed byte, added
// and clamped to 0..100; a step of 0 leaves the volume as it is.
uint8_t steppedVolume(uint8_t volume, const char* step);

// The score pages' way back: "comingFromFinalWin" sets their flag and that of the page
// "profile_settings"; "onClickBack" goes to "profile_settings" once after that, to "main_menu"
// otherwise. Answers 1 for those two names, 0 for others.
int answerScorePageBack(const char* name, bool& comingFromFinalWin);

// The high scores page of a castle game: "level", "profile" and "isComingFromFinalWin", then per
// row its name ("highScore%dName", a text) and total ("highScore%dScore", an int32).
IScriptEnvironment* createHighScoresEnvironment(int rows);
// Fills the rows from the profile's entries; rows past them read the localised "Anonymous" with 0.
void fillHighScoreRows(IScriptEnvironment* environment, int rows, uint8_t entries,
                       const std::function<const char*(uint8_t entry, uint32_t* score)>& entryOf);
