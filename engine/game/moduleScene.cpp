/*
 * Shared helpers that load, search and unload a level and make a placed light. A level from
 * loadModuleLevel goes back through unloadModuleLevel. A failed load gives null, which
 * findModuleObject and unloadModuleLevel both accept, so a caller can carry on without a check of
 * its own.
 */
#include "engine/game/moduleScene.h"

#include "engine/base/IObject.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLight.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <string>

cLevel* loadModuleLevel(const char* fileName, IRenderTarget** renderTargets, ISpacePartitionManager* sceneManager)
{
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    cLevel* level = loader ? loader->loadLevelNow(fileName, nullptr, nullptr) : nullptr;
    if (!level) {
        LOG_ERR(GAME, "Level <%s> could not be loaded!", fileName);
        return nullptr;
    }
    // The targets and the scene manager are handed over before finishLoading, so the level has
    // them when it completes its objects.
    level->setRenderTargets(renderTargets);
    if (sceneManager)
        level->setSpacePartitionManager(sceneManager);
    level->finishLoading();
    return level;
}

void unloadModuleLevel(cLevel* level)
{
    if (!level)
        return;
    level->clear();
    releaseObject(level);
}

IObject* findModuleObject(cLevel* level, const char* name)
{
    IObject* object = level ? level->getObjectByName(name) : nullptr;
    // A null level is reported the same way as an unknown name: looking for "rock" logs "rock !=
    // NULL".
    if (!object)
        LOG_ASSERT_TEXT(GAME, (std::string(name) + " != NULL").c_str());
    return object;
}

// The caller releases the light. One that has no object is returned unturned and unplaced.
cLight* makeModuleLight(const glm::vec3& angles, const glm::vec3& position)
{
    auto* light = kernelNew<cLight>(ClassID::LIGHT);
    if (IObject* object = light ? light->getObject() : nullptr) {
        glm::vec4 rows[3];
        cTransform::rotationRows(glm::vec4(angles, 0.0f), rows);
        object->getTransform()->setRotationMatrix(rows);
        // The fourth component is 1 because this is a point; the angles above carry 0 there.
        object->getTransform()->setPosition(glm::vec4(position, 1.0f));
    }
    return light;
}
