/*
 * Keeps cameras, their names and their input indices in three parallel vectors, and makes one
 * camera at a time active for the render targets, the scene, two listeners and the input. Adding a
 * camera activates nothing: switchCamera() and nextCamera() pick an index and leave the rest to
 * activate(), which moves the scene pairs from the old camera to the new. Anything that adds or
 * erases an entry must do so in all three vectors, since one index serves them all.
 */
#include "engine/base/cCameraContainer.h"

#include "engine/base/ICamera.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

namespace {

// The renderer's target types the container treats apart.
constexpr int32_t TARGET_SHADOW_MAP = 4;
constexpr int32_t TARGET_SHADOW_MAP_V2 = 5;
constexpr int32_t TARGET_GRAY_BUFFER = 13;
constexpr int32_t TARGET_WHITE = 14;

// Gray buffers and white targets draw what their container target culled.
bool culledPerCamera(IRenderTarget* target)
{
    const int32_t type = target->getType();
    return type != TARGET_GRAY_BUFFER && type != TARGET_WHITE;
}

// Cascaded shadow maps follow the sun camera, not the level's.
bool takesCamera(IRenderTarget* target)
{
    const int32_t type = target->getType();
    return type != TARGET_SHADOW_MAP && type != TARGET_SHADOW_MAP_V2;
}

} // namespace

cCameraContainer::cCameraContainer()
{
    classId = ClassID::CAMERA_CONTAINER;
}

ICamera* cCameraContainer::getCamera(uint8_t idx)
{
    const uint8_t nCamera = getNumCameras();
    if (!KV_ASSERT(BASE, idx < nCamera))
        return nullptr;
    return cameras[idx];
}

// The pointer reads into the stored string, so adding, renaming or removing a camera can
// invalidate it.
const char* cCameraContainer::getCameraName(uint8_t idx)
{
    const uint8_t nCamera = getNumCameras();
    if (!KV_ASSERT(BASE, idx < nCamera))
        return nullptr;
    return cameraNames[idx].present ? cameraNames[idx].text.c_str() : nullptr;
}

// With duplicate names the first added wins. A camera added without a name is not found even by
// "", although its stored text is empty.
ICamera* cCameraContainer::getCameraByName(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameraNames[i].present && cameraNames[i].text == name)
            return cameras[i];
    return nullptr;
}

// Compares pointers only and never touches the camera. The cap in addCamera() keeps the largest
// index at 254, so the cast loses nothing.
uint8_t cCameraContainer::getCameraIndex(ICamera* camera)
{
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i] == camera)
            return static_cast<uint8_t>(i);
    return NO_CAMERA;
}

void cCameraContainer::pairWithScene(ICamera* camera, IRenderTarget* target)
{
    if (!spacePartitionManager || !camera || !culledPerCamera(target))
        return;
    spacePartitionManager->addCamera(camera, target);
    scenePairs.push_back({camera, target});
}

// Takes back one recorded pair; for a pair that was never recorded the manager is not called.
void cCameraContainer::unpairFromScene(ICamera* camera, IRenderTarget* target)
{
    for (size_t i = 0; i < scenePairs.size(); ++i)
        if (scenePairs[i].camera == camera && scenePairs[i].target == target) {
            if (spacePartitionManager)
                spacePartitionManager->removeCamera(camera, target);
            scenePairs.erase(scenePairs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The old camera's pairs are all removed before the first new one is made. activeCamera changes
// last, because unpairing needs the old value; listeners called from here therefore still get the
// previous camera from getActiveCamera().
void cCameraContainer::activate(ICamera* camera)
{
    for (IRenderTarget* target : renderTargets) {
        if (activeCamera)
            unpairFromScene(activeCamera, target);
        if (takesCamera(target))
            target->setCamera(camera);
    }
    for (IRenderTarget* target : renderTargets)
        pairWithScene(camera, target);
    if (firstListener)
        firstListener->setCamera(camera);
    if (secondListener)
        secondListener->setCamera(camera);
    // The camera's own input index wins; NO_INPUT falls back to the container's default.
    const uint8_t index = getCameraIndex(camera);
    const uint8_t inputIndex = index < inputIndices.size() ? inputIndices[index] : NO_INPUT;
    if (auto* input = gKernel ? dynamic_cast<IInput*>(gKernel->instance(ClassID::INPUT)) : nullptr)
        input->setActiveInputComponent(0, inputIndex != NO_INPUT ? inputIndex : defaultInputIndex);
    activeCamera = camera;
}

void cCameraContainer::switchCamera(ICamera* camera)
{
    const uint8_t nCamera = getNumCameras();
    aCamera = getCameraIndex(camera);
    // An unknown camera is mapped to the count, one past the last valid index, so that the
    // assertion below catches it.
    if (aCamera == NO_CAMERA)
        aCamera = nCamera;
    // A camera that is not here is not activated: it has no input index and may be gone.
    if (!KV_ASSERT(BASE, aCamera != nCamera)) {
        aCamera = 0;
        return;
    }
    activate(camera);
}

// Steps on and wraps: with 3 cameras, index 2 becomes 3 and then 0.
uint8_t cCameraContainer::nextCamera()
{
    const uint8_t nCamera = getNumCameras();
    ++aCamera;
    if (aCamera >= nCamera)
        aCamera = 0;
    // After the wrap this fails only for an empty container, where 0 is returned and nothing is
    // activated.
    if (!KV_ASSERT(BASE, aCamera < nCamera))
        return aCamera;
    activate(cameras[aCamera]);
    return aCamera;
}

void cCameraContainer::addCamera(ICamera* camera, uint8_t inputIndex, const char* name)
{
    const uint8_t index = getCameraIndex(camera);
    // Adding a known camera again updates its input index in place; a null name keeps the old one.
    if (index != NO_CAMERA) {
        inputIndices[index] = inputIndex;
        if (name)
            cameraNames[index] = {name, true};
        return;
    }
    // Counts and indices travel as uint8_t, so a 256th camera would make getNumCameras() wrap to
    // 0.
    if (!KV_ASSERT(BASE, cameras.size() < 255))
        return;
    cameras.push_back(camera);
    cameraNames.push_back({name ? name : "", name != nullptr});
    inputIndices.push_back(inputIndex);
}

void cCameraContainer::removeCamera(ICamera* camera)
{
    const uint8_t index = getCameraIndex(camera);
    if (index == NO_CAMERA)
        return;
    if (camera == activeCamera) {
        // The last camera has no successor, so targets, pairs and listeners are cleared here; the
        // input component chosen earlier stays.
        if (cameras.size() == 1) {
            for (IRenderTarget* target : renderTargets) {
                unpairFromScene(camera, target);
                // The camera is about to go: no target may draw through it.
                if (takesCamera(target))
                    target->setCamera(nullptr);
            }
            if (firstListener)
                firstListener->setCamera(nullptr);
            if (secondListener)
                secondListener->setCamera(nullptr);
            activeCamera = nullptr;
        } else {
            // Must run before the erase, while the successor's index and the old camera's pairs
            // are still valid.
            nextCamera();
        }
    }
    // Entries behind the erased one move down by one. With A, B, C and B active, nextCamera() set
    // the index to 2 for C; it becomes 1, where C stands after the erase.
    if (aCamera > index)
        --aCamera;
    cameras.erase(cameras.begin() + index);
    cameraNames.erase(cameraNames.begin() + index);
    inputIndices.erase(inputIndices.begin() + index);
    if (aCamera >= cameras.size())
        aCamera = 0;
}

void cCameraContainer::addRenderTarget(IRenderTarget* target)
{
    if (!target)
        return;
    renderTargets.push_back(target);
    // A target that comes after the first camera is culled for the active one like the others.
    if (activeCamera)
        pairWithScene(activeCamera, target);
}

void cCameraContainer::removeRenderTarget(IRenderTarget* target)
{
    for (size_t i = 0; i < renderTargets.size(); ++i) {
        if (renderTargets[i] != target)
            continue;
        if (activeCamera)
            unpairFromScene(activeCamera, target);
        // The last target fills the gap, so the order of targets is not kept.
        renderTargets[i] = renderTargets.back();
        renderTargets.pop_back();
        target->setCamera(nullptr);
        return;
    }
}

void cCameraContainer::setSpacePartitionManager(ISpacePartitionManager* manager)
{
    // Meant to be set once: pairs recorded with an earlier manager are not moved to a new one.
    KV_ASSERT(BASE, spacePartitionManager == NULL);
    spacePartitionManager = manager;
    // The targets already here are culled for the camera already active.
    if (activeCamera)
        for (IRenderTarget* target : renderTargets)
            pairWithScene(activeCamera, target);
}
