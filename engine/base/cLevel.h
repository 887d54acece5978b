#pragma once

#include "engine/base/ILevel.h"
#include "engine/kernel/IXmlProcessor.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class ICamera;
class cLevelLoader;
class cLevelLoaderDependencyGraph;
class cLevelLoaderRenderTarget;
class cLevelLoaderSpacePartitionManager;
struct tKvoObjectData;

// The level: reads a kvl document element by element, at most ten a frame, in the sections
// properties, cameras, lights and instances, and builds its objects through recording proxies
// of the dependency graph, the scene and the render targets, which it commits once the last
// element has been read. Afterwards it makes and deletes instances, groups them, looks them up
// and writes itself back as a kvl file.
//
// <level version="0.1">
//   <properties> <property key="script" value="levelScript" /> </properties>
//   <cameras> <camera type="fixed" name="" fov="60"> <frame> <position x="" y="" z="" />
//             <rotation x="" y="" z="" /> </frame> </camera> </cameras>
//   <lights> <light type="Point"> <frame> ... </frame> </light> </lights>
//   <instances>
//     <instance name="" group="" dynamic="true">
//       <objectref set="/set" filename="house.kvo" /> | <graphref set="/set" filename="path" />
//       <frame time="0"> <position x="" y="" z="" /> <rotation _11="" ... _33="" /> </frame>
//     </instance>
//   </instances>
// </level>
class cLevel : public ILevel {
public:
    static constexpr uint32_t NUM_VERSIONS = 2;
    static constexpr uint32_t ELEMENTS_PER_STEP = 10;
    static constexpr uint32_t UNIQUE_NAME_LENGTH = 128;

    enum tLoadingState : int32_t { STATE_NOT_LOADING = 0, STATE_LOADING = 1, STATE_LOADED = 2 };
    enum tSection : int32_t {
        SECTION_PROPERTIES = 0,
        SECTION_CAMERAS = 1,
        SECTION_LIGHTS = 2,
        SECTION_INSTANCES = 3,
        SECTION_FINISHED = 4,
        NUM_SECTIONS = 4,
    };

    using tLoadedCallback = void (*)(ILevel* level, void* userWord);

    cLevel();
    // A number no other level of this process had: a level made where a freed one lay is told
    // apart from it.
    uint64_t getSerial() const { return serial; }
    // Empties the level, then drops the document, the proxies and the directory texts; a
    // level still waiting in the level loader's queue is taken out of it.
    ~cLevel() override;

    bool resolve() override;

    void finishLoading() override;
    int32_t getObject(const char* fileName) override;
    void loadLodLevel(const char* set, const char* name, int32_t templateKey, float distance) override;
    bool saveToKvl(const char* path, const char* const* exclusions) override;
    IObject* duplicateInstanceAutoId(const char* fileName, const char* name) override;
    IObject* duplicateInstanceWithId(const char* fileName, const char* name, uint32_t instanceId) override;
    IObject* createInstanceAutoId(int32_t templateKey, const char* name, uint8_t dynamic, IObject* parent) override;
    IObject* createInstanceWithId(int32_t templateKey, const char* name, uint32_t instanceId, uint8_t dynamic,
                                  IObject* parent) override;
    void deleteInstance(IObject* object) override;
    uint8_t getNSurface(int32_t templateKey) override;
    IGeometry* getGeometry(int32_t templateKey, uint32_t surface) override;
    void hideObject(IObject* object) override;
    void showObject(IObject* object) override;
    void setKvoDirectory(const char* directory) override;
    void setKvbDirectory(const char* directory) override;
    void resetObjects() override;
    void clear() override;
    void unloadFlaggedObjects() override;
    uint32_t getNScriptComponents(const char* scriptName) override;
    IScriptComponent* getScriptComponent(const char* scriptName, uint32_t index) override;
    IScriptComponent* getLevelScript() override { return levelScriptComponent; }
    void setRenderTargets(IRenderTarget** renderTargets) override;
    void setActiveGroups(const char* const* groupNames) override;
    uint8_t getNumActiveGroups() override;
    uint8_t getGroupIndex(const char* name) override;
    uint32_t getNObjectsInGroup(uint8_t groupIdx) override;
    IObject* getObjectFromGroup(uint8_t groupIdx, uint32_t index) override;
    bool getCameraFrame(const char* name, float* position, float* rotation, uint8_t* group) override;
    bool getCameraFrameWithoutGroup(const char* name, float* position, float* rotation) override;
    void setCameraContainer(ICameraContainer* container) override { cameraContainer = container; }
    uint32_t getNumGraphs() override { return static_cast<uint32_t>(graphs.size()); }
    const char* getGraphName(uint32_t index) override;
    cGraph* getGraph(const char* namePrefix) override;
    void removeGraph(const char* name) override;
    cGraph* createGraph(const char* name) override;
    void setLightDirection(float x, float y, float z) override;
    void setProgressPointer(float* progress) override;
    void setSpacePartitionManager(ISpacePartitionManager* manager) override;
    IObject* getObjectByInstanceId(int32_t instanceId) override;
    IObject* getObjectByName(const char* name) override;
    uint32_t getRenderTargetMask() override;
    void unloadObject(int32_t templateKey) override;
    bool getPlacedFrame(IObject* object, float* matrix) override;
    void setPlacedFrame(IObject* object, const float* matrix) override;
    void setLevelProperty(const char* key, const char* value) override;
    // Takes the property out of the level's list (no longer saved); the level script is not told.
    void removeLevelProperty(const char* key);
    int32_t getInstanceGroup(IObject* object) override;
    void setInstanceGroup(IObject* object, int32_t groupIndex) override;

    // Takes the document (and deletes it when it is not a level) and starts the load at the
    // first section present.
    void load(IXmlProcessor* document);
    void setLoadedCallback(tLoadedCallback callback, void* userWord);
    // The loader whose queue holds the level; told when the level goes away.
    void setLevelLoader(cLevelLoader* loader) { levelLoader = loader; }
    // The level file the level was read from, or last saved to: the graph files it names are
    // its own. Saved under another name, the level writes its graphs to copies of its own.
    void setFileName(const char* name) { fileName = name ? name : ""; }
    const std::string& getFileName() const { return fileName; }

    int32_t getLoadingState() const { return loadingState; }
    int32_t getCurrentSection() const { return currentSection; }
    uint32_t getLevelVersion() const { return levelVersion; }
    uint8_t getNumPointLights() const { return nPointLights; }
    uint8_t getNumDistantLights() const { return nDistantLights; }
    uint32_t getNumInstances() const { return static_cast<uint32_t>(instances.size()); }
    IObject* getInstance(uint32_t index) const;
    // The instance's place in the level's list (the order a save writes them in); -1 for an object
    // that is no instance of the level.
    int32_t getInstanceIndex(IObject* object) const;
    // Moves the instance to that place in the list (the last for one beyond it).
    void moveInstance(IObject* object, uint32_t index);
    uint32_t getNumLocators() const { return static_cast<uint32_t>(locators.size()); }
    // The graph of the level's named list by index (getGraphName's), or NULL.
    cGraph* getGraphAt(uint32_t index) const { return index < graphs.size() ? graphs[index].graph : nullptr; }
    IObject* getLocator(uint32_t index) const;
    uint32_t getNumCameras() const { return static_cast<uint32_t>(cameras.size()); }
    ICamera* getCamera(uint32_t index) const { return index < cameras.size() ? cameras[index] : nullptr; }
    uint32_t getNumProperties() const { return static_cast<uint32_t>(properties.size()); }
    const char* getPropertyKey(uint32_t index) const;
    const char* getPropertyValue(uint32_t index) const;
    uint32_t getNumTemplates() const { return static_cast<uint32_t>(templates.size()); }
    cLevelLoaderDependencyGraph* getDependencyGraphProxy() const { return dependencyGraphProxy; }
    cLevelLoaderSpacePartitionManager* getSpacePartitionProxy() const { return spacePartitionProxy; }
    uint32_t getNextInstanceId() const { return nextInstanceId; }

    // The highest N among instances named "<base>.N", plus one, as "<base>.%03d" (0 without
    // such names) into a buffer of UNIQUE_NAME_LENGTH bytes. False (reported) for a base of
    // 124 characters or more.
    bool getNextUniqueInstanceName(const char* base, char* uniqueName);
    // The name the level gives the template of an object file named without a set
    // ("/game/tower.kvo" and "game/tower.kvo" give "/game/tower"): what the object's name holds
    // in parentheses.
    static std::string templateNameOfFile(const char* fileName);
    // Whether the object of the file is among the level's templates, without loading it (what
    // the game loaded for the level, or its instances brought).
    bool hasObject(const char* fileName) const;

private:
    static uint64_t nextSerial;
    const uint64_t serial = ++nextSerial;
    struct tProperty {
        std::string key;
        std::string value;
    };
    struct tScriptEntry {
        std::string name;
        std::vector<IScriptComponent*> components;
    };
    struct tInstance {
        IObject* object;
        int32_t groupIndex;
        int32_t templateKey;
        // The frame as placed (getPlacedFrame); an instance without one is the game's own.
        bool placed = false;
        float frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    // Written by the locator object's transform (aligned stores): kept at a fixed address.
    struct alignas(16) tLocator {
        IObject* object;
        int32_t groupIndex;
        std::string name;
        alignas(16) float position[4];
        alignas(16) float rotation[12];
    };
    struct tGroup {
        int32_t index;
        std::string name;
        std::vector<tInstance*> instances;
        std::vector<tLocator*> locators;
    };
    struct tTemplate {
        int32_t key;
        tKvoObjectData* data;
        uint8_t unload;
    };
    struct tGraphEntry {
        cGraph* graph;
        std::string name;
        int32_t groupIndex;
        // The graph file the level names ("graphref"): saved there again. Empty for a graph
        // made since, which is saved under the level's folder by its name.
        std::string set;
        std::string fileName;
    };

    void step();
    void updateProgress();
    // The element steps; each reads element index of its section and moves on.
    void stepPropertiesLoading();
    void stepCamerasLoading();
    void stepLightsLoading();
    void stepInstancesLoading();
    void advanceSection();
    void finishSections();
    void commitProxies();

    void readInstanceObject(IXmlProcessor::IXmlNode* element, const char* name, tGroup* group);
    void readLocator(IXmlProcessor::IXmlNode* element, const char* name, tGroup* group);
    // Position (w 0) and rotation rows of a "frame"; false for a frame whose time is not 0.
    bool readFrame(IXmlProcessor::IXmlNode* frame, glm::vec4& position, glm::vec4* rows);
    // Applies a frame of time 0 to the object and answers it as a world matrix (rows 0 to 2 the
    // rotation, row 3 the position); false for another time.
    bool readInstanceFrame(IXmlProcessor::IXmlNode* frame, IObject* object, float* matrix);
    void applyInstanceFrame(IObject* object, const glm::vec4& position, const glm::vec4* rows);

    tTemplate* loadObject(const char* fileName, const char* set);
    tKvoObjectData* loadKvo(const char* kvoPath, const char* kvbPath, const char* templateName);
    IObject* createInstance(uint32_t instanceId, int32_t templateKey, const char* name, tGroup* group,
                            uint8_t dynamic, int32_t collisionKey, IObject* parent);
    void createObjectScript(IObject* object, const char* scriptName);
    tScriptEntry* getScriptByName(const char* scriptName);
    tTemplate* findTemplate(int32_t templateKey);
    // Script and render components out of the scripts and the render targets (deleteInstance
    // steps 2 and 3).
    void detachInstance(IObject* object);
    void detachRenderComponents(IObject* object);
    // Adds the object's render component to every render target proxy, visible, or takes it
    // out of them; outside loading the proxies commit at once.
    void setObjectShown(IObject* object, bool shown);
    void unloadTemplateData(tTemplate& entry);
    void dropInstanceNode(tInstance* node);
    tInstance* findInstanceNode(IObject* object);
    void sendProperty(const tProperty& property);
    bool isLoading() const { return loadingState == STATE_LOADING; }

    std::vector<tProperty> properties;
    IXmlProcessor* document = nullptr;
    IXmlProcessor::IXmlNode* root = nullptr;
    IXmlProcessor::IXmlNode* sections[NUM_SECTIONS] = {};
    uint32_t sectionIndex[NUM_SECTIONS] = {};
    uint32_t sectionCount[NUM_SECTIONS] = {};
    int32_t loadingState = STATE_NOT_LOADING;
    int32_t currentSection = SECTION_PROPERTIES;
    uint32_t nextInstanceId = 0;
    std::vector<tScriptEntry> scripts;
    cLevelLoaderSpacePartitionManager* spacePartitionProxy = nullptr;
    cLevelLoaderDependencyGraph* dependencyGraphProxy;
    ISpacePartitionManager* spacePartitionManager = nullptr;
    tLoadedCallback loadedCallback = nullptr;
    void* loadedUserWord = nullptr;
    char* kvoDirectory;
    char* kvbDirectory;
    std::vector<cLevelLoaderRenderTarget*> renderTargetProxies;
    IScriptComponent* levelScriptComponent = nullptr;
    // While resetObjects runs: the components it has still to reset, which a script it kills
    // or inits may delete.
    std::unordered_set<const IScriptComponent*>* resetPending = nullptr;
    std::vector<std::unique_ptr<tGroup>> groups;
    glm::vec4 lightDirection{0.0f, -1.0f, 0.0f, 0.0f};
    // A deque: clearing a level takes its instances from the front, in the order they came.
    std::deque<std::unique_ptr<tInstance>> instances;
    std::vector<std::unique_ptr<tLocator>> locators;
    std::vector<tTemplate> templates;
    ICameraContainer* cameraContainer = nullptr;
    uint8_t nPointLights = 0;
    uint8_t nDistantLights = 0;
    uint32_t levelVersion = NUM_VERSIONS;
    float* progress = nullptr;
    std::vector<tGraphEntry> graphs;
    std::vector<ICamera*> cameras;
    cLevelLoader* levelLoader = nullptr;
    std::string fileName;
};

// Factory of LEVEL.
IBase* newLevel();
