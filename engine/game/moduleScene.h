#pragma once

#include <glm/glm.hpp>

class IObject;
class cLight;
class IRenderTarget;
class ISpacePartitionManager;
class cLevel;

// The sample scenes of the small modules come from kvl levels. Their init needs the scene's
// objects at once, so the level is read whole before init goes on, instead of over the next
// frames through the level loader's queue.

// The level of the file, its objects drawn into the targets (a NULL-terminated list) and, when
// a scene manager is given, culled by it; NULL (reported) when the file does not load.
cLevel* loadModuleLevel(const char* fileName, IRenderTarget** renderTargets, ISpacePartitionManager* sceneManager);
// Empties and deletes a level of loadModuleLevel.
void unloadModuleLevel(cLevel* level);
// The object of that name in the level; "<name> != NULL" is reported when there is none.
IObject* findModuleObject(cLevel* level, const char* name);
// A directional light (class LIGHT) turned by the Euler angles (radians) and placed at the
// position; NULL when the class registry cannot make one.
cLight* makeModuleLight(const glm::vec3& angles, const glm::vec3& position);
