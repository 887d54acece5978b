#pragma once

#include "engine/base/IRenderTarget.h"
#include "engine/kernel/tPointerTable.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class IGeometry;
class IMaterial;
class IRender;
class cObjectPicker;
class cRenderComponent;
class cRenderTargetTexture;

// The standard render target and the base of the special kinds (cube, cascaded shadow maps,
// gray buffer, white target).
//
// Its components stand in one preallocated array of entries, grouped into one list per render
// state (0..22) and material id (0..119), the lists in increasing (state, id) order, each
// contiguous, with its start and length in two tables; drawing walks the array, so state
// changes stay few. Adding and removing components only queues the change (a level's load or
// unload is thousands of them); whatever reads the array applies the queue first, in one pass,
// with the result the changes one by one would have given. The regions of the blended render states 5, 7 and 15 are ordered by
// distance instead (back to front), every frame.
//
// Each construction takes the next index of an engine-wide counter; the target's bit in the
// components' 64-bit masks is the bit of that index. A target that goes while no component
// holds its bit gives its index back, and the next target takes it before the counter moves on:
// a program that makes its targets again (a game started again, a benchmark's runs) would
// otherwise run out of bits. A target made while 64 others hold theirs has no bit and lists
// nothing.
class alignas(16) cRenderTarget : public IRenderTarget {
public:
    static constexpr uint32_t MAX_NUM_RENDER_COMPONENT_LIST = 50000;
    static constexpr uint32_t MAX_NUM_MATERIAL = 120;
    // Render states 0 to 22 have lists of their own.
    static constexpr uint32_t NUM_LISTED_RENDER_STATES = 23;
    static constexpr uint32_t NUM_LISTS = NUM_LISTED_RENDER_STATES * MAX_NUM_MATERIAL;
    static constexpr float NEAR_DISTANCE = 0.1f;
    static constexpr float FAR_DISTANCE = 4000.0f;
    // The frame counter while stopped.
    static constexpr uint8_t FRAME_COUNTER_STOPPED = 255;
    static constexpr uint8_t NO_SUB_INDEX = 255;

    struct tEntry {
        float key;                      // sort key: squared distance, or z difference
        cRenderComponent* component;
        uint8_t materialId;
        uint8_t renderState;            // the list the entry stands in
    };

    cRenderTarget();
    // Withdraws the view matrix from the camera's transform; deletes the texture views. The
    // renderer's device objects must be gone (IRender::releaseRenderTarget does that).
    ~cRenderTarget() override;

    // Not a sub target: the renderer prints the target.
    void print() override;
    void echo() override;
    // Sub targets follow this target; listed components block it.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Draws the frame (a sub target only when it is a cube face: others draw through their
    // parent); always a change.
    bool resolve() override;

    void addWindowComponent(IWindowComponent* component) override;
    void addRenderComponent(IRenderComponent* component) override;
    void removeRenderComponent(IRenderComponent* component) override;
    void setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance) override;
    void setRenderComponentsVisible(const tRenderComponentVisibility* records, uint32_t count) override;
    void setCamera(ICamera* camera) override;
    ITexture* getTexture() override;
    ITexture* getDepthTexture() override;
    ITexture* getAuxiliaryTexture() override;
    void setType(int32_t value) override { type = value; }
    int32_t getType() override { return type; }
    void setSortMode(int32_t mode) override { sortMode = mode; }
    void setX(int32_t value) override { x = value; }
    void setY(int32_t value) override { y = value; }
    int32_t getX() override { return x; }
    int32_t getY() override { return y; }
    void setWidth(uint16_t value) override;
    void setHeight(uint16_t value) override;
    uint16_t getWidth() override { return width; }
    uint16_t getHeight() override { return height; }
    uint8_t getId() override { return id; }
    void setId(uint8_t value) override { id = value; }
    void setUseDefaultDepthSurface(int32_t on) override { useDefaultDepthSurface = on; }
    void addSubRenderTarget(IRenderTarget* target) override;
    uint8_t getNumSubRenderTargets() override { return static_cast<uint8_t>(subRenderTargets.size()); }
    IRenderTarget* getSubRenderTarget(uint8_t index) override;
    void setFrameCounterStopped(uint8_t stop) override;
    // Made with the camera, this target and every listed component; kept in step from then on.
    cObjectPicker* getObjectPicker() override;
    void unproject(float* point) override;
    void project(float* point) override;
    void setSubstituteTexture(ITexture* texture) override { substituteTexture = texture; }
    void setShadowTarget1(IRenderTarget* target) override { shadowTargets[0] = target; }
    void setShadowTarget2(IRenderTarget* target) override { shadowTargets[1] = target; }
    void setShadowTarget3(IRenderTarget* target) override { shadowTargets[2] = target; }

    // The steps of a frame, for the special kinds that draw in their own order. Hands the
    // camera's projection and the view matrix to the renderer; answers the camera position.
    glm::vec3 updateCameraMatrices();
    enum tKeysMade { ALL_KEYS, SORTED_REGIONS_ONLY };
    // With SORTED_REGIONS_ONLY the other keys are made by the next drawEntries, as it draws.
    void computeSortKeys(const glm::vec3& cameraPosition, tKeysMade made = ALL_KEYS);
    // The regions of render states 7, 5 and 15, farthest first.
    void sortRegions();
    void drawEntries();
    void drawQueriesAndWindowComponents();
    // The material and geometry of a component for a sort key, chosen by the target's type
    // (the special passes use their own LOD levels); NULL when there is none.
    IMaterial* getActiveMaterial(cRenderComponent* component, float key);
    IGeometry* getActiveGeometry(cRenderComponent* component, float key);
    // The shadow kinds' split matrix (texture matrix of the cascade), or NULL.
    virtual const float* getSplitMatrix() { return nullptr; }

    // What the renderer reads and keeps.
    uint32_t getIndex() const { return index; }
    uint64_t getTargetBit() const { return targetBit; }
    ICamera* getCamera() const { return camera; }
    cRenderTargetTexture* getTextureView() const { return textures[0]; }
    cRenderTargetTexture* getDepthTextureView() const { return textures[1]; }
    bool usesDefaultDepthSurface() const { return useDefaultDepthSurface != 0; }
    bool isSubRenderTarget() const { return subTargetFlag != 0; }
    cRenderTarget* getParentRenderTarget() const { return parent; }
    uint8_t getSubIndex() const { return subIndex; }
    int32_t getSortMode() const { return sortMode; }
    uint8_t getFrameCounter() const { return frameCounter; }
    void setUvMinimum(float u, float v) { uvMinimum[0] = u; uvMinimum[1] = v; }
    void setUvMaximum(float u, float v) { uvMaximum[0] = u; uvMaximum[1] = v; }
    const float* getUvMinimum() const { return uvMinimum; }
    const float* getUvMaximum() const { return uvMaximum; }
    // The occlusion query ids placed in the target.
    std::vector<uint8_t>& getQueryIds() { return queryIds; }
    const float* getViewMatrix() const { return viewMatrix; }
    const float* getProjectionMatrix() const { return projectionMatrix; }
    uint32_t getNumRenderComponentEntries()
    {
        settleEntries();
        return nRenderComponentList;
    }
    const tEntry& getEntry(uint32_t i)
    {
        settleEntries();
        return entries[i];
    }
    // The entries of one render state: [begin, end).
    uint32_t regionBegin(uint32_t renderState);
    uint32_t regionEnd(uint32_t renderState);
    // Applies the queued additions and removals to the entries.
    void settleEntries();
    // Indices the counter has handed out in this process so far; given-back ones are taken
    // again first.
    static uint32_t getNumIndices() { return nextIndex; }

protected:
    // Binds what the geometry and the material still lack; false while a part is still loading
    // (it is asked to load) and the draw must wait.
    bool readyToDraw(IGeometry* geometry, IMaterial* material);
    // Lists a component under its material for distance 1.
    void addRenderComponentToList(cRenderComponent* component);
    // Takes the component's entry out (it is listed once at most).
    void removeRenderComponentFromList(cRenderComponent* component);
    // The index the entry now stands at.
    uint32_t insertEntry(cRenderComponent* component, uint32_t renderState, uint8_t materialId, float key);
    void removeEntry(uint32_t at);
    // The region of a render state in the array as it stands, queue or not.
    uint32_t regionFirst(uint32_t renderState) const;
    uint32_t regionLast(uint32_t renderState) const;
    bool listsItself() const { return targetBit != 0; }
    bool isSortedRenderState(uint32_t renderState) const;
    // Said once per target: a component too far away to sort, or at no number.
    void reportBeyondReach(cRenderComponent* component);
    // The key seen from keyEye by the sort mode (a mode that makes none keeps `key`); FLT_MAX
    // beyond reach.
    float sortKeyOf(cRenderComponent* component, float key);

    IRender* renderer;
    ICamera* camera = nullptr;
    int32_t type = 0;
    int32_t sortMode = SORT_BY_DISTANCE;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t id = 0;
    int32_t useDefaultDepthSurface = 0;
    uint8_t frameCounter = FRAME_COUNTER_STOPPED;
    bool reportedBeyondReach = false;
    // Set by computeSortKeys for the keys drawEntries makes.
    bool keysLeftToDraw = false;
    glm::vec3 keyEye{0.0f};

    alignas(16) float viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    alignas(16) float projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float uvMinimum[2] = {0.0f, 0.0f};
    float uvMaximum[2] = {1.0f, 1.0f};

    cRenderTargetTexture* textures[3] = {};
    std::vector<IWindowComponent*> windowComponents;
    std::vector<uint8_t> queryIds;
    std::vector<IRenderTarget*> subRenderTargets;
    uint8_t subTargetFlag = 0;
    uint8_t subIndex = NO_SUB_INDEX;
    cRenderTarget* parent = nullptr;
    ITexture* substituteTexture = nullptr;
    IRenderTarget* shadowTargets[3] = {};
    cObjectPicker* picker = nullptr;

    uint32_t index;
    uint64_t targetBit;
    // Components whose membership holds the target bit: while any does, the index is not given
    // back (a later target with that bit would find them members already).
    uint32_t memberCount = 0;

    // The entries: allocated once and never grown; additions and removals wait in the queue
    // below until the next reader settles them in one pass.
    std::unique_ptr<tEntry[]> entries;
    uint32_t nRenderComponentList = 0;
    // Per list (render state x MAX_NUM_MATERIAL + material id): first entry and length.
    uint32_t listStart[NUM_LISTS] = {};
    uint32_t listCount[NUM_LISTS] = {};
    // Entries once the queue is applied.
    uint32_t nListed = 0;

private:
    // The queue: additions in order (a withdrawn one has no component) and where each
    // component's addition stands; the components whose entry in the array goes, gathered
    // into a set only when the queue is applied (a level's unload queues thousands).
    std::vector<tEntry> pendingAdditions;
    tPointerTable<uint32_t> pendingAdditionAt;
    std::vector<cRenderComponent*> pendingRemovals;
    tPointerTable<bool> removalSet;
    std::vector<tEntry> settleScratch;
    std::vector<uint32_t> additionOrder;
    static uint32_t nextIndex;
    // The bits of indices given back, taken again lowest first.
    static uint64_t freeBits;
    static uint32_t takeIndex();
};
