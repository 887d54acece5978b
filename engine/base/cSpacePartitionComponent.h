#pragma once

#include "engine/kernel/IComponent.h"

#include <glm/glm.hpp>

#include <cstdint>

class IObject;
class ILodData;
class IRenderComponent;
struct cNearData;
struct cQuadTree;
struct cQuadTreeLeaf;

// Slot 2 of an object: its entry in the scene manager. Follows the object's world matrix and
// keeps a local bounding box and a shadow box, from which it derives, lazily, the world
// bounds, the eight world corners and the six face planes of the oriented box. Also carries
// the object's near data (the lights that light it).
class alignas(16) cSpacePartitionComponent : public IComponent {
public:
    cSpacePartitionComponent();
    // Withdraws both matrices from the object's transform and frees its own near data.
    ~cSpacePartitionComponent() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // All work is done on demand.
    bool resolve() override;

    // Registers the object world matrix (type 2) and the tracked matrix (type 1) with the
    // object's transform, then marks the cached bounds stale until the next transform update.
    void setObject(IObject* object) override;
    // The component owns the record from then on.
    virtual void setNearData(cNearData* nearData);
    virtual cNearData* getNearData();
    // Grows the light list to n entries, all NULL; a list of n or more stays as it is.
    virtual void setNearLightCount(uint8_t n);
    // Resizes the second list to exactly n entries, all NULL.
    virtual void setNearSecondCount(uint8_t n);
    // The object's world matrix, 16 floats.
    virtual float* getObjectTranform();
    virtual void getBoundingBox(glm::vec4& minimum, glm::vec4& maximum);
    // Recomputes when the object moved since the last computation (or the cached half
    // extents are zero), then answers the axis-aligned world bounds.
    virtual void getWorldBounds(glm::vec4& halfExtents, glm::vec4& centre);
    // The shadow box's bounds as of the last recomputation; local, not transformed.
    virtual void getShadowBounds(glm::vec4& halfExtents, glm::vec4& centre);
    virtual void setBoundingBox(const glm::vec4& minimum, const glm::vec4& maximum);
    virtual void setShadowBoundingBox(const glm::vec4& minimum, const glm::vec4& maximum);
    // The object's render component (slot 1), or NULL.
    virtual IRenderComponent* getRenderComponent();

    // What the last recomputation derived, read by the scene manager. Corners in the order
    // (-,-,-), (+,-,-), (-,+,-), (+,+,-), (-,-,+), (+,-,+), (-,+,+), (+,+,+); faces min z, max z,
    // max y, min y, max x, min x, normals pointing out: p is inside when p . n < distance.
    const glm::vec4* getWorldCorners() const { return worldCorners; }
    const glm::vec4* getFacePlanes() const { return facePlanes; }
    const float* getFaceDistances() const { return faceDistances; }
    const glm::vec4* getShadowCorners() const { return shadowCorners; }
    const glm::vec4* getShadowPlanes() const { return shadowPlanes; }
    const float* getShadowFaceDistances() const { return shadowFaceDistances; }
    IObject* getObject() const { return object; }
    bool isInserted() const { return inserted != 0; }

    // Where the component stands in the scene trees that hold it, written by the trees so that
    // it leaves one without a lookup: the tree, which filling of the tree (a cleared tree starts
    // a new one), the node and the entry. A bounds tree and a shadow tree hold each component.
    struct tTreePlace {
        const cQuadTree* tree = nullptr;
        uint64_t filling = 0;
        cQuadTreeLeaf* leaf = nullptr;
        uint32_t index = 0;
    };
    static constexpr int MAX_TREE_PLACES = 2;
    tTreePlace treePlaces[MAX_TREE_PLACES];

private:
    void recomputeBounds();

    alignas(16) glm::mat4 objectMatrix{1.0f};
    IObject* object = nullptr;
    cNearData* nearData;
    uint8_t inserted = 0;
    // Written by the transform with aligned stores.
    alignas(16) glm::mat4 trackedMatrix{1.0f};
    alignas(16) glm::mat4 lastMatrix{1.0f};
    alignas(16) glm::vec4 boxMin{0.0f};
    alignas(16) glm::vec4 boxMax{0.0f};
    alignas(16) glm::vec4 worldHalfExtents{0.0f};
    alignas(16) glm::vec4 worldCentre{0.0f};
    alignas(16) glm::vec4 shadowMin{0.0f};
    alignas(16) glm::vec4 shadowMax{0.0f};
    alignas(16) glm::vec4 shadowHalfExtents{0.0f};
    alignas(16) glm::vec4 shadowCentre{0.0f};
    alignas(16) glm::vec4 worldCorners[8] = {};
    alignas(16) glm::vec4 facePlanes[6] = {};
    alignas(16) glm::vec4 shadowCorners[8] = {};
    alignas(16) glm::vec4 shadowPlanes[6] = {};
    float faceDistances[6] = {};
    float shadowFaceDistances[6] = {};
};

// Gives the object (box and plane objects) a render component named renderName drawing
// lodData, and a space partition component with room for one near light and one second whose
// near data lights it. A component whose factory is missing is left out.
void addLitRenderComponent(IObject* object, ILodData* lodData, const char* renderName);
