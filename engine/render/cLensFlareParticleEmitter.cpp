/*
 * Runs a four-particle lens flare through a native script. The emitter's constructor builds the
 * geometry, material, render component and script component, and joins them through one shared
 * record and one shared brightness value. createEnvironment points the record at the geometry's
 * arrays, init fills in the count and texture coordinates, and step rewrites positions and sizes
 * from the cameras and the sun matrix. The brightness lives in the emitter's nearData: step
 * changes it through record->visibility and the render component holds its address. The script
 * therefore has to go before the geometry does, which sets the order in the destructor.
 */
#include "engine/render/cLensFlareParticleEmitter.h"

#include "engine/base/ICamera.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cFileTexture.h"
#include "engine/base/cLodData.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"
#include "engine/render/cParticleEmitter.h"
#include "engine/render/cParticleGeometry.h"
#include "engine/script/cNativeStructContainer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdio>
#include <new>

namespace {

constexpr const char* STRUCT_NAME = "cLensFlareScriptNativeStruct";
constexpr int NUM_LENSFLARE = tLensFlareScriptRecord::NUM_LENSFLARE;

// Null when there is no environment or when the environment has no such parameter, so callers test
// a single pointer for both cases.
tLensFlareScriptRecord* recordOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<tLensFlareScriptRecord*>(environment->getParameter(STRUCT_NAME)) : nullptr;
}

// Engine matrices are rows: a row vector times M is M * v in glm.
glm::mat4 rowsOf(const float* values)
{
    return glm::make_mat4(values);
}

glm::vec4 divided(const glm::vec4& point)
{
    // A w of zero cannot be divided out; such a point is passed on as it is instead of turning
    // into infinities.
    return point.w != 0.0f ? point / point.w : point;
}

// A point of the scene camera's picture, carried into the HUD camera's space.
glm::vec4 intoHudSpace(const glm::vec4& point, const glm::mat4& view, const glm::mat4& projection,
                       const glm::mat4& hudInverseProjection, const glm::mat4& hudWorld)
{
    // The scene camera's view and projection give the place in the picture. The HUD camera's
    // inverse projection and world matrix then turn that same place into a point in front of the
    // HUD camera.
    const glm::vec4 a = divided(projection * (view * point));
    return divided(hudWorld * (hudInverseProjection * a));
}

} // namespace

cLensFlareScriptNativeStruct::cLensFlareScriptNativeStruct()
    : NativeStruct(STRUCT_NAME, sizeof(tLensFlareScriptRecord))
{
    // The lines follow the record's field order, and the type strings have to agree with the field
    // types, since step reads the same memory through the C++ struct.
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, queryID, "int32");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, sunWorldMatrix, "float*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, visibility, "float*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, camera, "void*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, hudCamera, "void*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, particlePos, "Vector3*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, particleRotSize, "Vector3*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, uv, "float*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, numParticlesPtr, "uint32*");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, imageScale, "float[NUM_LENSFLARE]");
    NATIVE_STRUCT_MEMBER(tLensFlareScriptRecord, lengthScale, "float[NUM_LENSFLARE]");
    addTailPadding();
}

// ---- the script -----------------------------------------------------------------------------

cLensFlareScript::cLensFlareScript(cParticleGeometry* geometry) : geometry(geometry)
{
    blockers.push_back(LINK_TIMER);
    dependents.push_back(LINK_OBJECT);
}

IScriptEnvironment* cLensFlareScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    tLensFlareScriptRecord* record = recordOf(environment);
    // The environment is handed back even when it has no record or there is no geometry; only the
    // filling is skipped.
    if (!record || !geometry)
        return environment;
    // NO_QUERY is the value that step's range test rejects, so no query is touched until the game
    // writes a real id.
    record->queryID = IRender::NO_QUERY;
    // These are the geometry's own arrays, not copies: what init and step write lands directly in
    // the particles, and the pointers are good only as long as the geometry lives.
    record->particlePos = geometry->getPositions();
    record->particleRotSize = geometry->getRotationsAndSizes();
    record->uv = geometry->getTextureCoordinates();
    record->numParticlesPtr = geometry->getCountAddress();
    return environment;
}

void cLensFlareScript::init(IScriptEnvironment* environment)
{
    tLensFlareScriptRecord* record = recordOf(environment);
    if (!record || !record->numParticlesPtr)
        return;
    *record->numParticlesPtr = NUM_LENSFLARE;
    // Positions and rotation-sizes take four floats per particle, texture coordinates eight: four
    // corners of two floats each.
    for (int i = 0; i < NUM_LENSFLARE; ++i) {
        std::fill(record->particlePos + 4 * i, record->particlePos + 4 * i + 4, 0.0f);
        std::fill(record->particleRotSize + 4 * i, record->particleRotSize + 4 * i + 4, 0.0f);
        // Particle 1 gets left 0.25 and right 0.5, the second quarter of the texture's width. The
        // cast comes before the division, which would otherwise be done in integers and give 0.
        const float left = static_cast<float>(i) / NUM_LENSFLARE;
        const float right = static_cast<float>(i + 1) / NUM_LENSFLARE;
        const float corners[8] = {right, 1, right, 0, left, 1, left, 0};
        std::copy(corners, corners + 8, record->uv + 8 * i);
    }
}

void cLensFlareScript::step(IScriptEnvironment* environment)
{
    tLensFlareScriptRecord* record = recordOf(environment);
    // Until the game has written both cameras the particles keep their last values and the fade
    // stands still.
    if (!record || !record->camera || !record->hudCamera)
        return;
    auto* camera = static_cast<ICamera*>(record->camera);
    auto* hudCamera = static_cast<ICamera*>(record->hudCamera);
    IRender* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    // No query yet: nothing to ask the renderer, and the flares stay as bright as they are.
    const bool queried = record->queryID >= 0 && record->queryID < IRender::NO_QUERY && renderer;
    // Narrowed even when no query is set; the result is used only behind the queried test.
    const uint8_t queryId = static_cast<uint8_t>(record->queryID);

    if (queried && record->visibility) {
        auto* clock = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
        const float dt = clock ? clock->getDeltaSeconds() : 0.0f;
        // A full fade either way takes half a second: at a dt of 0.016 the brightness moves by
        // 0.032. Without a timer dt is 0 and nothing changes.
        const float change = renderer->vertexIsVisible(queryId) ? 2.0f * dt : -2.0f * dt;
        *record->visibility = std::clamp(*record->visibility + change, 0.0f, 1.0f);
    }

    const float* cameraWorld = camera->getViewMatrix();
    const float* cameraProjection = camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    const float* hudWorldValues = hudCamera->getViewMatrix();
    const float* hudProjection = hudCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    if (!cameraWorld || !cameraProjection || !hudWorldValues || !hudProjection || !record->sunWorldMatrix)
        return;
    const glm::mat4 world = rowsOf(cameraWorld);
    // getViewMatrix is taken as the camera's world matrix, with its position in row 3, so the
    // inverse is what carries world points into camera space.
    const glm::mat4 view = glm::inverse(world);
    const glm::mat4 projection = rowsOf(cameraProjection);
    const glm::mat4 hudWorld = rowsOf(hudWorldValues);
    const glm::mat4 hudInverseProjection = glm::inverse(rowsOf(hudProjection));

    // Row 3 of the sun's matrix, elements 12 to 14, is its position.
    const glm::vec3 sunPosition(record->sunWorldMatrix[12], record->sunWorldMatrix[13], record->sunWorldMatrix[14]);
    const glm::vec4 sun = intoHudSpace(glm::vec4(sunPosition, 1.0f), view, projection, hudInverseProjection, hudWorld);
    // The eye is the origin of its own view space, so under a perspective projection its w can
    // come out as zero, the case that divided passes through.
    const glm::vec4 eye = intoHudSpace(glm::vec4(glm::vec3(world[3]), 1.0f), view, projection, hudInverseProjection,
                                       hudWorld);
    const glm::vec3 line = glm::vec3(sun) - glm::vec3(eye);
    // Normalizing a zero vector would give NaN positions. With a zero direction all flares gather
    // at the point ahead of the HUD camera.
    const glm::vec3 direction = glm::length(line) > 0.0f ? glm::normalize(line) : glm::vec3(0.0f);
    const glm::vec3 hudForward = glm::vec3(hudWorld[2]);
    const glm::vec3 ahead = glm::length(hudForward) > 0.0f ? glm::normalize(hudForward) : glm::vec3(0.0f);
    const glm::vec3 hudPosition(hudWorld[3]);

    // The count is shared with the geometry and could be larger than the record's scale arrays,
    // which hold four entries; a missing count draws nothing new.
    const uint32_t count = record->numParticlesPtr ? std::min<uint32_t>(*record->numParticlesPtr, NUM_LENSFLARE) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Flares start one unit ahead of the HUD camera and are shifted along the line towards the
        // sun. A lengthScale of 0.5 moves one half a unit that way, a negative value moves it to
        // the opposite side.
        const glm::vec3 position = ahead + hudPosition + record->lengthScale[i] * direction;
        float* out = record->particlePos + 4 * i;
        out[0] = position.x, out[1] = position.y, out[2] = position.z, out[3] = 0.0f;
        float* size = record->particleRotSize + 4 * i;
        // No rotation, and the same scale for both sizes. The fourth float keeps the 0 that init
        // wrote.
        size[0] = 0.0f, size[1] = record->imageScale[i], size[2] = record->imageScale[i];
    }

    // The query point is sent only when the sun has moved. The flag is needed because
    // lastSunPosition starts at the origin, where a real sun could stand, and it is set only with
    // a query, so the first step that has one sends the point.
    if (queried && (!sunPositionKnown || sunPosition != lastSunPosition)) {
        lastSunPosition = sunPosition;
        sunPositionKnown = true;
        const float point[3] = {sunPosition.x, sunPosition.y, sunPosition.z};
        renderer->refreshQueryVertex(queryId, point);
    }
}

cLensFlareScriptResource::cLensFlareScriptResource(cParticleGeometry* geometry)
    : IScriptResource(new (std::nothrow) cLensFlareScript(geometry))
{
}

// ---- the emitter ----------------------------------------------------------------------------

cLensFlareParticleEmitter::cLensFlareParticleEmitter()
{
    classId = ClassID::PARTICLE_EMITTER;
    // The struct is registered with whichever container the engine has now, once.
    auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    // This comes before the script resource is set below, because createEnvironment asks for the
    // struct by this name.
    if (structs && !structs->findStruct(STRUCT_NAME))
        structs->registerStruct(new cLensFlareScriptNativeStruct, STRUCT_NAME);

    object = kernelNew<IObject>(ClassID::OBJECT);
    geometry = new (std::nothrow) cParticleGeometry;
    material = makeEmitterMaterial(nullptr, "flare");
    if (material)
        material->setRenderState(LENS_FLARE);
    IRenderComponent* render = makeEmitterRenderComponent("lensFlareParticleEmitter renderComponent", nullptr);
    // The render component gets the address of nearData, so the script's later fades need no
    // further call.
    if (render)
        render->setLightData(&nearData);

    scriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    resource = new (std::nothrow) cLensFlareScriptResource(geometry);
    if (scriptComponent) {
        scriptComponent->setName("LensFlare ScriptComponent");
        if (resource)
            scriptComponent->setResource(resource);
        // Closes the loop between script and renderer: step's fade writes straight into
        // nearData.factor.
        if (tLensFlareScriptRecord* record = recordOf(scriptComponent->getEnvironment()))
            record->visibility = &nearData.factor;
    }

    lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    if (lodData)
        lodData->addLodLevel(ILodData::BASE_LEVEL, geometry, material);
    if (render)
        render->setLodData(lodData);
    // The render component is held only in a local variable, so without an object to take it, it
    // is released here. The other parts are members and wait for the destructor.
    if (!object) {
        releaseObject(render);
        return;
    }
    object->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    object->setComponent(IObject::SCRIPT_COMPONENT_SLOT, scriptComponent);
}

cLensFlareParticleEmitter::~cLensFlareParticleEmitter()
{
    // The script component leaves the object and is released first, since its record points into
    // the geometry and nearData. Its resource follows, and only then the geometry and material.
    if (object)
        object->removeComponent(IObject::SCRIPT_COMPONENT_SLOT);
    releaseObject(scriptComponent);
    delete resource;
    releaseEmitterResources(geometry, material, texture);
    // releaseEmitterResources takes just the first texture; those added by later setTexture calls
    // are kept in this list.
    for (ITexture* later : laterTextures)
        releaseObject(later);
    releaseObject(lodData);
    releaseObject(object);
}

void cLensFlareParticleEmitter::setControlScript(IScriptComponent*)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

void cLensFlareParticleEmitter::setDepthRenderTarget(IRenderTarget*)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

void cLensFlareParticleEmitter::setTexture(const char* name)
{
    const char* textureName = name;
    // The null test comes first, so a null name is reported even when there is no material.
    if (!KV_ASSERT(RENDER, textureName != NULL) || !material)
        return;
    // A second texture is reported and added all the same.
    if (material->getNTexture() != 0)
        LOG_ASSERT_TEXT(RENDER, "material->getTextureNumber() == 0");
    char path[128];
    // The prefix takes 9 characters and the terminator one, which leaves 118 for the name;
    // snprintf cuts off a longer one.
    std::snprintf(path, sizeof(path), "textures\\%s", name);
    auto* made = new (std::nothrow) cFileTexture(path);
    if (!made)
        return;
    material->addTexture(made, IMaterial::ADDRESS_REPEAT);
    // The material receives each texture, but the emitter must release them: the first through
    // texture, the others through laterTextures.
    if (texture)
        laterTextures.push_back(made);
    else
        texture = made;
}
