/*
 * Keeps scene components in two quadtrees over the x-z plane, one sorted by world bounds and one
 * by shadow bounds, and tests node corners against flat planes. New components go into the roots;
 * updateTree stretches a root over what it holds and then splits it into children, whose outward
 * growth travels back up to their parents. Components remember their place in each tree, so a
 * removal can skip the search as long as the tree's placesExact flag holds. Clearing a tree starts
 * a new filling number, which makes its older places stale at once.
 */
#include "engine/base/scene/cQuadTreeSceneManager.h"

#include "engine/base/ILightComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using tTreePlace = cSpacePartitionComponent::tTreePlace;

// The last filling any tree began; numbers are never used twice, so that a tree made where a
// deleted one stood does not take the old tree's places for its own.
uint64_t gLastFilling = 0;

// The component's place in the tree as it is filled now, or NULL.
tTreePlace* placeIn(const cQuadTree* tree, cSpacePartitionComponent* component)
{
    // Both tests matter: after a clear the tree pointer still matches, but the old filling number
    // shows that the stored leaf may be deleted.
    for (tTreePlace& place : component->treePlaces)
        if (place.tree == tree && place.filling == tree->filling)
            return &place;
    return nullptr;
}

// Where the tree may write the component's place: the place the tree wrote before (in an
// earlier filling too), else an unused one, else NULL.
tTreePlace* placeFor(const cQuadTree* tree, cSpacePartitionComponent* component)
{
    tTreePlace* unused = nullptr;
    // The whole array is searched before an unused place is handed out, so a tree never holds two
    // places in one component.
    for (tTreePlace& place : component->treePlaces) {
        if (place.tree == tree)
            return &place;
        if (!place.tree && !unused)
            unused = &place;
    }
    return unused;
}

// g with the sign of d: negated when d is negative.
float signedBy(float g, float d)
{
    return d < 0.0f ? -g : g;
}

// Copies the scene's lights into a near data whose light count matches (and is not zero).
void copyLights(const std::vector<ILightComponent*>& lights, cNearData* nearData)
{
    // The near data is never resized here; with a different light count it is left as it was.
    if (nearData && !lights.empty() && nearData->lights.size() == lights.size())
        std::copy(lights.begin(), lights.end(), nearData->lights.begin());
}

// Removes the first entry equal to the item; the last entry takes its place.
template <class T, class U> bool removeSwapLast(std::vector<T>& list, U* item)
{
    // Cheap, but the order of the list is not kept.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == item) {
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    return false;
}

} // namespace

// ---- nodes and trees ----------------------------------------------------------------------

cQuadTreeLeaf::cQuadTreeLeaf(cQuadTree* tree, cQuadTreeLeaf* parent, uint8_t quadrant, uint32_t depth)
    : tree(tree), parent(parent), depth(depth), quadrant(quadrant)
{
    // Every camera slot starts untested.
    std::memset(state, NOT_TESTED, sizeof(state));
    std::memset(previousState, NOT_TESTED, sizeof(previousState));
    updateCorners();
}

// A node owns its children, so deleting one frees its whole subtree. The parent's pointer is not
// reset here; whoever deletes a single child must do that.
cQuadTreeLeaf::~cQuadTreeLeaf()
{
    for (cQuadTreeLeaf* child : leaf)
        delete child;
}

// Must follow every change of centre or halfExtents. The order is fixed, since setPlaneCorners
// picks corners by index: corners i and 3 - i lie diagonally opposite, such as 1 at (+x, -z) and 2
// at (-x, +z).
void cQuadTreeLeaf::updateCorners()
{
    const float cx = centre.x, cz = centre.z, hx = halfExtents.x, hz = halfExtents.z;
    corners[0] = glm::vec4(cx + hx, 0.0f, cz + hz, 0.0f);
    corners[1] = glm::vec4(cx + hx, 0.0f, cz - hz, 0.0f);
    corners[2] = glm::vec4(cx - hx, 0.0f, cz + hz, 0.0f);
    corners[3] = glm::vec4(cx - hx, 0.0f, cz - hz, 0.0f);
}

cQuadTree::cQuadTree(uint8_t useShadowBounds)
    : root(new cQuadTreeLeaf(this, nullptr, cQuadTreeLeaf::ROOT_QUADRANT, 0)), useShadowBounds(useShadowBounds),
      filling(++gLastFilling)
{
}

cQuadTree::~cQuadTree()
{
    delete root;
}

// ---- the manager --------------------------------------------------------------------------

cQuadTreeSceneManager::cQuadTreeSceneManager() : boundsTree(new cQuadTree(0)), shadowTree(new cQuadTree(1))
{
}

cQuadTreeSceneManager::~cQuadTreeSceneManager()
{
    delete boundsTree;
    delete shadowTree;
}

void cQuadTreeSceneManager::insert(cDependencyGraph*, int)
{
    inserted = 1;
}

void cQuadTreeSceneManager::remove(cDependencyGraph*)
{
    inserted = 0;
}

void cQuadTreeSceneManager::addSpacePartitionComponent(cSpacePartitionComponent* component, uint8_t individual)
{
    if (!component)
        return;
    if (individual) {
        individualComponents.push_back(component);
        // An individual component starts out visible for each camera, and the render target is
        // told at once so that it agrees with the list.
        for (tQuadTreeCamera& record : cameras) {
            record.visibleIndividuals.push_back(component);
            if (IRenderComponent* render = component->getRenderComponent())
                record.renderTarget->setRenderComponentVisible(render, 1, 0.0f);
        }
    } else {
        for (cQuadTree* tree : {boundsTree, shadowTree}) {
            // A component has one place per tree. If it is already in this tree, or has no place
            // free, the places can no longer describe the tree; the flag drops until the next
            // clear and removals search instead. This must be checked before the insertion, which
            // writes the place itself.
            if (tree->placesExact && (placeIn(tree, component) || !placeFor(tree, component)))
                tree->placesExact = 0;
            insertComponent(tree->root, component, true);
        }
    }
    if (!lights.empty())
        copyLights(lights, component->getNearData());
    if (!secondLights.empty())
        LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cQuadTreeSceneManager::removeSpacePartitionComponent(cSpacePartitionComponent* component)
{
    // An individual component is in no tree by way of this add, so once found here it only has to
    // leave the camera lists, and the trees are not searched.
    auto found = std::find(individualComponents.begin(), individualComponents.end(), component);
    if (found != individualComponents.end()) {
        individualComponents.erase(found);
        for (tQuadTreeCamera& record : cameras)
            for (auto* list : {&record.visibleIndividuals, &record.invisibleIndividuals}) {
                auto at = std::find(list->begin(), list->end(), component);
                if (at != list->end())
                    list->erase(at);
            }
        return;
    }
    removeFromTree(boundsTree, component);
    removeFromTree(shadowTree, component);
}

bool cQuadTreeSceneManager::removeFromTree(cQuadTree* tree, cSpacePartitionComponent* component)
{
    if (!tree->placesExact)
        return removeComponent(tree->root, component);
    // While places are exact, having none proves that the component is not in this tree.
    const tTreePlace* place = placeIn(tree, component);
    if (!place)
        return false;
    takeOut(place->leaf, place->index, true);
    return true;
}

// Removes entry j by moving the last entry into its slot, in components and records alike, since
// the two lists are parallel. With five entries and j = 1, entry 4 moves to slot 1 and its stored
// index becomes 1. Pass forget as false when the component has already been inserted elsewhere in
// the same tree: its place then names the new node and must survive.
void cQuadTreeSceneManager::takeOut(cQuadTreeLeaf* leaf, size_t j, bool forget)
{
    cSpacePartitionComponent* gone = leaf->components[j];
    cSpacePartitionComponent* moved = leaf->components.back();
    leaf->components[j] = moved;
    leaf->components.pop_back();
    leaf->records[j] = leaf->records.back();
    leaf->records.pop_back();
    // The next removal from this node moves the new last entry: in a large node it has long
    // left the cache, and asking for it now overlaps its misses with this removal's work.
    if (!leaf->records.empty()) {
        prefetchBytes(&leaf->records.back(), sizeof(tQuadTreeComponentRecord));
        prefetchBytes(leaf->components.back()->treePlaces, sizeof(leaf->components.back()->treePlaces));
    }
    cQuadTree* tree = leaf->tree;
    if (!tree->placesExact)
        return;
    if (tTreePlace* place = forget ? placeIn(tree, gone) : nullptr)
        *place = tTreePlace{};
    // If j was the last entry, moved and gone are the same component and there is no index to
    // correct.
    if (j < leaf->components.size())
        if (tTreePlace* place = placeIn(tree, moved))
            place->index = static_cast<uint32_t>(j);
}

void cQuadTreeSceneManager::addLight(ILightComponent* light)
{
    lights.push_back(light);
    copyLights(lights, gDefaultNearData);
}

void cQuadTreeSceneManager::addSecondLight(IComponent* component)
{
    secondLights.push_back(component);
}

void cQuadTreeSceneManager::removeLight(IComponent* component)
{
    if (gDefaultNearData)
        removeSwapLast(gDefaultNearData->lights, component);
    // The second lights are searched only when the component is not among the first ones.
    if (!removeSwapLast(lights, component))
        removeSwapLast(secondLights, component);
}

void cQuadTreeSceneManager::clear()
{
    built = 0;
    // The trees go first: clearTree deletes the child nodes that the camera lists may still point
    // to, and sets the root's states to NOT_TESTED, which would undo the INSIDE set below.
    clearTree(boundsTree);
    clearTree(shadowTree);
    for (size_t i = 0; i < cameras.size(); ++i) {
        tQuadTreeCamera& record = cameras[i];
        record.invisibleLeafs.clear();
        record.visibleLeafs.clear();
        // Slot i of a node's state belongs to camera i. The root becomes the camera's only visible
        // leaf.
        record.tree->root->state[i] = cQuadTreeLeaf::INSIDE;
        record.visibleLeafs.push(record.tree->root);
    }
    individualComponents.clear();
    visibilityToggle = 0;
}

void cQuadTreeSceneManager::clearTree(cQuadTree* tree)
{
    cQuadTreeLeaf* root = tree->root;
    for (cQuadTreeLeaf*& child : root->leaf) {
        delete child;
        child = nullptr;
    }
    root->components.clear();
    root->records.clear();
    // No component is visited: the new number alone invalidates their places. An empty tree has
    // nothing misplaced, so the places count as exact again.
    tree->filling = ++gLastFilling;
    tree->placesExact = 1;
    root->centre = root->baseHalfExtents = root->halfExtents = glm::vec4(0.0f);
    root->updateCorners();
    std::memset(root->state, cQuadTreeLeaf::NOT_TESTED, sizeof(root->state));
}

// Mind the order of the outputs: half extents first, then centre.
void cQuadTreeSceneManager::getBoundsOf(const cQuadTree* tree, cSpacePartitionComponent* component,
                                        glm::vec4& halfExtents, glm::vec4& centre)
{
    if (tree->useShadowBounds)
        component->getShadowBounds(halfExtents, centre);
    else
        component->getWorldBounds(halfExtents, centre);
}

// Tries to put the component into this node or below and returns false if it does not fit. With
// force it goes into this very node, whatever its size, and the children are not tried.
bool cQuadTreeSceneManager::insertComponent(cQuadTreeLeaf* leaf, cSpacePartitionComponent* component, bool force)
{
    glm::vec4 h, c;
    getBoundsOf(leaf->tree, component, h, c);
    const glm::vec4 d = c - leaf->centre;
    const glm::vec4 a = glm::abs(d);
    const glm::vec4 e = h + a;
    const glm::vec4& base = leaf->baseHalfExtents;
    // The limits use baseHalfExtents, the size at creation, so a node that has grown does not
    // accept ever larger things. With base.x 10, a component 8 from the centre with half extent 6
    // reaches 14, within the limit of 15, and is accepted; with half extent 8 it reaches 16 and is
    // refused.
    if (!force && (a.x > base.x || a.z > base.z || e.x > 1.5f * base.x || e.z > 1.5f * base.z))
        return false;
    // Growth is only the missing part, signed towards the component. In the example above, 14 - 10
    // gives gx = 4.
    if (e.x > leaf->halfExtents.x || e.z > leaf->halfExtents.z)
        growLeaf(leaf, signedBy(std::max(e.x - leaf->halfExtents.x, 0.0f), d.x),
                 signedBy(std::max(e.z - leaf->halfExtents.z, 0.0f), d.z));
    if (!force)
        for (cQuadTreeLeaf* child : leaf->leaf)
            if (child && insertComponent(child, component, false))
                return true;
    if (a.y > leaf->halfExtents.y)
        leaf->halfExtents.y = a.y;

    // The record holds the oriented box as the latest bounds computation left it.
    glm::vec4 worldHalf, worldCentre;
    // The two results are not used. The call is made for the corners and planes read below,
    // because for the shadow tree only the shadow bounds have been asked for so far.
    component->getWorldBounds(worldHalf, worldCentre);
    tQuadTreeComponentRecord record{};
    for (int i = 0; i < 8; ++i)
        record.corners[i] = glm::vec4(glm::vec3(component->getWorldCorners()[i]), 0.0f);
    for (int i = 0; i < 6; ++i) {
        record.normals[i] = glm::vec4(glm::vec3(component->getFacePlanes()[i]), 0.0f);
        record.distances[i] = component->getFaceDistances()[i];
    }
    record.renderComponent = component->getRenderComponent();
    leaf->components.push_back(component);
    leaf->records.push_back(record);
    // The index is that of the entry just pushed. During a subdivision this overwrites the place
    // in the parent node.
    if (leaf->tree->placesExact)
        if (tTreePlace* place = placeFor(leaf->tree, component))
            *place = {leaf->tree, leaf->tree->filling, leaf, static_cast<uint32_t>(leaf->components.size() - 1)};
    return true;
}

// Extends one side per axis while the opposite side stays put: half the growth moves the centre,
// half widens the extents. A node from -10 to 10 with gx = 4 gets centre 2 and half extent 12, so
// it spans -10 to 14. The loop then climbs, so that parents keep covering their children.
void cQuadTreeSceneManager::growLeaf(cQuadTreeLeaf* leaf, float gx, float gz)
{
    while (leaf) {
        leaf->centre.x += gx / 2.0f;
        leaf->centre.z += gz / 2.0f;
        leaf->halfExtents.x += std::fabs(gx) / 2.0f;
        leaf->halfExtents.z += std::fabs(gz) / 2.0f;
        leaf->updateCorners();

        // What the parent must take over: the growth towards the outside of its square.
        bool goOn = false;
        // Growth towards the parent's middle is dropped. For quadrant 0 with gx = -4 and gz = -2,
        // the parent receives -4 and 0. The rest is passed on in full, even if the parent already
        // has room.
        switch (leaf->quadrant) {
        case 0:  // (-x, +z)
            goOn = gx < 0.0f || gz > 0.0f;
            gx = gx < 0.0f ? gx : 0.0f;
            gz = gz > 0.0f ? gz : 0.0f;
            break;
        case 1:  // (+x, +z)
            goOn = gx > 0.0f || gz > 0.0f;
            gx = gx > 0.0f ? gx : 0.0f;
            gz = gz > 0.0f ? gz : 0.0f;
            break;
        case 2:  // (-x, -z)
            goOn = gx < 0.0f || gz < 0.0f;
            gx = gx < 0.0f ? gx : 0.0f;
            gz = gz < 0.0f ? gz : 0.0f;
            break;
        case 3:  // (+x, -z)
            goOn = gx > 0.0f || gz < 0.0f;
            gx = gx > 0.0f ? gx : 0.0f;
            gz = gz < 0.0f ? gz : 0.0f;
            break;
        default:  // the root
            break;
        }
        if (!goOn)
            return;
        leaf = leaf->parent;
    }
}

// Splits a node into quarters, hands its components down and recurses. The node must not have
// children yet, because the child pointers are overwritten.
void cQuadTreeSceneManager::subdivide(cQuadTreeLeaf* node)
{
    if (node->components.size() <= 2 || node->depth >= SUBDIVISION_DEPTH_LIMIT)
        return;
    // Taken once before any child is filled, since insertions can enlarge this node through
    // growLeaf and the four quarters must stay equal.
    const glm::vec4 childHalf = node->halfExtents / 2.0f;
    for (uint8_t q = 0; q < 4; ++q) {
        auto* child = new cQuadTreeLeaf(node->tree, node, q, node->depth + 1);
        child->centre = node->centre;
        // The signs must match the quadrant cases in growLeaf. A node at 0 with half extents 8
        // gives child 0 the centre x = -4, z = 4 and half extents 4.
        child->centre.x += (q == 0 || q == 2) ? -childHalf.x : childHalf.x;
        child->centre.z += (q == 0 || q == 1) ? childHalf.z : -childHalf.z;
        child->baseHalfExtents = child->halfExtents = childHalf;
        child->updateCorners();
        node->leaf[q] = child;
    }
    for (size_t j = 0; j < node->components.size();) {
        bool taken = false;
        // The first child that accepts wins, even if the component overlaps several. One that is
        // refused by all four stays in this node.
        for (cQuadTreeLeaf* child : node->leaf)
            if (insertComponent(child, node->components[j], false)) {
                taken = true;
                break;
            }
        if (!taken) {
            ++j;
            continue;
        }
        // The last component and record take its place; j is examined again.
        takeOut(node, j, false);
    }
    // What moved down is not coming back: give the memory to the children's lists.
    node->components.shrink_to_fit();
    node->records.shrink_to_fit();
    for (cQuadTreeLeaf*& child : node->leaf) {
        // Empty children are dropped, so code that walks the tree must expect NULL among the four
        // pointers.
        if (child->components.empty()) {
            delete child;
            child = nullptr;
        } else {
            subdivide(child);
        }
    }
}

// Depth-first search for trees whose places are not exact. It removes the first entry found, so a
// component inserted twice stays in the tree once.
bool cQuadTreeSceneManager::removeComponent(cQuadTreeLeaf* leaf, cSpacePartitionComponent* component)
{
    for (size_t i = 0; i < leaf->components.size(); ++i)
        if (leaf->components[i] == component) {
            takeOut(leaf, i, true);
            return true;
        }
    for (cQuadTreeLeaf* child : leaf->leaf)
        if (child && removeComponent(child, component))
            return true;
    return false;
}

void cQuadTreeSceneManager::updateTree(cQuadTree* tree)
{
    cQuadTreeLeaf* root = tree->root;
    // Bounds are asked for again because they may have changed since the insertion. Growing must
    // come before subdivide, which cuts the children from the root's extents. The offset is
    // measured anew for each component, as growLeaf may have moved the centre.
    for (cSpacePartitionComponent* component : root->components) {
        glm::vec4 h, c;
        getBoundsOf(tree, component, h, c);
        const glm::vec4 d = c - root->centre;
        const float ex = h.x + std::fabs(d.x);
        const float ez = h.z + std::fabs(d.z);
        if (ex > root->halfExtents.x || ez > root->halfExtents.z)
            growLeaf(root, signedBy(std::max(ex - root->halfExtents.x, 0.0f), d.x),
                     signedBy(std::max(ez - root->halfExtents.z, 0.0f), d.z));
    }
    subdivide(root);
}

// Picks, for a plane, the node corner farthest along its normal (corners[0]) and the diagonally
// opposite, nearest one (corners[1]). A normal of (1, 0, -1) gives 1, at (+x, -z), and 2. A zero
// component counts as negative, which is harmless because both choices then lie equally far along
// that axis.
void cQuadTreeSceneManager::setPlaneCorners(tFlatPlane& plane)
{
    const bool alongX = plane.normal.x > 0.0f;
    const bool alongZ = plane.normal.z > 0.0f;
    if (alongX && alongZ) {
        plane.corners[0] = 0;
        plane.corners[1] = 3;
    } else if (alongX) {
        plane.corners[0] = 1;
        plane.corners[1] = 2;
    } else if (alongZ) {
        plane.corners[0] = 2;
        plane.corners[1] = 1;
    } else {
        plane.corners[0] = 3;
        plane.corners[1] = 0;
    }
}

// Needs planes prepared by setPlaneCorners; two corners per plane then decide for all four. With
// corners at ±2 and normal (1, 0, 0), distance 3 gives 2 - 3 < 0, so the node is OUTSIDE; distance
// 1 gives 1 and -3, so it is INTERSECTING. A corner exactly on the plane counts as inside, and
// with no planes the answer is INSIDE.
uint8_t cQuadTreeSceneManager::planeTest(const glm::vec4* corners, const tFlatPlane* planes, int nPlanes)
{
    uint8_t result = cQuadTreeLeaf::INSIDE;
    for (int i = 0; i < nPlanes; ++i) {
        const glm::vec3 n(planes[i].normal);
        if (glm::dot(glm::vec3(corners[planes[i].corners[0]]), n) - planes[i].distance < 0.0f)
            return cQuadTreeLeaf::OUTSIDE;
        // The loop goes on after a crossing, since a later plane may still put the whole node
        // outside.
        if (glm::dot(glm::vec3(corners[planes[i].corners[1]]), n) - planes[i].distance < 0.0f)
            result = cQuadTreeLeaf::INTERSECTING;
    }
    return result;
}
