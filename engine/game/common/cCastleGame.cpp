/*
 * Carries a castle game through starting and ending a level by handing a few shared pointers from
 * step to step. The perspective and view come first, since full screen and the cursor use them,
 * and the camera has to exist before the rules are linked to it. Linking the rules fills
 * levelScriptComponent and creating the player fills playerControlScriptComponent; later steps
 * read both to connect the script environments. At the end, links are undone while those pointers
 * are still set.
 */
#include "engine/game/common/cCastleGame.h"

#include "engine/base/ICursor.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/cBrastelCaptureArea.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castlePlayer.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleSetUp.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"
#include "engine/window/cPersp.h"

#include <cstring>

namespace {

} // namespace

IBase* cCastleGame::getCursor()
{
    return cursor;
}

IBase* cCastleGame::getLevel()
{
    return level;
}

IBase* cCastleGame::getRenderTarget()
{
    return mainRenderTarget;
}

void cCastleGame::takeView(IPerspective* newPerspective, IWindowComponent* newView)
{
    if (gLog)
        gLog->setFieldMask(ILog::FIELD_TEXT);
    perspective = newPerspective;
    view = newView;
}

void cCastleGame::installCaptureArea()
{
    if (gKernel)
        gKernel->factory(ClassID::CAPTURE_AREA) = createCaptureArea;
}

void cCastleGame::removeCaptureArea()
{
    // The entry is cleared only while it still holds createCaptureArea, so a factory installed by
    // other code since then stays.
    if (gKernel && gKernel->factory(ClassID::CAPTURE_AREA) == createCaptureArea)
        gKernel->factory(ClassID::CAPTURE_AREA) = nullptr;
}

void cCastleGame::applyFullScreen(bool on, uint16_t width, uint16_t height)
{
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    if (!global)
        return;
    global->setFullScreen(on);
    // The state is read back after the request: when the window is not in full screen now, the
    // view keeps its size and goFullScreen is not reached.
    if (!global->isFullScreen())
        return;
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective); windowPerspective && view)
        windowPerspective->setViewSize(view, width, height);
    goFullScreen();
}

void cCastleGame::initCursor(const char* materialName)
{
    cursor = createCastleCursor(materialName, perspective);
}

void cCastleGame::killCursor()
{
    destroyCastleCursor(cursor, perspective);
}

void cCastleGame::initCamera(uint16_t width, uint16_t height)
{
    camera = createCastleCamera(width, height, mainRenderTarget);
}

void cCastleGame::killCamera()
{
    destroyCastleCamera(camera, mainRenderTarget);
}

// Looks the script up anew on each call instead of keeping a pointer. A missing script system, an
// unknown name or a script of another class answers null, so callers have to test the result.
castlePlayer::cPlayerScript* cCastleGame::playerScript() const
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    IScriptResource* resource = system ? system->findScriptResource(playerScriptName) : nullptr;
    return dynamic_cast<castlePlayer::cPlayerScript*>(resource ? resource->getScript() : nullptr);
}

// Reads the component from the current level, so level and camera must be set by now; without a
// camera the link is skipped silently, and only a missing component is asserted.
void cCastleGame::linkLevelRules()
{
    levelScriptComponent = level ? level->getLevelScript() : nullptr;
    KV_ASSERT_AS(GAME, levelScriptComponent != nullptr, "levelScriptComponent != NULL");
    cDependencyGraph* graph = dependencyGraph();
    if (graph && levelScriptComponent && camera)
        graph->queueLink(levelScriptComponent, camera, 1, 0);
}

// Has to run before forgetLevelScripts, because the link is removed by naming both its ends and
// that method clears one of them.
void cCastleGame::unlinkLevelRules()
{
    cDependencyGraph* graph = dependencyGraph();
    if (levelScriptComponent && graph && camera)
        graph->removeLink(levelScriptComponent, camera);
}

void cCastleGame::addPlayerDependent()
{
    castlePlayer::cPlayerScript* script = playerScript();
    if (script && levelScriptComponent)
        script->addUserDefinedDependent(levelScriptComponent);
}

void cCastleGame::forgetLevelScripts()
{
    // The entry in the player script goes first, since the pointer that names it is cleared right
    // after.
    if (levelScriptComponent)
        if (castlePlayer::cPlayerScript* script = playerScript())
            script->removeUserDefinedDependent(levelScriptComponent);
    levelScriptComponent = nullptr;
    playerControlScriptComponent = nullptr;
}

void cCastleGame::setGameArea(uint16_t minX, uint16_t minY, uint16_t maxX, uint16_t maxY)
{
    IScriptEnvironment* rules = environmentOf(levelScriptComponent);
    const uint16_t gameAreaMin[2] = {minX, minY};
    const uint16_t gameAreaMax[2] = {maxX, maxY};
    if (auto* at = parameterOf<uint16_t[2]>(rules, "gameAreaMin"))
        std::memcpy(at, gameAreaMin, sizeof(gameAreaMin));
    if (auto* at = parameterOf<uint16_t[2]>(rules, "gameAreaMax"))
        std::memcpy(at, gameAreaMax, sizeof(gameAreaMax));
}

void cCastleGame::linkPlayerToRules()
{
    setParameter<IScriptEnvironment*>(environmentOf(levelScriptComponent), "playerControlScriptEnvironment",
                                      environmentOf(playerControlScriptComponent));
}

void cCastleGame::linkHudToRules(IScriptComponent* hud, ILevel* hudLevel)
{
    IScriptEnvironment* rules = environmentOf(levelScriptComponent);
    setParameter<IScriptEnvironment*>(rules, "hudScriptEnvironment", environmentOf(hud));
    setParameter<ILevel*>(rules, "hudLevel", hudLevel);
    setParameter<IScriptEnvironment*>(environmentOf(playerControlScriptComponent), "hudScriptEnvironment",
                                      environmentOf(hud));
}

IScriptComponent* cCastleGame::createHudScript(const char* scriptName, ILevel* hudLevel)
{
    IScriptComponent* hud = createScriptComponent(scriptName);
    if (!hud)
        return nullptr;
    // The component is linked before it is started, and the start receives the pointers as they
    // are at this moment, so cursor, rules and player have to be set up earlier.
    linkScriptComponent(hud, {rootTimer(), levelScriptComponent});
    startHudScript(hud, {environmentOf(levelScriptComponent), mainRenderTarget, cursor, view, level, hudLevel,
                         environmentOf(playerControlScriptComponent)});
    return hud;
}

void cCastleGame::destroyHudScript(IScriptComponent*& hud)
{
    unlinkScriptComponent(hud, {rootTimer(), levelScriptComponent});
}

IScriptComponent* cCastleGame::createTutorialScript(const char* scriptName, ILevel* hudLevel)
{
    IScriptComponent* tutorialScript = createScriptComponent(scriptName);
    if (!tutorialScript)
        return nullptr;
    linkScriptComponent(tutorialScript, {levelScriptComponent});
    IScriptEnvironment* tutorial = tutorialScript->getEnvironment();
    IScriptEnvironment* rules = environmentOf(levelScriptComponent);
    setParameter<IScriptEnvironment*>(tutorial, "gameScriptEnvironment", rules);
    setParameter<ICursor*>(tutorial, "cursor", cursor);
    setParameter<IWindowComponent*>(tutorial, "view", view);
    setParameter<ILevel*>(tutorial, "level", hudLevel);
    setParameter<IScriptEnvironment*>(rules, "tutorialScriptEnvironment", tutorial);
    // This goes into the player's block, not the tutorial's, so the player object has to exist
    // before the tutorial is created.
    setParameter<uint32_t>(environmentOf(playerControlScriptComponent), "life", 1);
    return tutorialScript;
}

void cCastleGame::destroyTutorialScript(IScriptComponent*& tutorial)
{
    unlinkScriptComponent(tutorial, {levelScriptComponent});
}

IObject* cCastleGame::createPlayerObject(std::initializer_list<const char*> files)
{
    // An empty list stops here, before files.begin() is dereferenced below.
    if (!level || files.size() == 0)
        return nullptr;
    for (const char* file : files)
        level->getObject(file);
    IObject* object = level->duplicateInstanceAutoId(*files.begin(), "playerObject");
    // A failed instance, or a slot without a script component, gives null; that is asserted, but
    // the object is still returned.
    playerControlScriptComponent =
        object ? dynamic_cast<IScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT)) : nullptr;
    KV_ASSERT_AS(GAME, playerControlScriptComponent != nullptr, "playerControlScriptComponent != NULL");
    return object;
}

void cCastleGame::placePlayerObject(IObject* object, const glm::vec4& at, const glm::vec4* rows)
{
    if (cTransform* transform = object ? object->getTransform() : nullptr) {
        transform->setPosition(glm::vec4(at.x, at.y, at.z, 0.0f));
        transform->setRotationMatrix(rows);
    }
}

// With area {100, 80, 900, 700} a frame at (100.3, 250.4) rounds to (100, 250); x equals area[0],
// so the player starts there with the frame's rotation. A frame at (400, 300) matches no border,
// so a warning is logged and the start becomes (defaultX, 80). The rows argument needs room for
// three vectors.
void cCastleGame::playerStartOnEdge(ILevel* level, const uint16_t area[4], float defaultX, float z, glm::vec4& at,
                                    glm::vec4* rows)
{
    float frame[4] = {0, 0, 0, 0};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    if (level)
        level->getCameraFrame("player", frame, rotation, nullptr);
    const float x = roundFloat(frame[0]), y = roundFloat(frame[1]);
    const bool onEdge = x == area[0] || x == area[2] || y == area[1] || y == area[3];
    if (onEdge) {
        at = glm::vec4(x, y, z, 0.0f);
        // The rotation is three rows of four floats: row 1 takes elements 4, 5 and 6, and the
        // fourth of each row is dropped.
        for (int r = 0; r < 3; ++r)
            rows[r] = glm::vec4(rotation[4 * r], rotation[4 * r + 1], rotation[4 * r + 2], 0.0f);
        return;
    }
    // A zero coordinate falls back without the warning, which covers the zeros that frame keeps
    // when there is no level.
    if (x != 0.0f && y != 0.0f)
        LOG_WRN(GAME, "Invalid player position: (%0.1f, %0.1f). Player must be on the level edge.", x, y);
    at = glm::vec4(defaultX, area[1], z, 0.0f);
    rows[0] = glm::vec4(1, 0, 0, 0);
    rows[1] = glm::vec4(0, 1, 0, 0);
    rows[2] = glm::vec4(0, 0, 1, 0);
    LOG_DBG(GAME, 0, "Player position set to: (%0.1f, %0.1f)", at.x, at.y);
}
