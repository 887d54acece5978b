// cBrastel2: the menu system and the data its pages get.

#include "engine/game/brastel2/cBrastel2.h"

// The menu comes with its own module; until it is installed the game has no menu pages and
// runs nothing of the menu.

void cBrastel2::initMenuSystem() {}
void cBrastel2::killMenuSystem() {}
void cBrastel2::initMenuPages() {}
void cBrastel2::unloadMenu() {}

IScriptComponent* cBrastel2::findMenuItem(const char*)
{
    return nullptr;
}

void cBrastel2::runMenuSequence(const char*) {}
