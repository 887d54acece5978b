#pragma once

#include <initializer_list>

// The files a game reads at start-up, named as the game opens them (relative to the file
// manager's root, that is to the working folder). A program started in another folder would
// draw error resources without a hint: this says in one error which files are missing and the
// folder it looked in. Answers whether every file is there.
bool checkGameContent(const char* game, std::initializer_list<const char*> files);
