/*
 * Reads a follow camera's tuning values from a config file and hands them to the camera through
 * its setters. The camera has to be attached with setBase before load runs, because load writes to
 * that object and keeps no values itself. The reader exists only for the length of one load.
 * Single settings go first, then two indexed lists of curve points, and a default passed with each
 * lookup stands in for a missing key.
 */
#include "engine/base/cFollowCameraConfigResource.h"

#include "engine/base/IFollowCamera.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>

namespace {

// A key with an index in its name, e.g. "point%d_fov".
float indexedFloat(cConfigReader* reader, const char* pattern, int index, float defaultValue)
{
    // The pattern needs exactly one %d: "point%d_fov" with index 2 looks up "point2_fov". A name
    // longer than 63 characters would be cut short by snprintf.
    char key[64];
    std::snprintf(key, sizeof(key), pattern, index);
    return reader->getFloat(key, defaultValue);
}

} // namespace

// NULL is accepted and detaches the camera. The class check comes after the assignment, so an
// object of another class is reported but still held; the cast in load then decides whether it can
// be used.
void cFollowCameraConfigResource::setBase(IBase* object)
{
    base = object;
    if (base)
        KV_ASSERT(BASE, base->classId == ClassID::CAMERA_FOLLOW);
}

void cFollowCameraConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cFollowCameraConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    auto* camera = dynamic_cast<IFollowCamera*>(base);
    // The cast gives NULL both for no base and for a base that is no follow camera. The reader
    // already exists here, so this exit has to release it too.
    if (!camera) {
        releaseObject(configReader);
        return;
    }
    cConfigReader* r = configReader;
    camera->setDisplacement(
        glm::vec4(r->getFloat("disp_x", 0.0f), r->getFloat("disp_y", 0.3f), r->getFloat("disp_z", -1.0f), 0.0f));
    camera->setView(
        glm::vec4(r->getFloat("view_x", 0.0f), r->getFloat("view_y", 0.3f), r->getFloat("view_z", -1.0f), 0.0f));
    camera->setReverseSideAmplitude(r->getFloat("reverseSideAmplitude", 1.0f));
    camera->setReverseHeightAmplitude(r->getFloat("reverseHeightAmplitude", 1.0f));
    camera->setForwardToReverseTime(r->getFloat("forwardToReverseTime", 1.0f));
    camera->setReverseToForwardTime(r->getFloat("reverseToForwardTime", 1.0f));
    camera->setForwardToReverseLag(r->getFloat("forwardToReverseLag", 1.0f));
    camera->setReverseToForwardLag(r->getFloat("reverseToForwardLag", 1.0f));
    // Only the first value is configurable; the second is fixed at 10.
    camera->setLag(r->getFloat("lag", 4.0f), 10.0f);
    camera->setTurn(r->getFloat("turn", 9.0f));
    camera->setReverseTime(r->getFloat("reverseTime", 2.0f));
    camera->setNitroFade(r->getFloat("nitroFade", 1.0f));
    camera->setShakeFactor(r->getFloat("shakeFactorX", 2.0f), r->getFloat("shakeFactorY", 2.0f));
    const float collisionX = r->getFloat("collisionShakeFactorX", 2.0f);
    const float collisionY = r->getFloat("collisionShakeFactorY", 2.0f);
    const float frontalX = r->getFloat("frontalCollisionShakeFactorX", 200.0f);
    const float frontalY = r->getFloat("frontalCollisionShakeFactorY", 200.0f);
    camera->setCollisionShake(r->getFloat("collisionShakeFadeTime", 2.0f), collisionX, collisionY, frontalX, frontalY);
    const float idleX = r->getFloat("cameraIdleMovementX", 200.0f);
    const float idleY = r->getFloat("cameraIdleMovementY", 200.0f);
    camera->setIdleMovement(idleX, idleY, r->getFloat("cameraIdleMovementSpeed", 200.0f));

    // The count is narrowed to 8 bits, so the index cast below loses nothing. A count of 3 reads
    // point0 to point2, and 0, the default, sets no points.
    const auto nCurvePoint = static_cast<uint8_t>(r->getInt("nCurvePoint", 0));
    for (int i = 0; i < nCurvePoint; ++i) {
        const float speed = indexedFloat(r, "point%d_speed", i, 0.0f);
        const float fov = indexedFloat(r, "point%d_fov", i, 65.0f);
        const float blur = indexedFloat(r, "point%d_mb", i, 1200.0f);
        const float displacement = indexedFloat(r, "point%d_disp", i, 1.0f);
        const float height = indexedFloat(r, "point%d_Ypos", i, 1.0f);
        const float idle = indexedFloat(r, "point%d_idleMovement", i, 1.0f);
        camera->setCurvePoint(static_cast<uint8_t>(i), speed, fov, blur, displacement, height, idle);
    }
    // Nitro points are counted and numbered separately, and each of their values defaults to 1,
    // unlike the 65 and 1200 used above.
    const auto nNitroCurvePoint = static_cast<uint8_t>(r->getInt("nNitroCurvePoint", 0));
    for (int i = 0; i < nNitroCurvePoint; ++i) {
        const float nitro = indexedFloat(r, "nitroPoint%d_nitro", i, 1.0f);
        const float fov = indexedFloat(r, "nitroPoint%d_fov", i, 1.0f);
        const float blur = indexedFloat(r, "nitroPoint%d_mb", i, 1.0f);
        const float displacement = indexedFloat(r, "nitroPoint%d_disp", i, 1.0f);
        const float height = indexedFloat(r, "nitroPoint%d_Ypos", i, 1.0f);
        camera->setNitroCurvePoint(static_cast<uint8_t>(i), nitro, fov, blur, displacement, height);
    }
    releaseObject(configReader);
}
