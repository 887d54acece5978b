#pragma once

#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/base/scene/cQuadTreeLeafQueue.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class IRenderComponent;
struct cQuadTree;

// What a tree node keeps of each of its components, filled when the component enters it: the
// oriented box's world corners (w 0), outward face normals (w 0) and face distances.
struct tQuadTreeComponentRecord {
    glm::vec4 corners[8];
    glm::vec4 normals[6];
    float distances[6];
    IRenderComponent* renderComponent;
    uint8_t visible;
};

// One node of a loose quad tree over the ground plane (x, z). A component belongs to the
// deepest node whose base square holds its centre and whose 1.5-times square holds its
// extent; nodes grow (and their ancestors with them) to hold what they take.
struct alignas(16) cQuadTreeLeaf {
    static constexpr int MAX_CAMERAS = 64;
    static constexpr uint8_t ROOT_QUADRANT = 255;
    // Visibility per camera index.
    enum tState : uint8_t { INSIDE = 0, OUTSIDE = 1, INTERSECTING = 2, NOT_TESTED = 255 };

    cQuadTreeLeaf(cQuadTree* tree, cQuadTreeLeaf* parent, uint8_t quadrant, uint32_t depth);
    // Deletes the children.
    ~cQuadTreeLeaf();
    cQuadTreeLeaf(const cQuadTreeLeaf&) = delete;
    cQuadTreeLeaf& operator=(const cQuadTreeLeaf&) = delete;

    // Ground corners (cx + hx, cz + hz), (cx + hx, cz - hz), (cx - hx, cz + hz), (cx - hx, cz - hz).
    void updateCorners();
    uint32_t getNComponents() const { return static_cast<uint32_t>(components.size()); }

    cQuadTree* tree;
    cQuadTreeLeaf* parent;
    // By quadrant: 0 = (-x, +z), 1 = (+x, +z), 2 = (-x, -z), 3 = (+x, -z) of the centre.
    cQuadTreeLeaf* leaf[4] = {};
    std::vector<cSpacePartitionComponent*> components;
    std::vector<tQuadTreeComponentRecord> records;
    uint32_t depth;
    uint8_t quadrant;
    uint8_t state[MAX_CAMERAS];
    uint8_t previousState[MAX_CAMERAS];
    alignas(16) glm::vec4 centre{0.0f};
    alignas(16) glm::vec4 baseHalfExtents{0.0f};
    alignas(16) glm::vec4 halfExtents{0.0f};
    alignas(16) glm::vec4 corners[4];
};

// A tree and the bounds its components are sorted by.
struct cQuadTree {
    explicit cQuadTree(uint8_t useShadowBounds);
    ~cQuadTree();

    cQuadTreeLeaf* root;
    // 0: world bounds (getWorldBounds), 1: shadow bounds (getShadowBounds).
    uint8_t useShadowBounds;

    // Each component keeps where it stands in this tree (its node and its place in the node's
    // lists), so that it leaves without a search of the tree. A component entered twice, or one
    // already placed in as many trees as it has room for, turns this off until the tree is
    // cleared; removal then searches the tree.
    // Which filling of the tree this is: places written before a clear no longer count.
    uint64_t filling;
    uint8_t placesExact = 1;
};

// A camera's view frustum flattened onto the ground: a vertical plane (normal with y = 0) and
// the node-corner pair that decides a node against it.
struct tFlatPlane {
    glm::vec4 normal;
    float distance;
    // The ground corner furthest along the normal, then the one furthest against it.
    uint8_t corners[2];
};

// A camera and the render target it culls for: the target draws only what the camera sees.
// Its nodes are tested from two lists, on alternate passes: the visible list holds the top
// nodes of what is shown (inside or intersecting), the invisible list the top nodes of what is
// hidden. Individual components are tested one by one.
struct tQuadTreeCamera {
    ICamera* camera = nullptr;
    IRenderTarget* renderTarget = nullptr;
    cQuadTree* tree = nullptr;
    cQuadTreeLeafQueue invisibleLeafs;
    cQuadTreeLeafQueue visibleLeafs;
    std::vector<cSpacePartitionComponent*> visibleIndividuals;
    std::vector<cSpacePartitionComponent*> invisibleIndividuals;
};

// The kernel's space partition manager: sorts the objects by their ground position into a
// bounds tree and a shadow tree, keeps the scene's lights, which it copies into the objects'
// near data, and culls per camera: each pass switches the components of whole subtrees on or
// off in the cameras' render targets as they leave or enter the cameras' flattened frustums.
//
// Its source is split: cQuadTreeSceneManager.cpp holds the trees, components and lights,
// cQuadTreeSceneManagerVisibility.cpp the cameras, the frustum planes and the per-frame pass.
class alignas(16) cQuadTreeSceneManager : public ISpacePartitionManager {
public:
    // Only nodes above this depth are subdivided.
    static constexpr uint32_t SUBDIVISION_DEPTH_LIMIT = 201;

    cQuadTreeSceneManager();
    ~cQuadTreeSceneManager() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // The per-frame pass: builds the trees on the first pass after they were filled or cleared.
    bool resolve() override;

    void addSpacePartitionComponent(cSpacePartitionComponent* component, uint8_t individual) override;
    void removeSpacePartitionComponent(cSpacePartitionComponent* component) override;
    void addCamera(ICamera* camera, IRenderTarget* renderTarget) override;
    void removeCamera(ICamera* camera, IRenderTarget* renderTarget) override;
    void addLight(ILightComponent* light) override;
    void addSecondLight(IComponent* component) override;
    void removeLight(IComponent* component) override;
    void clear() override;
    void resetVisibility() override;
    void setFloatSetting(float value) override { floatSetting = value; }
    void getBounds(const glm::vec4*, glm::vec4&, glm::vec4&, int, float) override {}
    void getShadowCasterBounds(ICamera* camera, glm::vec4& centre, glm::vec4& halfExtents, void* unused) override;
    void setPointerSetting(void*) override {}

    // The visibility passes of one camera index: the visible list on one pass, the invisible
    // list (and the distance to the camera position) on the next.
    void testVisibleLeafs(uint8_t leafID);
    void testInvisibleLeafs(uint8_t leafID, const glm::vec4& cameraPosition);
    // The camera's view frustum flattened onto the ground: up to eight vertical planes.
    static int buildFlatFrustum(ICamera* camera, tFlatPlane* planes);

    uint8_t getNumCameras() const { return static_cast<uint8_t>(cameras.size()); }
    const tQuadTreeCamera& getCameraRecord(uint8_t index) const { return cameras[index]; }
    cQuadTree* getBoundsTree() const { return boundsTree; }
    cQuadTree* getShadowTree() const { return shadowTree; }
    const std::vector<ILightComponent*>& getLights() const { return lights; }
    const std::vector<IComponent*>& getSecondLights() const { return secondLights; }
    const std::vector<cSpacePartitionComponent*>& getIndividualComponents() const { return individualComponents; }
    float getFloatSetting() const { return floatSetting; }
    bool isBuilt() const { return built != 0; }

    // Grows the node by (gx, gz), moving its centre by half of it, then passes on to each
    // ancestor the part that reaches outside that ancestor's quadrant.
    static void growLeaf(cQuadTreeLeaf* leaf, float gx, float gz);
    // Sets the plane's corner pair from the signs of its normal.
    static void setPlaneCorners(tFlatPlane& plane);
    // INSIDE, INTERSECTING or OUTSIDE for four ground corners in the node-corner order.
    static uint8_t planeTest(const glm::vec4* corners, const tFlatPlane* planes, int nPlanes);

private:
    bool insertComponent(cQuadTreeLeaf* leaf, cSpacePartitionComponent* component, bool force);
    void subdivide(cQuadTreeLeaf* leaf);
    bool removeComponent(cQuadTreeLeaf* leaf, cSpacePartitionComponent* component);
    // Finds the component by its recorded place, or by a search when the places are off.
    bool removeFromTree(cQuadTree* tree, cSpacePartitionComponent* component);
    // Entry j leaves the node's lists and the last entry takes its place; forget: the component
    // leaves the tree too (not only this node).
    static void takeOut(cQuadTreeLeaf* leaf, size_t j, bool forget);
    // Grows the root to hold all its components, then subdivides it.
    void updateTree(cQuadTree* tree);
    void clearTree(cQuadTree* tree);
    void getBoundsOf(const cQuadTree* tree, cSpacePartitionComponent* component, glm::vec4& halfExtents,
                     glm::vec4& centre);
    // Shows or hides every component of the node that has a render component.
    void setNodeVisible(const tQuadTreeCamera& record, cQuadTreeLeaf* leaf, uint8_t visible, float distance);
    // The shown components of the node, each with its distance to the camera.
    void showNode(const tQuadTreeCamera& record, cQuadTreeLeaf* leaf, const glm::vec4& cameraPosition);
    // Drops the shadow tree's components that have neither a shadow nor a depth-stencil material.
    void dropComponentsWithoutShadow(cQuadTreeLeaf* leaf);

    cQuadTree* boundsTree;
    cQuadTree* shadowTree;
    std::vector<ILightComponent*> lights;
    std::vector<IComponent*> secondLights;
    std::vector<cSpacePartitionComponent*> individualComponents;
    std::vector<tQuadTreeCamera> cameras;
    tFlatPlane planes[8];
    int nPlanes = 0;
    cQuadTreeLeafQueue workStack;
    float floatSetting = 100.0f;
    uint8_t inserted = 0;
    uint8_t visibilityToggle = 0;
    uint8_t built = 0;
};
