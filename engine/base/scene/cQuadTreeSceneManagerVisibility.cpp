// cQuadTreeSceneManager: the cameras, their flattened frustums and the per-frame visibility
// pass that shows and hides the components of whole subtrees in the cameras' render targets.

#include "engine/base/ICamera.h"
#include "engine/base/ILightComponent.h"
#include "engine/base/ILodData.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// The renderer's type of the cascaded shadow map, whose cameras cull the shadow tree.
constexpr int32_t TARGET_SHADOW_MAP = 4;
// The LOD keys of the shadow and depth-stencil materials.
constexpr float SHADOW_KEY = -3.0f;
constexpr float DEPTH_STENCIL_KEY = -8.0f;
// The name the assertions report the state by.
constexpr uint8_t OUTSIDE = cQuadTreeLeaf::OUTSIDE;

// Copies sixteen consecutive floats in memory order, so index [3] of the result holds elements 12
// to 14 as the translation. Callers rely on that to read positions.
glm::mat4 matrixAt(const float* values)
{
    glm::mat4 m;
    std::memcpy(&m[0][0], values, sizeof(m));
    return m;
}

// The inverse, taken in double precision where nothing over- or underflows; false for a singular
// matrix, one with elements that are not plain numbers, or one whose inverse a float cannot hold.
// The crash report traps those faults, so none of them may happen on the way.
bool inverseOf(const glm::mat4& m, glm::mat4& inverse)
{
    // Looks at the bits rather than comparing floats, because the comparison itself could fault on
    // such values. Zero passes: its exponent and its mantissa are both 0.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            uint32_t bits;
            std::memcpy(&bits, &m[c][r], sizeof(bits));
            const uint32_t exponent = bits >> 23 & 0xFF;
            // Infinite, not a number, or denormal (which even a conversion would trap on).
            if (exponent == 0xFF || (exponent == 0 && (bits & 0x7FFFFF) != 0))
                return false;
        }
    }
    const glm::dmat4 wide(m);
    if (glm::determinant(wide) == 0.0)
        return false;
    const glm::dmat4 back = glm::inverse(wide);
    // The limits lie just inside the range of normal floats, so the narrowing below neither
    // overflows nor makes a denormal. An element of 1e-40 is refused, while an exact 0 is kept.
    // The negated comparison also refuses an element that is not a number. On failure the output
    // matrix stays unwritten.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (back[c][r] != 0.0 && !(std::fabs(back[c][r]) >= 1e-37 && std::fabs(back[c][r]) <= 1e37))
                return false;
    inverse = glm::mat4(back);
    return true;
}

// The ground normal (dz, 0, -dx) of the line from b to a, normalised; zero for a point.
glm::vec3 groundNormal(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 d = a - b;
    // The height difference is left out, so only the ground direction counts. With a = (3, 0, 4)
    // and b at the origin, n is (4, 0, -3) and the result (0.8, 0, -0.6).
    const glm::vec3 n(d.z, 0.0f, -d.x);
    const float length = glm::length(n);
    return length > 0.0f ? n / length : glm::vec3(0.0f);
}

// The four ground corners of a component's world bounds, in the node-corner order.
void componentCorners(cSpacePartitionComponent* component, glm::vec4* corners)
{
    // getWorldBounds gives the half extents first and the centre second. The corner order must
    // stay that of updateCorners, because planeTest picks corners by the indices that
    // setPlaneCorners stored.
    glm::vec4 h, c;
    component->getWorldBounds(h, c);
    corners[0] = glm::vec4(c.x + h.x, 0.0f, c.z + h.z, 0.0f);
    corners[1] = glm::vec4(c.x + h.x, 0.0f, c.z - h.z, 0.0f);
    corners[2] = glm::vec4(c.x - h.x, 0.0f, c.z + h.z, 0.0f);
    corners[3] = glm::vec4(c.x - h.x, 0.0f, c.z - h.z, 0.0f);
}

// Every node of the tree, depth first.
template <class F> void forEachNode(cQuadTreeLeaf* leaf, F&& visit)
{
    // Ends the recursion at empty quadrants. A node is visited before its children, whose pointers
    // are read only after the visit.
    if (!leaf)
        return;
    visit(leaf);
    for (cQuadTreeLeaf* child : leaf->leaf)
        forEachNode(child, visit);
}

} // namespace

// ---- cameras ------------------------------------------------------------------------------

void cQuadTreeSceneManager::addCamera(ICamera* camera, IRenderTarget* renderTarget)
{
    // A node keeps the states of 64 cameras.
    const size_t nCamera = cameras.size();
    if (!KV_ASSERT(BASE, nCamera < size_t(cQuadTreeLeaf::MAX_CAMERAS)) || !KV_ASSERT(BASE, renderTarget != NULL))
        return;
    // The index of the new camera is also its slot in the state arrays of the nodes, so the two
    // must stay in step; removeCamera closes the gap when one goes.
    const size_t leafID = nCamera;
    cameras.emplace_back();
    tQuadTreeCamera& record = cameras.back();
    // The individual components start out shown, and the next visible pass moves those outside the
    // frustum to the invisible list.
    for (cSpacePartitionComponent* component : individualComponents) {
        record.visibleIndividuals.push_back(component);
        if (IRenderComponent* render = component->getRenderComponent())
            renderTarget->setRenderComponentVisible(render, 1, 0.0f);
    }
    record.tree = renderTarget->getType() == TARGET_SHADOW_MAP ? shadowTree : boundsTree;
    forEachNode(record.tree->root, [&](cQuadTreeLeaf* leaf) {
        // Everything starts as inside and is shown, so the visible list needs only the root to
        // stand for the whole tree. The first visible pass then narrows this down from the root.
        leaf->state[leafID] = cQuadTreeLeaf::INSIDE;
        leaf->previousState[leafID] = cQuadTreeLeaf::NOT_TESTED;
        for (cSpacePartitionComponent* component : leaf->components)
            if (IRenderComponent* render = component->getRenderComponent())
                renderTarget->setRenderComponentVisible(render, 1, 0.0f);
    });
    record.visibleLeafs.push(record.tree->root);
    record.camera = camera;
    record.renderTarget = renderTarget;
}

void cQuadTreeSceneManager::removeCamera(ICamera* camera, IRenderTarget* renderTarget)
{
    const size_t nPair = cameras.size();
    size_t i = 0;
    // Camera and target are compared together, because one camera may be registered with several
    // targets.
    while (i < nPair && !(cameras[i].camera == camera && cameras[i].renderTarget == renderTarget))
        ++i;
    if (!KV_ASSERT(BASE, i != nPair))
        return;

    tQuadTreeCamera& record = cameras[i];
    // Everything the camera showed is hidden: the whole tree is walked from the visible list.
    while (cQuadTreeLeaf* leaf = record.visibleLeafs.pop()) {
        // A child may be in the list in its own right already, as happens below an intersecting
        // node. The check keeps it from being queued twice.
        for (cQuadTreeLeaf* child : leaf->leaf)
            if (child && !record.visibleLeafs.contain(child))
                record.visibleLeafs.push(child);
        setNodeVisible(record, leaf, 0, 0.0f);
        leaf->state[i] = cQuadTreeLeaf::NOT_TESTED;
        leaf->previousState[i] = cQuadTreeLeaf::NOT_TESTED;
    }
    for (cSpacePartitionComponent* component : record.visibleIndividuals)
        if (IRenderComponent* render = component->getRenderComponent())
            renderTarget->setRenderComponentVisible(render, 0, 0.0f);
    // Ends the life of the record reference, so the lists must have been emptied and the
    // components hidden before this.
    cameras.erase(cameras.begin() + static_cast<std::ptrdiff_t>(i));

    // The later cameras move one index down in every node.
    for (cQuadTree* tree : {boundsTree, shadowTree})
        forEachNode(tree->root, [&](cQuadTreeLeaf* leaf) {
            // With i = 2, 61 bytes move from slots 3 to 63 into slots 2 to 62, and slot 63 is
            // marked untested. The ranges overlap, hence memmove. Both trees are shifted, since
            // one index counts the cameras of both.
            const size_t later = cQuadTreeLeaf::MAX_CAMERAS - i - 1;
            std::memmove(&leaf->state[i], &leaf->state[i + 1], later);
            std::memmove(&leaf->previousState[i], &leaf->previousState[i + 1], later);
            leaf->state[cQuadTreeLeaf::MAX_CAMERAS - 1] = cQuadTreeLeaf::NOT_TESTED;
            leaf->previousState[cQuadTreeLeaf::MAX_CAMERAS - 1] = cQuadTreeLeaf::NOT_TESTED;
        });
}

// Brings the nodes back to the state addCamera leaves them in: all inside, all shown, and the root
// alone in the visible list. The individual components keep their lists.
void cQuadTreeSceneManager::resetVisibility()
{
    for (size_t i = 0; i < cameras.size(); ++i) {
        tQuadTreeCamera& record = cameras[i];
        record.invisibleLeafs.clear();
        while (cQuadTreeLeaf* leaf = record.visibleLeafs.pop()) {
            // Subtrees marked outside are skipped here because their components are hidden
            // already.
            for (cQuadTreeLeaf* child : leaf->leaf)
                if (child && child->state[i] != cQuadTreeLeaf::OUTSIDE && !record.visibleLeafs.contain(child))
                    record.visibleLeafs.push(child);
            setNodeVisible(record, leaf, 0, 0.0f);
        }
        forEachNode(record.tree->root, [&](cQuadTreeLeaf* leaf) {
            setNodeVisible(record, leaf, 1, 0.0f);
            leaf->state[i] = cQuadTreeLeaf::INSIDE;
        });
        record.visibleLeafs.push(record.tree->root);
    }
    // The next pass has to be a visible one: the invisible lists are empty now, and only the
    // visible lists hold a root to start from.
    visibilityToggle = 0;
}

// Covers the node's own components and not those of its children, so callers walk the subtree
// themselves.
void cQuadTreeSceneManager::setNodeVisible(const tQuadTreeCamera& record, cQuadTreeLeaf* leaf, uint8_t visible,
                                           float distance)
{
    for (cSpacePartitionComponent* component : leaf->components)
        if (IRenderComponent* render = component->getRenderComponent())
            record.renderTarget->setRenderComponentVisible(render, visible, distance);
}

void cQuadTreeSceneManager::showNode(const tQuadTreeCamera& record, cQuadTreeLeaf* leaf,
                                     const glm::vec4& cameraPosition)
{
    for (cSpacePartitionComponent* component : leaf->components) {
        IRenderComponent* render = component->getRenderComponent();
        if (!render)
            continue;
        // The distance runs from the camera to the object's origin, the translation of its
        // transform, and not to the centre of its bounds.
        const glm::vec3 position(matrixAt(component->getObjectTranform())[3]);
        record.renderTarget->setRenderComponentVisible(render, 1,
                                                       glm::distance(glm::vec3(cameraPosition), position));
        if (lights.empty())
            continue;
        cNearData* nearData = component->getNearData();
        if (nearData) {
            // The light pointers are copied in place without resizing, so near data takes them
            // only when its list has exactly as many entries as the scene has lights. An empty
            // list is passed over, and any other length is reported and left as it was.
            const size_t nLight = nearData->lights.size();
            if (nLight == lights.size())
                std::copy(lights.begin(), lights.end(), nearData->lights.begin());
            else if (nLight != 0)
                LOG_ASSERT_TEXT(BASE, "FAILED");
        }
        if (!secondLights.empty())
            LOG_ASSERT_TEXT(BASE, "FAILED");
    }
}

// ---- the flattened frustum ----------------------------------------------------------------

int cQuadTreeSceneManager::buildFlatFrustum(ICamera* camera, tFlatPlane* out)
{
    const glm::mat4 projection = matrixAt(camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    // For most cameras this matrix is used as camera-to-world as it stands, which is also why
    // resolve() reads the camera position from its [3]. For CAMERA_SUN it is inverted first.
    glm::mat4 world = matrixAt(camera->getViewMatrix());
    // A camera that has not built its matrices yet has no frustum: no plane hides anything.
    glm::mat4 inverseProjection;
    if (!inverseOf(projection, inverseProjection) ||
        (camera->classId == ClassID::CAMERA_SUN && !inverseOf(matrixAt(camera->getViewMatrix()), world)))
        return 0;
    // Engine row vectors: a point times inverse(projection) times world.
    const glm::mat4 back = world * inverseProjection;
    glm::vec3 p[8];
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corners i and i + 4 differ only in
    // depth. For i = 5 the corner is (1, -1, 1). The loops below depend on this numbering.
    for (int i = 0; i < 8; ++i) {
        glm::vec4 q = back * glm::vec4(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 1.0f);
        // A corner with w = 0 is kept undivided to avoid a division by zero.
        if (q.w != 0.0f)
            q /= q.w;
        p[i] = glm::vec3(q.x, 0.0f, q.z);
    }

    int count = 0;
    // Adds a plane unless one with nearly the same direction is there already: a dot product above
    // 0.99 means less than about 8 degrees apart. The first one stored wins, whatever the
    // distances. There is no bounds check here, so both loops test count against 8 before they
    // call it.
    auto store = [&](const glm::vec3& n, const glm::vec3& onEdge) {
        for (int k = 0; k < count; ++k)
            if (glm::dot(glm::vec3(out[k].normal), n) > 0.99f)
                return;
        out[count].normal = glm::vec4(n, 0.0f);
        out[count].distance = glm::dot(n, onEdge);
        setPlaneCorners(out[count]);
        ++count;
    };

    // Side edges: near corner i to far corner i + 4, kept when the other near corners lie on
    // one side; turned so that they lie on its positive side.
    for (int i = 0; i < 4 && count < 8; ++i) {
        glm::vec3 n = groundNormal(p[i], p[i + 4]);
        // The edge falls onto a single ground point and has no direction to take a normal from.
        if (n == glm::vec3(0.0f))
            continue;
        // A corner exactly on the line counts for neither side, so it cannot reject the edge.
        int positive = 0, negative = 0;
        for (int j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            const float side = glm::dot(p[j] - p[i], n);
            positive += side > 0.0f;
            negative += side < 0.0f;
        }
        // With corners on both sides the edge runs through the flattened frustum instead of along
        // its outline, and a plane there would cut off visible ground.
        if (positive && negative)
            continue;
        if (negative)
            n = -n;
        store(n, p[i]);
    }
    // Face edges of the near and the far face, turned towards the other face.
    static const int PAIRS[8][2] = {{0, 1}, {1, 3}, {2, 0}, {3, 2}, {4, 5}, {5, 7}, {6, 4}, {7, 6}};
    for (const auto& pair : PAIRS) {
        if (count >= 8)
            break;
        const glm::vec3& a = p[pair[0]];
        const glm::vec3& b = p[pair[1]];
        // Pairs such as {1, 3} differ only in y. For a level camera both ends fall on the same
        // ground point, which leaves no usable edge.
        if (glm::distance(a, b) < 0.01f)
            continue;
        glm::vec3 n = groundNormal(a, b);
        // The same corner on the opposite face: pair {0, 1} takes p[4], pair {4, 5} takes p[0].
        // Its side of the edge is the one the normal must point to.
        const glm::vec3& reference = p[pair[0] < 4 ? pair[0] + 4 : pair[0] - 4];
        const float referenceSide = glm::dot(reference - a, n);
        bool accepted = true;
        const int face = pair[0] < 4 ? 0 : 4;
        // The two remaining corners of the face must not lie across the edge from the reference;
        // if one does, the edge is not on the outline. A side of exactly 0 rejects nothing.
        for (int j = face; j < face + 4; ++j) {
            if (j == pair[0] || j == pair[1])
                continue;
            const float side = glm::dot(p[j] - a, n);
            if ((side > 0.0f && referenceSide < 0.0f) || (side < 0.0f && referenceSide > 0.0f))
                accepted = false;
        }
        if (!accepted)
            continue;
        if (referenceSide < 0.0f)
            n = -n;
        store(n, a);
    }
    // Can be less than 8, as duplicates and inner edges were left out; only the first count
    // entries of the output are filled.
    return count;
}

// ---- the per-frame pass -------------------------------------------------------------------

void cQuadTreeSceneManager::dropComponentsWithoutShadow(cQuadTreeLeaf* leaf)
{
    // j advances only when a component stays, because takeOut moves the last entry into the freed
    // place and that one has to be looked at too. A component without a render component or LOD
    // data is dropped as well.
    for (size_t j = 0; j < leaf->components.size();) {
        IRenderComponent* render = leaf->components[j]->getRenderComponent();
        ILodData* lodData = render ? render->getLodData() : nullptr;
        if (lodData && (lodData->getMaterial(SHADOW_KEY) || lodData->getMaterial(DEPTH_STENCIL_KEY))) {
            ++j;
            continue;
        }
        takeOut(leaf, j, true);
    }
}

bool cQuadTreeSceneManager::resolve()
{
    // Marking the roots untested makes their next result count as a change for whichever camera
    // tests them, so an intersecting root lists its children. The shadow tree is thinned out
    // before updateTree, while only its root needs looking at and before the root grows to hold
    // its components.
    if (!built) {
        std::memset(boundsTree->root->state, cQuadTreeLeaf::NOT_TESTED, sizeof(boundsTree->root->state));
        updateTree(boundsTree);
        dropComponentsWithoutShadow(shadowTree->root);
        std::memset(shadowTree->root->state, cQuadTreeLeaf::NOT_TESTED, sizeof(shadowTree->root->state));
        updateTree(shadowTree);
        built = 1;
    }
    for (size_t i = 0; i < cameras.size(); ++i) {
        ICamera* camera = cameras[i].camera;
        if (!camera)
            continue;
        const glm::vec4 position = matrixAt(camera->getViewMatrix())[3];
        // The planes are members shared by all cameras and read by both test methods, so they have
        // to be rebuilt right before each camera's test.
        nPlanes = buildFlatFrustum(camera, planes);
        if (visibilityToggle)
            testInvisibleLeafs(static_cast<uint8_t>(i), position);
        else
            testVisibleLeafs(static_cast<uint8_t>(i));
    }
    // Each camera's visible lists are re-tested on one pass, its invisible lists on the next.
    valid = 1;
    // Flips once per call and not per camera, so all cameras are in the same phase. A node that
    // comes into view during a visible pass is therefore shown on the following one.
    visibilityToggle = !visibilityToggle;
    return true;
}

void cQuadTreeSceneManager::testVisibleLeafs(uint8_t leafID)
{
    tQuadTreeCamera& record = cameras[leafID];
    cQuadTreeLeafQueue& list = record.visibleLeafs;
    // The list shrinks and grows during the walk; what is appended is walked too.
    for (uint32_t k = 0; k < list.getNElem();) {
        cQuadTreeLeaf* ltmp = list.getElem(k);
        // The parent's whole subtree is hidden by the work stack, so the node needs no entry of
        // its own. After a removal k stays, because another entry now stands there.
        if (ltmp->parent && ltmp->parent->state[leafID] == cQuadTreeLeaf::OUTSIDE) {
            list.remove(k);
            continue;
        }
        // An inside parent covers its subtree, and its own entry or that of an ancestor is enough.
        // The node is marked inside so that its own listed children drop out in the same way.
        if (ltmp->parent && ltmp->parent->state[leafID] == cQuadTreeLeaf::INSIDE) {
            list.remove(k);
            ltmp->previousState[leafID] = ltmp->state[leafID];
            ltmp->state[leafID] = cQuadTreeLeaf::INSIDE;
            continue;
        }
        KV_ASSERT(BASE, ltmp->state[leafID] != OUTSIDE);
        ltmp->previousState[leafID] = ltmp->state[leafID];
        ltmp->state[leafID] = planeTest(ltmp->corners, planes, nPlanes);
        // No change means nothing to switch. The children of a node that is still intersecting
        // have entries of their own in one of the two lists.
        if (ltmp->state[leafID] == ltmp->previousState[leafID]) {
            ++k;
            continue;
        }
        if (ltmp->state[leafID] == cQuadTreeLeaf::OUTSIDE) {
            KV_ASSERT(BASE, ltmp->parent == NULL || ltmp->parent->state[leafID] != OUTSIDE);
            // Hiding waits until the walk is over; the work stack keeps the node, which is already
            // marked outside, for the loop below.
            list.remove(k);
            workStack.push(ltmp);
            continue;
        }
        // The children join the list untested: a child marked intersecting would count as
        // unchanged when it is intersecting too, and its own children would never be reached,
        // so that nothing below it were ever culled.
        if (ltmp->state[leafID] == cQuadTreeLeaf::INTERSECTING)
            for (cQuadTreeLeaf* child : ltmp->leaf)
                if (child && !list.contain(child)) {
                    child->state[leafID] = cQuadTreeLeaf::NOT_TESTED;
                    list.push(child);
                }
        // A node that turned inside shows nothing here. Its hidden descendants are in the
        // invisible list, and testInvisibleLeafs shows them on the next pass when it finds their
        // parent inside.
        ++k;
    }

    // What left the frustum: its top nodes join the invisible list, the whole subtree is hidden.
    while (cQuadTreeLeaf* ltmp = workStack.pop()) {
        // Children get here only after their parent was marked outside, so of a subtree that left
        // just the top node is listed.
        if (!ltmp->parent || ltmp->parent->state[leafID] != cQuadTreeLeaf::OUTSIDE) {
            KV_ASSERT(BASE, ltmp->state[leafID] == OUTSIDE);
            record.invisibleLeafs.push(ltmp);
        }
        // A child that is outside already has a hidden subtree and is not walked again. Its old
        // entry in the invisible list is dropped by the next invisible pass, which sees the parent
        // outside.
        for (int j = 0; j < 4; ++j)
            if (ltmp->leaf[j] && ltmp->leaf[j]->state[leafID] != cQuadTreeLeaf::OUTSIDE) {
                workStack.push(ltmp->leaf[j]);
                ltmp->leaf[j]->previousState[leafID] = ltmp->leaf[j]->state[leafID];
                ltmp->leaf[j]->state[leafID] = cQuadTreeLeaf::OUTSIDE;
                KV_ASSERT(BASE, ltmp->leaf[j]->state[leafID] == OUTSIDE);
            }
        setNodeVisible(record, ltmp, 0, FLT_MAX);
    }

    std::vector<cSpacePartitionComponent*>& shown = record.visibleIndividuals;
    for (size_t j = 0; j < shown.size();) {
        glm::vec4 corners[4];
        componentCorners(shown[j], corners);
        if (planeTest(corners, planes, nPlanes) != cQuadTreeLeaf::OUTSIDE) {
            ++j;
            continue;
        }
        if (IRenderComponent* render = shown[j]->getRenderComponent())
            record.renderTarget->setRenderComponentVisible(render, 0, 0.0f);
        // The component is handed over before its slot is overwritten by the last one. j stays, so
        // the component moved into the slot is tested next.
        record.invisibleIndividuals.push_back(shown[j]);
        shown[j] = shown.back();
        shown.pop_back();
    }
}

void cQuadTreeSceneManager::testInvisibleLeafs(uint8_t leafID, const glm::vec4& cameraPosition)
{
    tQuadTreeCamera& record = cameras[leafID];
    cQuadTreeLeafQueue& list = record.invisibleLeafs;
    // The cameras' invisible lists by camera index, as the assertion names them.
    struct tInvisibleLists {
        tQuadTreeCamera* records;
        cQuadTreeLeafQueue* operator[](size_t i) const { return &records[i].invisibleLeafs; }
    };
    const tInvisibleLists invisibleLeafList{cameras.data()};
    for (uint32_t k = 0; k < list.getNElem();) {
        cQuadTreeLeaf* ltmp = list.getElem(k);
        // The parent's entry, or that of an ancestor, stands for this node while the parent is
        // outside.
        if (ltmp->parent && ltmp->parent->state[leafID] == cQuadTreeLeaf::OUTSIDE) {
            KV_ASSERT(BASE, invisibleLeafList[leafID]->contain(ltmp));
            list.remove(k);
            continue;
        }
        // The parent turned inside, so the node is shown without a plane test of its own.
        if (ltmp->parent && ltmp->parent->state[leafID] == cQuadTreeLeaf::INSIDE) {
            ltmp->previousState[leafID] = ltmp->state[leafID];
            ltmp->state[leafID] = cQuadTreeLeaf::INSIDE;
            list.remove(k);
            workStack.push(ltmp);
            continue;
        }
        KV_ASSERT(BASE, ltmp->state[leafID] == OUTSIDE);
        ltmp->previousState[leafID] = ltmp->state[leafID];
        ltmp->state[leafID] = planeTest(ltmp->corners, planes, nPlanes);
        if (ltmp->state[leafID] == ltmp->previousState[leafID]) {
            ++k;
            continue;
        }
        list.remove(k);
        // The children are appended to the list being walked and are therefore tested in this same
        // pass. If one turns out inside it goes to the work stack; if another is still outside it
        // simply stays in the list as a hidden top node.
        if (ltmp->state[leafID] == cQuadTreeLeaf::INTERSECTING)
            for (int l = 0; l < 4; ++l)
                if (ltmp->leaf[l]) {
                    ltmp->leaf[l]->previousState[leafID] = ltmp->leaf[l]->state[leafID];
                    ltmp->leaf[l]->state[leafID] = cQuadTreeLeaf::OUTSIDE;
                    KV_ASSERT(BASE, ltmp->leaf[l]->state[leafID] == OUTSIDE);
                    list.push(ltmp->leaf[l]);
                }
        // Reached by inside and intersecting nodes alike: an intersecting node shows its own
        // components, while its children were listed to be decided one by one.
        workStack.push(ltmp);
    }

    // What entered the frustum: shown, with inside nodes passing inside on to their subtrees.
    while (cQuadTreeLeaf* ltmp = workStack.pop()) {
        if (ltmp->parent && ltmp->parent->state[leafID] == cQuadTreeLeaf::INSIDE) {
            ltmp->previousState[leafID] = ltmp->state[leafID];
            ltmp->state[leafID] = cQuadTreeLeaf::INSIDE;
        }
        // An inside node takes its whole subtree along. The children are marked before they are
        // pushed, so they pass the state on when they are popped.
        if (ltmp->state[leafID] == cQuadTreeLeaf::INSIDE)
            for (cQuadTreeLeaf* child : ltmp->leaf)
                if (child) {
                    child->previousState[leafID] = child->state[leafID];
                    child->state[leafID] = cQuadTreeLeaf::INSIDE;
                    workStack.push(child);
                }
        // Nodes below an inside parent are covered by it. An intersecting parent covers nothing,
        // so its visible children are listed beside it.
        if (!ltmp->parent || ltmp->parent->state[leafID] != cQuadTreeLeaf::INSIDE)
            record.visibleLeafs.push(ltmp);
        showNode(record, ltmp, cameraPosition);
    }

    std::vector<cSpacePartitionComponent*>& hidden = record.invisibleIndividuals;
    // The mirror of the loop in testVisibleLeafs, with the same swap with the last entry; a
    // component that is still outside is the one that stays.
    for (size_t j = 0; j < hidden.size();) {
        glm::vec4 corners[4];
        componentCorners(hidden[j], corners);
        if (planeTest(corners, planes, nPlanes) == cQuadTreeLeaf::OUTSIDE) {
            ++j;
            continue;
        }
        if (IRenderComponent* render = hidden[j]->getRenderComponent())
            record.renderTarget->setRenderComponentVisible(render, 1, 0.0f);
        record.visibleIndividuals.push_back(hidden[j]);
        hidden[j] = hidden.back();
        hidden.pop_back();
    }
}

void cQuadTreeSceneManager::getShadowCasterBounds(ICamera* camera, glm::vec4& centre, glm::vec4& halfExtents, void*)
{
    // Local planes leave the members that resolve() uses untouched. Without a camera there are no
    // planes, and the whole shadow tree is measured.
    tFlatPlane casterPlanes[8];
    const int nCasterPlanes = camera ? buildFlatFrustum(camera, casterPlanes) : 0;
    // Starts inside out, so the first corner replaces both limits. If even the root is outside, no
    // corner is taken and the result is a centre of 0 with half extents of -100000.
    glm::vec3 minimum(100000.0f), maximum(-100000.0f);
    std::vector<cQuadTreeLeaf*> stack{shadowTree->root};
    while (!stack.empty()) {
        cQuadTreeLeaf* leaf = stack.back();
        stack.pop_back();
        // Skipping the children as well relies on nodes enclosing their descendants, which
        // growLeaf keeps up by passing growth on to the ancestors.
        if (planeTest(leaf->corners, casterPlanes, nCasterPlanes) == cQuadTreeLeaf::OUTSIDE)
            continue;
        // Bits 0, 1 and 2 of k choose the sign of the x, y and z extent. The box is built from
        // node bounds and not from single components, so it can be larger than the casters need.
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 corner = glm::vec3(leaf->centre) + glm::vec3(k & 1 ? leaf->halfExtents.x : -leaf->halfExtents.x,
                                                                         k & 2 ? leaf->halfExtents.y : -leaf->halfExtents.y,
                                                                         k & 4 ? leaf->halfExtents.z : -leaf->halfExtents.z);
            minimum = glm::min(minimum, corner);
            maximum = glm::max(maximum, corner);
        }
        for (cQuadTreeLeaf* child : leaf->leaf)
            if (child)
                stack.push_back(child);
    }
    // From a minimum of (-10, 0, -10) and a maximum of (30, 20, 10) come half extents of (20, 10,
    // 10) and a centre of (10, 10, 0).
    const glm::vec3 half = (maximum - minimum) * 0.5f;
    halfExtents = glm::vec4(half, 0.0f);
    centre = glm::vec4(half + minimum, 0.0f);
}
