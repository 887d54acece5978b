#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class ICameraContainer;
class IGeometry;
class IObject;
class IRenderTarget;
class IScriptComponent;
class ISpacePartitionManager;
class cGraph;

// A level: the scene objects, cameras, locators, graphs and level script that one kvl file
// describes, built step by step as a dependency node (cLevel). Template keys are the instance
// pool's keys of the level's object templates.
class ILevel : public IDependencyNode {
public:
    ILevel() { classId = ClassID::LEVEL; }

    // Reads every remaining element at once.
    virtual void finishLoading() = 0;
    // Loads the object file as a template (once) and answers its key.
    virtual int32_t getObject(const char* fileName) = 0;
    // Loads "<set>/<name>" as a further level of the template's surfaces at the distance (the
    // LOD configuration's meshes).
    virtual void loadLodLevel(const char* set, const char* name, int32_t templateKey, float distance) = 0;
    // Writes the level's properties, graphs, instances and locators as a kvl file; instances whose
    // template starts with one of the texts of the NULL-terminated list are left out, and so
    // are those the game made at run time (no placed frame). Each instance is written at its
    // placed frame. True when the level file and every graph file were written; when one of
    // them cannot be, none is written (the files stay as they were) and the error is logged.
    virtual bool saveToKvl(const char* path, const char* const* exclusions) = 0;
    // A new instance of a loaded object file; without a name, the next free "<file>.%03d".
    virtual IObject* duplicateInstanceAutoId(const char* fileName, const char* name) = 0;
    virtual IObject* duplicateInstanceWithId(const char* fileName, const char* name, uint32_t instanceId) = 0;
    // A new instance of the template; without a name, the next free "<file>.%03d". With a
    // parent it becomes a child of the parent's object tree instead of a level instance.
    virtual IObject* createInstanceAutoId(int32_t templateKey, const char* name, uint8_t dynamic, IObject* parent) = 0;
    virtual IObject* createInstanceWithId(int32_t templateKey, const char* name, uint32_t instanceId, uint8_t dynamic,
                                          IObject* parent) = 0;
    virtual void deleteInstance(IObject* object) = 0;
    // 0 for an unknown key.
    virtual uint8_t getNSurface(int32_t templateKey) = 0;
    // The geometry of one surface of the template, or NULL.
    virtual IGeometry* getGeometry(int32_t templateKey, uint32_t surface) = 0;
    virtual void hideObject(IObject* object) = 0;
    virtual void showObject(IObject* object) = 0;
    virtual void setKvoDirectory(const char* directory) = 0;
    virtual void setKvbDirectory(const char* directory) = 0;
    // Objects back to their start pose, every script stopped and started again.
    virtual void resetObjects() = 0;
    // Empties the level.
    virtual void clear() = 0;
    // Unloads the templates that lost their last instance.
    virtual void unloadFlaggedObjects() = 0;
    virtual uint32_t getNScriptComponents(const char* scriptName) = 0;
    virtual IScriptComponent* getScriptComponent(const char* scriptName, uint32_t index) = 0;
    virtual IScriptComponent* getLevelScript() = 0;
    // The level draws into these (a NULL-terminated list).
    virtual void setRenderTargets(IRenderTarget** renderTargets) = 0;
    // Only instances of these groups (or of none) are read; NULL: no groups.
    virtual void setActiveGroups(const char* const* groupNames) = 0;
    virtual uint8_t getNumActiveGroups() = 0;
    // 255 when the name is not an active group.
    virtual uint8_t getGroupIndex(const char* name) = 0;
    virtual uint32_t getNObjectsInGroup(uint8_t groupIdx) = 0;
    virtual IObject* getObjectFromGroup(uint8_t groupIdx, uint32_t index) = 0;
    // The frame of the first locator whose name begins with the text: position (4 floats) and
    // rotation (3 rows of 4 floats); identity and false when there is none.
    virtual bool getCameraFrame(const char* name, float* position, float* rotation, uint8_t* group) = 0;
    virtual bool getCameraFrameWithoutGroup(const char* name, float* position, float* rotation) = 0;
    virtual void setCameraContainer(ICameraContainer* container) = 0;
    virtual uint32_t getNumGraphs() = 0;
    virtual const char* getGraphName(uint32_t index) = 0;
    // The first graph whose name begins with the text.
    virtual cGraph* getGraph(const char* namePrefix) = 0;
    virtual void removeGraph(const char* name) = 0;
    virtual cGraph* createGraph(const char* name) = 0;
    virtual void setLightDirection(float x, float y, float z) = 0;
    // The load progress (0 to 1) is written there.
    virtual void setProgressPointer(float* progress) = 0;
    virtual void setSpacePartitionManager(ISpacePartitionManager* manager) = 0;
    virtual IObject* getObjectByInstanceId(int32_t instanceId) = 0;
    // Exact name first, then "<text>(", then any name that begins with the text.
    virtual IObject* getObjectByName(const char* name) = 0;
    // Bit n set when the level draws into a render target of type n (modulo 32).
    virtual uint32_t getRenderTargetMask() = 0;

    // Removes the template from the level and the instance pool and deletes its geometries.
    virtual void unloadObject(int32_t templateKey) = 0;

    // The frame a level instance was placed at, as a world matrix of 16 floats (rows 0 to 2 the
    // rotation, row 3 the position): read from the level file, or set since by the editor.
    // Scripts that move their object at run time do not change it, so a level saved after a
    // play test keeps what was authored. False for an object that is no level instance or that
    // the game made at run time.
    virtual bool getPlacedFrame(IObject* object, float* matrix)
    {
        (void)object;
        (void)matrix;
        return false;
    }
    virtual void setPlacedFrame(IObject* object, const float* matrix)
    {
        (void)object;
        (void)matrix;
    }
    // Sets a level property (kept in the level's list, written by saveToKvl) and tells the level
    // script, as loading does.
    virtual void setLevelProperty(const char* key, const char* value)
    {
        (void)key;
        (void)value;
    }
    // The index of the active group the instance belongs to, or -1.
    virtual int32_t getInstanceGroup(IObject* object)
    {
        (void)object;
        return -1;
    }
    // Moves the instance into the active group of that index (-1: into none).
    virtual void setInstanceGroup(IObject* object, int32_t groupIndex)
    {
        (void)object;
        (void)groupIndex;
    }
};
