#pragma once

#include "engine/base/IAction.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IObject;
class cGraph;
class IGraphNode;

// An undoable change of the level editor (made by the class registry's ACTION factory). The
// set-up operation sets the type, performs the change and records what undo and redo need.
// Objects are recorded by instance id and looked up again at undo and redo, so an action
// holds no pointer to an object between calls.
//
// Graph nodes are shown by box instances of "/editor/box" named "graphNode.<graph>.%04u"; a
// node's user data is a heap cell holding its box.
class alignas(16) cAction : public IAction {
public:
    enum tType : int32_t {
        SELECT = 0, MOVE = 1, ROTATE = 2, INSERT_OBJECT = 3, DELETE_OBJECTS = 4, DUPLICATE_INSTANCES = 5,
        ADD_GRAPH = 6, ADD_GRAPH_NODE = 7, LINK = 8, FREEZE = 9, UNFREEZE = 10, RENAME = 11, NONE = 12,
        LEVEL_PICTURE = 13
    };
    static constexpr char GRAPH_NODE_BOX_FILE[] = "/editor/box";
    static constexpr float GRAPH_NODE_BOX_SCALE = 7.0f;

    struct tInstanceData {
        int32_t instanceId = -1;   // -1: a record to skip
        std::string name;          // the name part, or the old name of a rename
        std::string newName;       // a rename's new name; a graph node's graph
        std::string fileName;
        glm::mat4 matrix{1.0f};    // world matrix, glm column k = row k
        // The level's placed frame of the object (ILevel::getPlacedFrame) and its group.
        glm::mat4 placed{1.0f};
        bool hasPlaced = false;
        int32_t group = -1;
        // Its place in the level's list of instances (the order a save writes): an object given
        // back goes back there. -1: none recorded.
        int32_t index = -1;
    };
    // The box ids of the nodes a graph node links to and of the nodes linking to it.
    struct tGraphNodeRestore {
        std::vector<int32_t> outgoing;
        std::vector<int32_t> incoming;
    };
    // A graph absorbed by a link across graphs, kept so that undo splits it off again.
    struct tGraphMerge {
        std::string keptGraph;
        std::string absorbedGraph;
        std::vector<int32_t> movedBoxIds;           // in their order in the absorbed graph
        std::vector<std::string> movedBoxNames;     // their names before the merge
    };

    cAction();
    ~cAction() override;

    void move(cSelectionList* selection, ILevel* level, const glm::vec4& target) override;
    void rotate(cSelectionList* selection, ILevel* level, const glm::vec4* rows) override;
    void select(cSelectionList* selection, ILevel* level) override;
    void addGraph(cSelectionList* selection, ILevel* level, const char* graphName, const glm::vec4& position) override;
    void addGraphNode(cSelectionList* selection, ILevel* level, const char* graphName,
                      const glm::vec4& position) override;
    bool link(cSelectionList* selection, ILevel* level, const char* graphName, uint32_t nodeIndex) override;
    void insertObject(ILevel* level, const char* fileName, const char* name, const glm::vec4& position) override;
    // For the next insertObject: a pointer parameter of the new object's script, set before the
    // script starts (the partner the game would give it as the level starts), and the group it
    // goes into where the level has no other object of its file (-1: none).
    void setStartParameter(const char* name, IObject* value);
    void setDefaultGroup(int32_t group) { defaultGroup = group; }
    void deleteObjects(cSelectionList* selection, ILevel* level) override;
    bool freeze(cSelectionList* selection, ILevel* level, uint32_t** frozenIds, uint16_t* nFrozenIds) override;
    bool unfreeze(uint32_t** frozenIds, uint16_t* nFrozenIds, uint16_t nDefaultFrozenIds) override;
    void duplicateInstances(cSelectionList* selection, ILevel* level, const glm::vec4& target) override;
    void rename(cSelectionList* selection, ILevel* level, const char* newName) override;
    void undo() override;
    void redo() override;

    // A new picture for the level (the editor's Ctrl+N): the level property "backgroundMaterial"
    // becomes the material; with a ground file, the level's object "background" is replaced by an
    // instance of that file under the same id, in the same place and group. Undo gives back the
    // property as it was (none when there was none) and the old ground.
    void changeLevelPicture(cSelectionList* selection, ILevel* level, const char* material, const char* groundFile);

    int32_t getType() const { return type; }
    // Whether an action of the type changes what a save writes of the level (a change of the
    // selection or of the frozen list does not).
    static bool changesTheLevel(int32_t type);
    uint16_t getNInstanceData() const { return static_cast<uint16_t>(instances.size()); }
    const std::vector<tGraphMerge>& getMerges() const { return merges; }

    // "name-material(file)" or "name(file)": the name part up to the first '-' or '(', and
    // the file name inside the last parentheses.
    static void parseObjectName(const char* objectName, std::string& namePart, std::string& fileName);
    // The graph of a node box's name ("graphNode.<graph>.%04u(...)"); false for other names.
    static bool graphNameOfBox(const char* objectName, std::string& graphName);
    // The box a graph node shows, or NULL.
    static IObject* boxOfNode(IGraphNode* node);
    // The world matrix of an object's transform.
    static glm::mat4 worldMatrixOf(IObject* object);
    // Places the object by a world matrix: its rotation rows and its position.
    static void placeObject(IObject* object, const glm::mat4& matrix);

private:
    void recordPreviousSelection();
    void restorePreviousSelection();
    void recordSelectedObjects();
    void applyMove();
    void applyRotation();
    IObject* insertObjectHelper(int32_t instanceId, const char* fileName, const char* name, const glm::vec4& position);
    IObject* duplicateInstanceHelper(const char* name, const char* fileName, IObject* original, int32_t instanceId,
                                     const glm::vec4& position, const glm::vec4& centre, bool relative);
    void reselectAndRestartScripts();
    // The object's placed frame and group into the record, and back from it into the level.
    void recordPlacement(IObject* object, tInstanceData& record);
    void restorePlacement(IObject* object, const tInstanceData& record);
    // The name of a copy: a name numbered "<stem>.N" goes on with the next free N of its stem
    // (a copied "key.001" is a key the games find by that name); others are numbered after
    // their file, as the level numbers new instances.
    std::string copyName(IObject* original);
    // Copies of graph node boxes: a node each in the original's graph, linked as the originals
    // were among themselves.
    void duplicateGraphNodes(const std::vector<IObject*>& originals, const glm::vec4& offset);
    void linkCopiedNodes();
    uint32_t addGraphNodeHelper(cGraph* graph, const char* graphName, const char* boxName, int32_t instanceId,
                                const glm::vec4& position, bool selectBox);
    uint32_t addGraphNodeHelper(const tInstanceData* record);
    void removeGraphNodeHelper(const char* graphName, int32_t boxId, bool restoreSelection);
    void saveGraphNodeRestoreData(IObject* box, const char* graphName);
    bool addGraphLinkHelper(uint32_t linkToIndex, bool forNewNode);
    // Links the node of one box to the node of another, merging their graphs when they differ.
    bool linkBoxes(IObject* fromBox, IObject* toBox, bool recordMerge);
    void mergeGraph(const std::string& fromGraphName, const std::string& toGraphName, IGraphNode* from,
                    IGraphNode* to, bool recordMerge);
    void splitMerges();
    // The graph and index of the node that shows the box; NULL when none does.
    cGraph* findNodeOfBox(IObject* box, uint32_t* index, std::string* graphName);
    IObject* objectById(int32_t instanceId);
    void selectOnly(IObject* object);
    void initScript(IObject* object);
    void applyStartParameter(IObject* object);
    void setPictureMaterial(bool present, const std::string& material);
    // Replaces the ground of the record "from" by that of the record "to" (same id).
    void swapGround(const tInstanceData& from, const tInstanceData& to);

    cSelectionList* selectionList = nullptr;
    int32_t type = NONE;
    ILevel* level = nullptr;
    std::string graphName;
    // The graph a new node went into before any merge renamed it.
    std::string originalGraphName;
    std::vector<tInstanceData> instances;
    std::vector<int32_t> previouslySelectedIds;
    uint16_t* frozenCount = nullptr;
    uint32_t** frozenList = nullptr;
    std::vector<tGraphNodeRestore> graphNodesToRestore;
    std::vector<tGraphMerge> merges;
    // Links among copied graph nodes, as the box ids of the copies (from, to).
    std::vector<std::pair<int32_t, int32_t>> copiedLinks;
    std::string startParameterName;
    int32_t startParameterId = -1;
    int32_t defaultGroup = -1;
    // A new level picture: the material before and after, and whether there was one before.
    std::string oldPictureMaterial;
    std::string newPictureMaterial;
    bool hadPictureMaterial = false;
    glm::vec4 vector{0.0f};
    glm::mat3 rotation{1.0f};
    bool previousSelectionRecorded = false;
};

// Factory of ACTION.
IBase* newAction();
