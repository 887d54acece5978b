#pragma once

#include "engine/game/IGame.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <initializer_list>

class ICursor;
class ILevel;
class IObject;
class IRenderTarget;
class IScriptComponent;
class cBrastelCamera;
namespace castlePlayer {
class cPlayerScript;
}

// What the castle game classes hold alike: the level being played with its rules and player
// script components, the camera, the main render target and the cursor; and the steps of
// starting and ending a level that they take alike. The player script is found by its
// registered name.
class cCastleGame : public IGame {
public:
    IBase* getCursor() override;
    IBase* getLevel() override;
    IBase* getRenderTarget() override;

    cBrastelCamera* getCamera() const { return camera; }
    IRenderTarget* getMainRenderTarget() const { return mainRenderTarget; }
    IScriptComponent* getLevelScriptComponent() const { return levelScriptComponent; }
    IScriptComponent* getPlayerControlScriptComponent() const { return playerControlScriptComponent; }

protected:
    explicit cCastleGame(const char* playerScriptName) : playerScriptName(playerScriptName) {}

    // The start of init: the launcher's perspective and view kept, log lines as bare text.
    void takeView(IPerspective* newPerspective, IWindowComponent* newView);
    // The class registry makes the castle capture area from init to kill.
    static void installCaptureArea();
    static void removeCaptureArea();

    // The window in full screen or not, as the player chose; in full screen the view keeps the
    // game's size.
    void applyFullScreen(bool on, uint16_t width, uint16_t height);
    // The cursor with the material, shown through the perspective; the camera of the size.
    void initCursor(const char* materialName);
    void killCursor();
    void initCamera(uint16_t width, uint16_t height);
    void killCamera();

    // The level's rules script component (asserted), run before the camera every frame.
    void linkLevelRules();
    // The rules no longer before the camera.
    void unlinkLevelRules();
    // The rules step after the player every frame.
    void addPlayerDependent();
    // Drops the rules' place behind the player and forgets the level's script components.
    void forgetLevelScripts();
    // The rules' "gameAreaMin" and "gameAreaMax".
    void setGameArea(uint16_t minX, uint16_t minY, uint16_t maxX, uint16_t maxY);

    // The rules told of the player's environment.
    void linkPlayerToRules();
    // The rules and the player told of the HUD's environment, the rules of the HUD level.
    void linkHudToRules(IScriptComponent* hud, ILevel* hudLevel);

    // A HUD script component of the name behind the frame timer and the rules, told about the
    // level it draws over and started; NULL when none can be made.
    IScriptComponent* createHudScript(const char* scriptName, ILevel* hudLevel);
    void destroyHudScript(IScriptComponent*& hud);
    // A tutorial script component of the name behind the rules, told the rules, the cursor, the
    // view and the HUD level, and the rules told about it; the player has one life in it.
    IScriptComponent* createTutorialScript(const char* scriptName, ILevel* hudLevel);
    void destroyTutorialScript(IScriptComponent*& tutorial);

    // The player object: the templates of the files load, then an instance of the first named
    // "playerObject"; its script component becomes playerControlScriptComponent (asserted).
    IObject* createPlayerObject(std::initializer_list<const char*> files);
    // The object's transform at the point, turned by the rows.
    static void placePlayerObject(IObject* object, const glm::vec4& at, const glm::vec4* rows);
    // The player's start on the level's camera frame "player", rounded to whole pixels, when it
    // lies on an edge of the game area; otherwise (reported when the frame lies inside the field)
    // (defaultX, minY) unturned. At the height z.
    static void playerStartOnEdge(ILevel* level, const uint16_t area[4], float defaultX, float z, glm::vec4& at,
                                  glm::vec4* rows);
    // The start the player returns to: the object there and its block's initPosition and
    // initRotation.
    template <class T> static void startPlayerAt(IObject* object, T* player, const glm::vec4& at, const glm::vec4* rows)
    {
        placePlayerObject(object, at, rows);
        player->initPosition[0] = at.x;
        player->initPosition[1] = at.y;
        player->initPosition[2] = at.z;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                player->initRotation[r * 3 + c] = rows[r][c];
    }

    castlePlayer::cPlayerScript* playerScript() const;

    ILevel* level = nullptr;
    cBrastelCamera* camera = nullptr;
    IRenderTarget* mainRenderTarget = nullptr;
    ICursor* cursor = nullptr;
    IScriptComponent* levelScriptComponent = nullptr;
    IScriptComponent* playerControlScriptComponent = nullptr;

private:
    const char* playerScriptName;
};
