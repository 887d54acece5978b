#include "engine/render/cRenderTarget.h"

#include "engine/base/ICamera.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/base/cTransform.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/prefetch.h"
#include "engine/render/IRender.h"
#include "engine/render/cObjectPicker.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTargetTexture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

uint32_t cRenderTarget::nextIndex = 0;
uint64_t cRenderTarget::freeBits = 0;

uint32_t cRenderTarget::takeIndex()
{
    if (freeBits) {
        const auto index = static_cast<uint32_t>(std::countr_zero(freeBits));
        freeBits &= freeBits - 1;
        return index;
    }
    return nextIndex++;
}

namespace {

constexpr uint32_t SORTED_STATES[3] = {ALPHA_BLEND, 5, TEXT_2D};

uint8_t targetStateFlags(IBase* object)
{
    auto* resource = dynamic_cast<IRenderResource*>(object);
    return resource ? resource->getStateFlags() : 0;
}

// Whether the shader and every texture of the material carry the flag.
bool materialResourcesHave(IMaterial* material, uint8_t flag)
{
    IShader* shader = material->getShader();
    if (shader && !(targetStateFlags(shader) & flag))
        return false;
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        if (texture && !(targetStateFlags(texture) & flag))
            return false;
    }
    return true;
}

// Entries point to components spread over the heap, and every draw's first touch of its
// component used to wait on memory, line after line. The sort keys, a few nanoseconds an
// entry, ask for the components well ahead. A draw's own memory traffic (the driver's) pushes
// out what was fetched for the draws after it, so the drawing loop asks for all the lines of
// the component it is about to draw (and of the next) at once: they arrive together instead
// of one after another.
constexpr uint32_t SORT_KEY_PREFETCH_AHEAD = 16;

// Three squares of a difference below this stay below the largest float.
constexpr float FARTHEST_DIFFERENCE = 1e18f;

// Asks for the line a sort key reads: the world position, with the hidden flag.
void prefetchKey(cRenderComponent* component)
{
    prefetchLine(component->getWorldPosition());
}

// Asks for the lines a draw reads: the matrix, the colour with the per-draw pointers, and the
// key's line.
void prefetchDrawn(cRenderComponent* component)
{
    prefetchLine(component->getMatrixPointer());
    prefetchLine(component->getColor());
    prefetchKey(component);
}

constexpr uint32_t ENTRY_PREFETCH_AHEAD = 8;

glm::mat4 matrixOf(const float* values)
{
    return glm::make_mat4(values);
}

} // namespace

cRenderTarget::cRenderTarget()
    : renderer(gKernel ? dynamic_cast<IRender*>(gKernel->instance(ClassID::RENDER)) : nullptr),
      index(takeIndex()),
      targetBit(index < 64 ? uint64_t(1) << index : 0),
      entries(new tEntry[MAX_NUM_RENDER_COMPONENT_LIST])
{
    if (!targetBit)
        LOG_WRN(RENDER, "Render target %u made while 64 others hold components: it draws nothing.", index);
    classId = ClassID::RENDER_TARGET;
    setName("");
    stateFlags = RESOURCE_LOADED;
    for (cRenderTargetTexture*& view : textures)
        view = new cRenderTargetTexture;
}

cRenderTarget::~cRenderTarget()
{
    if (camera && camera->getTransform())
        camera->getTransform()->unRegisterUpdatePointer(viewMatrix);
    for (cRenderTargetTexture* view : textures)
        delete view;
    delete picker;
    if (targetBit && memberCount == 0)
        freeBits |= targetBit;
}

// ---------------------------------------------------------------------------------------------
// The node

void cRenderTarget::print()
{
    if (!subTargetFlag && renderer)
        renderer->printRenderTarget(this);
}

void cRenderTarget::echo()
{
    LOG_ECHO(RENDER, "width: %d height: %d", width, height);
    LOG_ECHO(RENDER, "number of render components: %d", static_cast<int>(nListed));
}

void cRenderTarget::insert(cDependencyGraph* graph, int word)
{
    if (!graph)
        return;
    for (IRenderTarget* sub : subRenderTargets) {
        graph->queueLink(this, sub, word, 0);
        sub->insert(graph, word);
    }
    settleEntries();
    for (uint32_t i = 0; i < nRenderComponentList; ++i)
        graph->queueLink(entries[i].component, this, 1, 0);
}

void cRenderTarget::remove(cDependencyGraph* graph)
{
    if (!graph)
        return;
    for (IRenderTarget* sub : subRenderTargets) {
        graph->removeLink(this, sub);
        sub->remove(graph);
    }
    settleEntries();
    for (uint32_t i = 0; i < nRenderComponentList; ++i)
        graph->removeLink(entries[i].component, this);
}

bool cRenderTarget::resolve()
{
    if ((!subTargetFlag || type == IRender::RENDER_TARGET_CUBE_FACE) && renderer) {
        renderer->setRenderTarget(this);
        renderer->setSubstituteTexture1(substituteTexture);
        if (shadowTargets[0] && shadowTargets[1] && shadowTargets[2]) {
            renderer->setSubstituteTexture2(shadowTargets[0]->getDepthTexture());
            renderer->setSubstituteTexture3(shadowTargets[1]->getDepthTexture());
            renderer->setSubstituteTexture4(shadowTargets[2]->getDepthTexture());
            for (uint8_t split = 0; split < 3; ++split)
                if (auto* shadow = dynamic_cast<cRenderTarget*>(shadowTargets[split]))
                    if (const float* matrix = shadow->getSplitMatrix())
                        renderer->setShadowSplitMatrix(matrix, split);
        } else {
            renderer->setSubstituteTexture2(nullptr);
            renderer->setSubstituteTexture3(nullptr);
            renderer->setSubstituteTexture4(nullptr);
        }
        // The draw walks every component anyway: the keys of the regions that are not sorted
        // are made there, in the same visit, instead of in a pass of their own.
        computeSortKeys(updateCameraMatrices(), SORTED_REGIONS_ONLY);
        sortRegions();
        drawEntries();
        drawQueriesAndWindowComponents();
        if (frameCounter != FRAME_COUNTER_STOPPED)
            frameCounter = frameCounter > 5 ? 1 : frameCounter + 1;
    }
    valid = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// A frame

glm::vec3 cRenderTarget::updateCameraMatrices()
{
    if (!renderer)
        return glm::vec3(0.0f);
    if (camera) {
        // The target's own proportions: a target that fills a part of the window (a split-screen
        // half, W x H/2) drawn with the window's would come out squashed to half its height. A
        // target the window's size has the window's proportions anyway.
        const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height)
                                        : renderer->getAspectRatio();
        const float* proj = camera->getProjectionMatrix(aspect, renderer->getFov(), NEAR_DISTANCE, FAR_DISTANCE);
        if (KV_ASSERT(RENDER, proj != NULL)) {
            std::memcpy(projectionMatrix, proj, sizeof(projectionMatrix));
            renderer->setProjectionMatrix(projectionMatrix);
        }
    }
    renderer->setViewMatrix(viewMatrix);
    const glm::vec3 position = glm::vec3(glm::inverse(matrixOf(viewMatrix))[3]);

    if (type == IRender::RENDER_TARGET_SHADOW_MAP && camera) {
        const float* view = camera->getViewMatrix();
        renderer->setViewMatrix(view);
        // View x projection in the engine's row order is P * V in glm's.
        const glm::mat4 split = matrixOf(projectionMatrix) * matrixOf(view);
        renderer->setShadowSplitMatrix(glm::value_ptr(split), 0);
    }
    return position;
}

void cRenderTarget::computeSortKeys(const glm::vec3& cameraPosition, tKeysMade made)
{
    settleEntries();
    keysLeftToDraw = made == SORTED_REGIONS_ONLY;
    keyEye = cameraPosition;
    const auto computeRange = [&](uint32_t begin, uint32_t end) {
        for (uint32_t i = begin; i < end; ++i) {
            if (i + SORT_KEY_PREFETCH_AHEAD < end)
                prefetchKey(entries[i + SORT_KEY_PREFETCH_AHEAD].component);
            tEntry& entry = entries[i];
            if (!entry.component->isHidden())
                entry.key = sortKeyOf(entry.component, entry.key);
        }
    };
    if (made == ALL_KEYS) {
        computeRange(0, nRenderComponentList);
        return;
    }
    for (uint32_t state : SORTED_STATES)
        computeRange(regionFirst(state), regionLast(state));
}

float cRenderTarget::sortKeyOf(cRenderComponent* component, float key)
{
    const float* position = component->getWorldPosition();
    const float dx = position[0] - keyEye.x;
    const float dy = position[1] - keyEye.y;
    const float dz = position[2] - keyEye.z;
    // Squared, a difference this far (or one that is no number) would overflow, and the sort
    // would compare NaNs: such a component sorts as the farthest and is not drawn.
    if (!(std::isless(std::fabs(dx), FARTHEST_DIFFERENCE) && std::isless(std::fabs(dy), FARTHEST_DIFFERENCE) &&
          std::isless(std::fabs(dz), FARTHEST_DIFFERENCE))) {
        reportBeyondReach(component);
        return FLT_MAX;
    }
    if (sortMode == SORT_BY_DISTANCE)
        return dx * dx + dy * dy + dz * dz;
    if (sortMode == SORT_BY_Z)
        return dz;
    return key;
}

void cRenderTarget::reportBeyondReach(cRenderComponent* component)
{
    if (reportedBeyondReach)
        return;
    reportedBeyondReach = true;
    IObject* object = component->getObject();
    const float* position = component->getWorldPosition();
    LOG_WRN(RENDER, "Render component of <%s> stands at (%g, %g, %g), beyond the reach of any view: not drawn.",
            object && object->getObjectName() ? object->getObjectName() : "no object", position[0], position[1],
            position[2]);
}

void cRenderTarget::sortRegions()
{
    settleEntries();
    for (uint32_t state : SORTED_STATES) {
        tEntry* begin = entries.get() + regionFirst(state);
        tEntry* end = entries.get() + regionLast(state);
        const auto fartherFirst = [](const tEntry& a, const tEntry& b) { return a.key > b.key; };
        // From one frame to the next the order mostly stays: a region still in order is left
        // as it is (which is what the stable sort would make of it).
        if (!std::is_sorted(begin, end, fartherFirst))
            std::stable_sort(begin, end, fartherFirst);
    }
}

void cRenderTarget::drawEntries()
{
    if (!renderer)
        return;
    // Whatever the draws queue waits for the next frame: the walk below needs the array still.
    settleEntries();
    const bool makeKeys = keysLeftToDraw;
    keysLeftToDraw = false;
    uint32_t i = 0;
    IGeometry* readyGeometry = nullptr;
    IMaterial* readyMaterial = nullptr;
    // What the loop asks of the ready material, read once for a run of its entries: nothing
    // in the loop changes a material, and each question is a call into the material and its
    // shader, lines the driver's work since the last draw pushed out of the cache.
    uint8_t readyMaterialId = 0;
    int32_t readyRenderState = 0;
    while (i < nRenderComponentList) {
        // The list itself is read in order, but the driver's traffic between two draws pushes
        // it out of the cache too: it is asked for a few lines ahead.
        if (i + ENTRY_PREFETCH_AHEAD < nRenderComponentList)
            prefetchLine(&entries[i + ENTRY_PREFETCH_AHEAD]);
        prefetchDrawn(entries[i].component);
        if (i + 1 < nRenderComponentList)
            prefetchDrawn(entries[i + 1].component);
        cRenderComponent* component = entries[i].component;
        if (component->isHidden()) {
            ++i;
            continue;
        }
        if (makeKeys && !isSortedRenderState(entries[i].renderState))
            entries[i].key = sortKeyOf(component, entries[i].key);
        const tEntry entry = entries[i];
        ILodData* lodData = component->getLodData();
        if (!lodData || (type != IRender::RENDER_TARGET_SHADOW_MAP && type != IRender::RENDER_TARGET_GRAY_BUFFER &&
                         lodData->getOffDistance() < entry.key)) {
            ++i;
            continue;
        }
        IGeometry* geometry = getActiveGeometry(component, entry.key);
        IMaterial* material = getActiveMaterial(component, entry.key);
        if (!geometry || !material) {
            ++i;
            continue;
        }

        // Consecutive entries share their geometry and material as a rule: what was ready for
        // the last draw of this loop still is (nothing in it unbinds).
        if (geometry != readyGeometry || material != readyMaterial) {
            if (!readyToDraw(geometry, material)) {
                ++i;
                continue;
            }
            if (material != readyMaterial) {
                readyMaterialId = material->getMaterialId();
                readyRenderState = material->getRenderState();
            }
            readyGeometry = geometry;
            readyMaterial = material;
        }

        // The component's material changed its id since it was listed: it moves to its list.
        if (!isSortedRenderState(entry.renderState) && readyMaterialId != entry.materialId) {
            const int32_t state = readyRenderState;
            removeEntry(i);
            const uint32_t at = insertEntry(component, state >= 0 && state < int32_t(NUM_LISTED_RENDER_STATES) ? state : 0,
                                            readyMaterialId, entry.key);
            if (at > i)
                continue;  // what stood behind it now stands at i
            if (at < i) {
                ++i;
                continue;
            }
        }

        if (readyRenderState == SPOT_SHADOW)
            renderer->setObjectDistance(std::sqrt(entry.key));
        switch (component->getRenderMode()) {
        case cRenderComponent::RENDER_MODE_INTERMEDIATE:
            renderIntermediate(component->getMatrixPointer(), renderer, geometry, material);
            break;
        case cRenderComponent::RENDER_MODE_NORMAL:
        case cRenderComponent::RENDER_MODE_HOOKED:
            // The renderer's per-component hook does nothing on this device.
            renderComponent(component->getMatrixPointer(), renderer, component->getColor(), component->getLightData(),
                            component->getSkinData(), component->getUvData(), component->getDamageData(),
                            component->getHistoryComponent(), geometry, material);
            break;
        default:
            break;
        }
        ++i;
    }
}

bool cRenderTarget::readyToDraw(IGeometry* geometry, IMaterial* material)
{
    // Resources come in as they load: a part not yet loaded is asked for and the entry waits
    // for a later frame.
    const uint8_t geometryFlags = geometry->getStateFlags();
    if (!(geometryFlags & IRenderResource::RESOURCE_BINDED)) {
        if (!(geometryFlags & IRenderResource::RESOURCE_LOADED)) {
            geometry->preload();
            return false;
        }
        renderer->bindGeometry(geometry);
    }
    if (!materialResourcesHave(material, IRenderResource::RESOURCE_BINDED)) {
        if (!materialResourcesHave(material, IRenderResource::RESOURCE_LOADED)) {
            material->preload();
            return false;
        }
        bindMaterialResources(material, renderer);
    }
    return true;
}

void cRenderTarget::drawQueriesAndWindowComponents()
{
    if (!renderer)
        return;
    for (uint8_t queryId : queryIds)
        renderQuery(renderer, queryId);
    for (IWindowComponent* component : windowComponents) {
        // The renderer makes the quad only for a component that has none.
        renderer->bindWindowComponent(component);
        renderWindowComponent(renderer, component);
    }
}

IMaterial* cRenderTarget::getActiveMaterial(cRenderComponent* component, float key)
{
    ILodData* lodData = component->getLodData();
    if (!lodData)
        return nullptr;
    switch (type) {
    case IRender::RENDER_TARGET_FLOAT1:
        return lodData->getMaterial(-7.0f);
    case IRender::RENDER_TARGET_FLOAT2:
        return lodData->getMaterial(-8.0f);
    case IRender::RENDER_TARGET_SHADOW_MAP:
    case IRender::RENDER_TARGET_SHADOW_MAP_V2:
    case IRender::RENDER_TARGET_GRAY_BUFFER:
        return lodData->getMaterial(-3.0f);
    case IRender::RENDER_TARGET_PLAIN_6:
        return lodData->getMaterial(-2.0f);
    case IRender::RENDER_TARGET_CUBE:
    case IRender::RENDER_TARGET_CUBE_FACE:
        return lodData->getMaterial(-5.0f);
    case IRender::RENDER_TARGET_FLOAT4:
        return lodData->getMaterial(-4.0f);
    case IRender::RENDER_TARGET_HISTORY:
        return lodData->getMaterial(-6.0f);
    case IRender::RENDER_TARGET_INVALID:
        LOG_ASSERT_TEXT(RENDER, "FAILED");
        return nullptr;
    default:
        return type >= 0 && type < IRender::RENDER_TARGET_INVALID ? lodData->getMaterial(key) : nullptr;
    }
}

IGeometry* cRenderTarget::getActiveGeometry(cRenderComponent* component, float key)
{
    ILodData* lodData = component->getLodData();
    if (!lodData)
        return nullptr;
    switch (type) {
    case IRender::RENDER_TARGET_PLAIN_6:
        return lodData->getGeometry(-2.0f);
    case IRender::RENDER_TARGET_CUBE:
    case IRender::RENDER_TARGET_CUBE_FACE:
        return lodData->getGeometry(-5.0f);
    case IRender::RENDER_TARGET_FLOAT4:
        return lodData->getGeometry(-4.0f);
    case IRender::RENDER_TARGET_HISTORY:
        return lodData->getGeometry(-6.0f);
    case IRender::RENDER_TARGET_INVALID:
        LOG_ASSERT_TEXT(RENDER, "FAILED");
        return nullptr;
    default:
        return type >= 0 && type < IRender::RENDER_TARGET_INVALID ? lodData->getGeometry(key) : nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Components

void cRenderTarget::addWindowComponent(IWindowComponent* component)
{
    IWindowComponent* wtmp = component;  // the name the assertion reports
    if (KV_ASSERT(RENDER, wtmp != NULL))
        windowComponents.push_back(component);
}

void cRenderTarget::addRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    if (!KV_ASSERT(RENDER, nListed < MAX_NUM_RENDER_COMPONENT_LIST))
        return;
    auto* drawable = dynamic_cast<cRenderComponent*>(component);
    if (!drawable || !listsItself())
        return;
    if (drawable->membershipMask & targetBit) {
        setRenderComponentVisible(component, 1, 10.0f);
        return;
    }
    if (drawable->listingMask & targetBit)
        return;
    drawable->membershipMask |= targetBit;
    drawable->listingMask |= targetBit;
    ++memberCount;
    if (picker)
        picker->addRenderComponent(drawable);
    addRenderComponentToList(drawable);
}

void cRenderTarget::removeRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    auto* drawable = dynamic_cast<cRenderComponent*>(component);
    if (!drawable || !listsItself())
        return;
    const bool listed = (drawable->listingMask & targetBit) != 0;
    drawable->listingMask &= ~targetBit;
    if (!(drawable->membershipMask & targetBit))
        return;
    drawable->membershipMask &= ~targetBit;
    --memberCount;
    if (picker)
        picker->removeRenderComponent(drawable);
    if (listed)
        removeRenderComponentFromList(drawable);
}

void cRenderTarget::setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    auto* drawable = dynamic_cast<cRenderComponent*>(component);
    if (!drawable || !listsItself() || !(drawable->membershipMask & targetBit))
        return;
    const bool listed = (drawable->listingMask & targetBit) != 0;
    if (listed == (visible != 0))
        return;
    // Without a material for the distance the component cannot be listed: the bit stays as it
    // is, so that it always says whether the component stands in the list.
    if (!getActiveMaterial(drawable, distance))
        return;
    if (visible) {
        if (nListed >= MAX_NUM_RENDER_COMPONENT_LIST)
            return;
        drawable->listingMask |= targetBit;
        if (picker)
            picker->addRenderComponent(drawable);
        addRenderComponentToList(drawable);
    } else {
        drawable->listingMask &= ~targetBit;
        if (picker)
            picker->removeRenderComponent(drawable);
        removeRenderComponentFromList(drawable);
    }
}

void cRenderTarget::setRenderComponentsVisible(const tRenderComponentVisibility* records, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        auto* drawable = dynamic_cast<cRenderComponent*>(records[i].component);
        if (!drawable || !getActiveMaterial(drawable, 100.0f))
            return;
        setRenderComponentVisible(drawable, records[i].visible, 100.0f);
    }
}

void cRenderTarget::addRenderComponentToList(cRenderComponent* component)
{
    uint32_t state = 0;
    uint8_t materialId = 0;
    if (IMaterial* material = getActiveMaterial(component, 1.0f)) {
        const int32_t renderState = material->getRenderState();
        // A state beyond the tables would write outside them: such a material is listed with 0.
        if (KV_ASSERT(RENDER, renderState >= 0 && renderState < int32_t(NUM_LISTED_RENDER_STATES)))
            state = static_cast<uint32_t>(renderState);
        materialId = material->getMaterialId();
    }
    uint8_t matID = materialId;
    // Ids above the tables share the last list; the entry keeps its own id.
    KV_ASSERT(RENDER, matID < MAX_NUM_MATERIAL);
    pendingAdditionAt.set(component, static_cast<uint32_t>(pendingAdditions.size()));
    pendingAdditions.push_back(tEntry{0.0f, component, materialId, static_cast<uint8_t>(state)});
    ++nListed;
}

void cRenderTarget::removeRenderComponentFromList(cRenderComponent* component)
{
    // Added since the last settling: the addition is withdrawn. Otherwise its entry in the
    // array goes (a component can be added again before that: its new entry is queued apart).
    if (const uint32_t* queued = pendingAdditionAt.find(component)) {
        pendingAdditions[*queued].component = nullptr;
        pendingAdditionAt.erase(component);
    } else {
        pendingRemovals.push_back(component);
    }
    if (nListed > 0)
        --nListed;
}

namespace {

uint32_t listOf(const cRenderTarget::tEntry& entry)
{
    return entry.renderState * cRenderTarget::MAX_NUM_MATERIAL +
           std::min<uint32_t>(entry.materialId, cRenderTarget::MAX_NUM_MATERIAL - 1);
}

} // namespace

void cRenderTarget::settleEntries()
{
    if (pendingRemovals.empty() && pendingAdditions.empty())
        return;
    if (!pendingRemovals.empty()) {
        // Both loops look a few keys ahead: the set's slots are far apart once it is large.
        constexpr uint32_t AHEAD = 16;
        removalSet.clear();
        removalSet.reserve(static_cast<uint32_t>(pendingRemovals.size()));
        for (size_t i = 0; i < pendingRemovals.size(); ++i) {
            if (i + AHEAD < pendingRemovals.size())
                removalSet.prefetch(pendingRemovals[i + AHEAD]);
            removalSet.set(pendingRemovals[i], true);
        }
        uint32_t kept = 0;
        for (uint32_t i = 0; i < nRenderComponentList; ++i) {
            if (i + AHEAD < nRenderComponentList)
                removalSet.prefetch(entries[i + AHEAD].component);
            const tEntry entry = entries[i];
            if (removalSet.contains(entry.component))
                --listCount[listOf(entry)];
            else
                entries[kept++] = entry;
        }
        nRenderComponentList = kept;
        pendingRemovals.clear();
    }
    uint32_t start = 0;
    for (uint32_t list = 0; list < NUM_LISTS; ++list) {
        listStart[list] = start;
        start += listCount[list];
    }
    if (pendingAdditions.empty())
        return;

    // An addition goes to the end of its list, or in front of its region when the region is
    // ordered by distance (so the latest addition stands first there).
    const auto groupOf = [this](const tEntry& entry) {
        return isSortedRenderState(entry.renderState) ? entry.renderState * MAX_NUM_MATERIAL : listOf(entry);
    };
    additionOrder.clear();
    for (uint32_t i = 0; i < pendingAdditions.size(); ++i)
        if (pendingAdditions[i].component)
            additionOrder.push_back(i);
    std::stable_sort(additionOrder.begin(), additionOrder.end(), [&](uint32_t a, uint32_t b) {
        return groupOf(pendingAdditions[a]) < groupOf(pendingAdditions[b]);
    });
    settleScratch.clear();
    settleScratch.reserve(nRenderComponentList + additionOrder.size());
    size_t next = 0;
    const auto groupEnd = [&](uint32_t group) {
        size_t end = next;
        while (end < additionOrder.size() && groupOf(pendingAdditions[additionOrder[end]]) == group)
            ++end;
        return end;
    };
    for (uint32_t state = 0; state < NUM_LISTED_RENDER_STATES; ++state) {
        const uint32_t first = state * MAX_NUM_MATERIAL;
        if (isSortedRenderState(state)) {
            const size_t end = groupEnd(first);
            for (size_t k = end; k > next; --k)
                settleScratch.push_back(pendingAdditions[additionOrder[k - 1]]);
            next = end;
            settleScratch.insert(settleScratch.end(), &entries[regionFirst(state)], &entries[regionLast(state)]);
            continue;
        }
        for (uint32_t list = first; list < first + MAX_NUM_MATERIAL; ++list) {
            settleScratch.insert(settleScratch.end(), &entries[listStart[list]],
                                 &entries[listStart[list] + listCount[list]]);
            const size_t end = groupEnd(list);
            for (; next < end; ++next)
                settleScratch.push_back(pendingAdditions[additionOrder[next]]);
        }
    }
    for (uint32_t i : additionOrder)
        ++listCount[listOf(pendingAdditions[i])];
    nRenderComponentList = static_cast<uint32_t>(settleScratch.size());
    std::copy(settleScratch.begin(), settleScratch.end(), entries.get());
    start = 0;
    for (uint32_t list = 0; list < NUM_LISTS; ++list) {
        listStart[list] = start;
        start += listCount[list];
    }
    pendingAdditions.clear();
    pendingAdditionAt.clear();
}

uint32_t cRenderTarget::insertEntry(cRenderComponent* component, uint32_t state, uint8_t materialId, float key)
{
    uint8_t matID = materialId;
    // Ids above the tables share the last list; the entry keeps its own id.
    KV_ASSERT(RENDER, matID < MAX_NUM_MATERIAL);
    const uint32_t list = state * MAX_NUM_MATERIAL + std::min<uint32_t>(materialId, MAX_NUM_MATERIAL - 1);
    const uint32_t at = isSortedRenderState(state) ? regionFirst(state) : listStart[list] + listCount[list];
    std::memmove(&entries[at + 1], &entries[at], (nRenderComponentList - at) * sizeof(tEntry));
    entries[at] = tEntry{key, component, materialId, static_cast<uint8_t>(state)};
    ++nRenderComponentList;
    ++listCount[list];
    for (uint32_t later = list + 1; later < NUM_LISTS; ++later)
        ++listStart[later];
    return at;
}

void cRenderTarget::removeEntry(uint32_t at)
{
    const tEntry& entry = entries[at];
    const uint32_t list =
        entry.renderState * MAX_NUM_MATERIAL + std::min<uint32_t>(entry.materialId, MAX_NUM_MATERIAL - 1);
    --nRenderComponentList;
    std::memmove(&entries[at], &entries[at + 1], (nRenderComponentList - at) * sizeof(tEntry));
    --listCount[list];
    for (uint32_t later = list + 1; later < NUM_LISTS; ++later)
        --listStart[later];
}

uint32_t cRenderTarget::regionBegin(uint32_t renderState)
{
    settleEntries();
    return regionFirst(renderState);
}

uint32_t cRenderTarget::regionEnd(uint32_t renderState)
{
    settleEntries();
    return regionLast(renderState);
}

uint32_t cRenderTarget::regionFirst(uint32_t renderState) const
{
    return listStart[renderState * MAX_NUM_MATERIAL];
}

uint32_t cRenderTarget::regionLast(uint32_t renderState) const
{
    return renderState + 1 < NUM_LISTED_RENDER_STATES ? listStart[(renderState + 1) * MAX_NUM_MATERIAL]
                                                      : nRenderComponentList;
}

bool cRenderTarget::isSortedRenderState(uint32_t renderState) const
{
    return renderState == SORTED_STATES[0] || renderState == SORTED_STATES[1] || renderState == SORTED_STATES[2];
}

// ---------------------------------------------------------------------------------------------
// Camera, views, sub targets, projection

void cRenderTarget::setCamera(ICamera* newCamera)
{
    if (camera && camera->getTransform())
        camera->getTransform()->unRegisterUpdatePointer(viewMatrix);
    camera = newCamera;
    if (camera && camera->getTransform())
        camera->getTransform()->registerUpdatePointer(viewMatrix, cTransform::UPDATE_INVERSE_LOCAL_MATRIX);
    if (picker)
        picker->setCamera(camera);
}

ITexture* cRenderTarget::getTexture()
{
    return textures[0];
}

ITexture* cRenderTarget::getDepthTexture()
{
    return textures[1];
}

ITexture* cRenderTarget::getAuxiliaryTexture()
{
    return textures[2];
}

void cRenderTarget::setWidth(uint16_t value)
{
    width = value;
    for (cRenderTargetTexture* view : textures)
        view->setTargetWidth(value);
}

void cRenderTarget::setHeight(uint16_t value)
{
    height = value;
    for (cRenderTargetTexture* view : textures)
        view->setTargetHeight(value);
}

void cRenderTarget::addSubRenderTarget(IRenderTarget* target)
{
    IRenderTarget* subRenderTarget = target;
    if (!KV_ASSERT(RENDER, subRenderTarget != NULL))
        return;
    const size_t nSubRenderTarget = subRenderTargets.size();
    if (!KV_ASSERT(RENDER, nSubRenderTarget < 0xff))
        return;
    subRenderTargets.push_back(target);
    if (auto* sub = dynamic_cast<cRenderTarget*>(target)) {
        sub->subTargetFlag = 1;
        sub->parent = this;
        sub->subIndex = static_cast<uint8_t>(nSubRenderTarget);
    }
}

IRenderTarget* cRenderTarget::getSubRenderTarget(uint8_t idx)
{
    const size_t nSubRenderTarget = subRenderTargets.size();
    if (!KV_ASSERT(RENDER, idx < nSubRenderTarget))
        return nullptr;
    return subRenderTargets[idx];
}

void cRenderTarget::setFrameCounterStopped(uint8_t stop)
{
    frameCounter = stop ? FRAME_COUNTER_STOPPED : 1;
}

cObjectPicker* cRenderTarget::getObjectPicker()
{
    if (picker)
        return picker;
    picker = new cObjectPicker;
    picker->setCamera(camera);
    picker->setRenderTarget(this);
    settleEntries();
    for (uint32_t i = 0; i < nRenderComponentList; ++i)
        picker->addRenderComponent(entries[i].component);
    return picker;
}

void cRenderTarget::project(float* point)
{
    glm::vec4 p = matrixOf(projectionMatrix) * (matrixOf(viewMatrix) * glm::vec4(point[0], point[1], point[2], 1.0f));
    if (p.w != 0.0f)
        p /= p.w;
    p = p * 0.5f + glm::vec4(0.5f, 0.5f, 0.0f, 0.0f);
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
}

void cRenderTarget::unproject(float* point)
{
    const glm::vec4 clip((point[0] - 0.5f) * 2.0f, (point[1] - 0.5f) * 2.0f, point[2] * 2.0f, 1.0f);
    glm::vec4 p = glm::inverse(matrixOf(viewMatrix)) * (glm::inverse(matrixOf(projectionMatrix)) * clip);
    if (p.w != 0.0f)
        p /= p.w;
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
}
