#pragma once

#include "engine/game/IGame.h"

// The game of start-up type 2: it does nothing, so the engine window shows its empty main view
// until it is closed.
class cEmptyGame : public IGame {
public:
    void init(const char*, IPerspective*, IWindowComponent*) override {}
    void kill() override {}
};
