#pragma once

#include "engine/game/IGame.h"

#include <cstdint>

class IRenderTarget;
class cDependencyGraph;
class cFixedCamera;
class cMenu;
class cMenuCamera;

// The menu demo (game number 11, start-up command "menuDemo"): two menu pages on a small menu
// level, with a font made from a free font, English texts and the menu's command language. It
// fades in, switches to the main page, counts clicks, goes to the options page and back, and
// fades out on Quit (or Escape on the main page), which ends the program. Typing KOVRANE on the
// keyboard adds 100 clicks. Its pages play their music and a sound for each focus and click.
class cMenuDemoGame : public IGame {
public:
    static constexpr const char* MENU_FILE = "menus/demo/menu.xml";
    static constexpr const char* LANGUAGE_FILE = "languages/english.txt";
    static constexpr const char* FONT = "dejavusans";
    static constexpr const char* CHEAT = "KOVRANE";
    // Its cue file, effects and music ("music/menu.ogg").
    static constexpr const char* SOUND_FOLDER = "sound";

    cMenuDemoGame();
    // Runs kill when init's scene is still there (the window was closed).
    ~cMenuDemoGame() override;

    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    void kill() override;

    cMenu* menu = nullptr;
    // The menu camera rests at the one fixed camera the demo has.
    cMenuCamera* camera = nullptr;
    cFixedCamera* station = nullptr;
    IRenderTarget* renderTarget = nullptr;
    cDependencyGraph* graph = nullptr;
    // init started the sound system, which kill closes again.
    bool soundStarted = false;
};

// What typing the demo's key sequence does: the argument is the menu.
void menuDemoCheat(void* menu);
