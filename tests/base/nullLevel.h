/*
 * Implements the level interface with inline answers and no state, so a test can hand over a level
 * and override only the calls it watches. Queries report absence in the form their return type
 * allows: null for pointers, zero for counts, and -1 or 255 where zero could pass for an ordinary
 * value. Since nothing is stored, a call leaves no trace that a later call could see, and the
 * order of calls does not matter.
 */
#pragma once

#include "engine/base/ILevel.h"

// A level whose every operation does nothing and answers 0 or NULL: test doubles derive from it
// and override what they need.
class cNullLevel : public ILevel {
public:
    // Success is the neutral answer here: false would read as a failed resolve.
    bool resolve() override { return true; }
    void finishLoading() override {}
    int32_t getObject(const char*) override { return -1; }
    void loadLodLevel(const char*, const char*, int32_t, float) override {}
    // False matches what happened, since no file is written.
    bool saveToKvl(const char*, const char* const*) override { return false; }
    IObject* duplicateInstanceAutoId(const char*, const char*) override { return nullptr; }
    IObject* duplicateInstanceWithId(const char*, const char*, uint32_t) override { return nullptr; }
    // Creation yields null as well, so a test whose code uses the new object must override this.
    IObject* createInstanceAutoId(int32_t, const char*, uint8_t, IObject*) override { return nullptr; }
    IObject* createInstanceWithId(int32_t, const char*, uint32_t, uint8_t, IObject*) override { return nullptr; }
    void deleteInstance(IObject*) override {}
    uint8_t getNSurface(int32_t) override { return 0; }
    IGeometry* getGeometry(int32_t, uint32_t) override { return nullptr; }
    void hideObject(IObject*) override {}
    void showObject(IObject*) override {}
    void setKvoDirectory(const char*) override {}
    void setKvbDirectory(const char*) override {}
    void resetObjects() override {}
    void clear() override {}
    void unloadFlaggedObjects() override {}
    uint32_t getNScriptComponents(const char*) override { return 0; }
    IScriptComponent* getScriptComponent(const char*, uint32_t) override { return nullptr; }
    IScriptComponent* getLevelScript() override { return nullptr; }
    void setRenderTargets(IRenderTarget**) override {}
    void setActiveGroups(const char* const*) override {}
    uint8_t getNumActiveGroups() override { return 0; }
    // 255 is the largest uint8_t; 0 would look like an ordinary group index.
    uint8_t getGroupIndex(const char*) override { return 255; }
    uint32_t getNObjectsInGroup(uint8_t) override { return 0; }
    IObject* getObjectFromGroup(uint8_t, uint32_t) override { return nullptr; }
    // The output arguments are left unwritten, so a caller may read them only after a true result.
    bool getCameraFrame(const char*, float*, float*, uint8_t*) override { return false; }
    bool getCameraFrameWithoutGroup(const char*, float*, float*) override { return false; }
    void setCameraContainer(ICameraContainer*) override {}
    uint32_t getNumGraphs() override { return 0; }
    const char* getGraphName(uint32_t) override { return nullptr; }
    cGraph* getGraph(const char*) override { return nullptr; }
    void removeGraph(const char*) override {}
    cGraph* createGraph(const char*) override { return nullptr; }
    void setLightDirection(float, float, float) override {}
    void setProgressPointer(float*) override {}
    void setSpacePartitionManager(ISpacePartitionManager*) override {}
    IObject* getObjectByInstanceId(int32_t) override { return nullptr; }
    IObject* getObjectByName(const char*) override { return nullptr; }
    uint32_t getRenderTargetMask() override { return 0; }
    void unloadObject(int32_t) override {}
};
