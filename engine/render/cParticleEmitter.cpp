/*
 * Builds the resources that draw the smoke, strip and spark effects and connects them to the
 * scripts that move the particles. setControlScript writes the addresses of the geometry's arrays
 * and count into the script's parameters, so particle data then passes through shared memory
 * without a call here. The particle and polygon emitters share one constructor and takeScript and
 * hang their parts on an object; the spark emitter has no object and holds its render component
 * itself. The addresses hold only while the emitter lives, since its destructor deletes the
 * geometry.
 */
#include "engine/render/cParticleEmitter.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/base/cFileTexture.h"
#include "engine/base/cLodData.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cParticleGeometry.h"

#include <new>

namespace {

// Writes the address into the script's pointer parameter of that name; a parameter the
// script's record does not have, or too small for an address, is reported and left alone.
void pointParameter(IScriptEnvironment* environment, const char* name, void* address)
{
    void* parameter = environment ? environment->getParameter(name) : nullptr;
    // A null environment has already made the parameter null, so the size is asked only of a real
    // one. With 8-byte pointers, a 4-byte parameter is refused, as the write would run past its
    // end.
    if (!parameter || environment->getParameterSize(name) < sizeof(void*)) {
        LOG_WRN(BASE, "The emitter's script has no pointer parameter %s.", name);
        return;
    }
    *static_cast<void**>(parameter) = address;
}

IScriptEnvironment* environmentOf(IScriptComponent* script)
{
    return script ? script->getEnvironment() : nullptr;
}

} // namespace

IMaterial* makeEmitterMaterial(ITexture* texture, const char* shaderName)
{
    auto* material = kernelNew<IMaterial>(ClassID::MATERIAL);
    if (!material)
        return nullptr;
    // Without a texture or a shader manager the material still comes back, lacking that part; null
    // means only that the material itself could not be made.
    if (texture)
        material->addTexture(texture, IMaterial::ADDRESS_REPEAT);
    // The material keeps the render state the shader's name gives it.
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        material->setShader(shaders->getShader(shaderName));
    return material;
}

IRenderComponent* makeEmitterRenderComponent(const char* name, cLodData* lodData)
{
    auto* component = kernelNew<IRenderComponent>(ClassID::RENDER_COMPONENT);
    if (component) {
        component->setName(name);
        component->setLodData(lodData);
    }
    return component;
}

void releaseEmitterResources(IBase* geometry, IMaterial* material, ITexture* texture)
{
    // Unbinding comes first because the renderer is handed the geometry and the material
    // themselves, which must still exist. Without a renderer that step is skipped and the objects
    // go all the same.
    if (IRenderResourceBinder* renderer = getRenderResourceBinder()) {
        if (auto* drawn = dynamic_cast<IGeometry*>(geometry))
            renderer->unBindGeometry(drawn);
        if (material)
            unBindMaterialResources(material, renderer);
    }
    delete geometry;
    releaseObject(material);
    releaseObject(texture);
}

// ---- the particle emitter -------------------------------------------------------------------

cParticleEmitter::cParticleEmitter()
    : cParticleEmitter(ClassID::PARTICLE_EMITTER, "textures\\cars\\common\\smoke.kvt", "particle",
                       "ParticleEmitter renderComponent")
{
}

cParticleEmitter::cParticleEmitter(ClassID id, const char* textureFile, const char* shaderName,
                                   const char* renderComponentName)
{
    classId = id;
    object = kernelNew<IObject>(ClassID::OBJECT);
    // The order matters: the material takes the texture, the LOD data takes geometry and material,
    // and the render component takes the LOD data. A failed allocation leaves a null member, which
    // the later methods test for.
    geometry = new (std::nothrow) cParticleGeometry;
    texture = new (std::nothrow) cFileTexture(textureFile);
    material = makeEmitterMaterial(texture, shaderName);
    lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    if (lodData)
        lodData->addLodLevel(ILodData::BASE_LEVEL, geometry, material);
    IRenderComponent* component = makeEmitterRenderComponent(renderComponentName, lodData);
    // No member keeps the component: the object's slot holds it, and without an object it is
    // released here, as nothing else would know of it.
    if (object)
        object->setComponent(IObject::RENDER_COMPONENT_SLOT, component);
    else
        releaseObject(component);
}

cParticleEmitter::~cParticleEmitter()
{
    releaseEmitterResources(geometry, material, texture);
    releaseObject(lodData);
    releaseObject(object);
}

IScriptEnvironment* cParticleEmitter::takeScript(IScriptComponent* script)
{
    // Both are tested before anything is written, so an environment that comes back non-null also
    // tells the caller that object and geometry exist.
    if (!object || !geometry)
        return nullptr;
    object->setComponent(IObject::SCRIPT_COMPONENT_SLOT, script);
    IScriptEnvironment* environment = environmentOf(script);
    pointParameter(environment, "particlePos", geometry->getPositions());
    pointParameter(environment, "particleColor", geometry->getColors());
    pointParameter(environment, "nParticle", geometry->getCountAddress());
    return environment;
}

void cParticleEmitter::setControlScript(IScriptComponent* script)
{
    IScriptEnvironment* environment = takeScript(script);
    if (!environment)
        return;
    // The script needs this array besides the three that takeScript has handed over; geometry
    // needs no test of its own here.
    pointParameter(environment, "particleRotSize", geometry->getRotationsAndSizes());
    void* matrix = environment->getParameter("objectMatrix");
    // Here the parameter is the matrix itself and not a pointer to it: the transform writes 16
    // floats in place, so it must have at least 64 bytes.
    if (matrix && environment->getParameterSize("objectMatrix") >= 16 * sizeof(float) && object->getTransform())
        object->getTransform()->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
    else
        LOG_WRN(BASE, "The emitter's script has no parameter objectMatrix.");
}

void cParticleEmitter::setDepthRenderTarget(IRenderTarget* target)
{
    IRenderTarget* depthRenderTarget = target;
    if (!KV_ASSERT(BASE, depthRenderTarget != NULL))
        return;
    ITexture* depthTexture = target->getTexture();
    if (!KV_ASSERT(BASE, depthTexture != NULL) || !material)
        return;
    // The define is added only once a depth texture is in the material, so a failed check above
    // leaves the shader without SOFT_PARTICLE.
    material->addTexture(depthTexture, IMaterial::ADDRESS_REPEAT);
    if (IShader* shader = material->getShader())
        shader->addDefine("SOFT_PARTICLE");
}

// ---- the polygon emitter --------------------------------------------------------------------

cPolygonEmitter::cPolygonEmitter()
    : cParticleEmitter(ClassID::POLYGON_EMITTER, "textures\\cars\\common\\feknyom.kvt", "polygonemitter",
                       "PolygonEmitter renderComponent")
{
    // The shared constructor names the render component but not the object.
    if (object)
        object->setName("PolygonEmitter object");
}

void cPolygonEmitter::setControlScript(IScriptComponent* script)
{
    // The returned environment is not needed: strips get neither rotations and sizes nor the
    // object's matrix, and the base version would log a warning for each such parameter their
    // script lacks.
    takeScript(script);
}

// ---- the spark emitter ----------------------------------------------------------------------

cSparkEmitter::cSparkEmitter()
{
    classId = ClassID::SPARK_EMITTER;
    // The class does not derive from cParticleEmitter, so it repeats that constructor's steps with
    // its own geometry type, whose third set is one width a point.
    geometry = new (std::nothrow) cSparkEmitterGeometry;
    texture = new (std::nothrow) cFileTexture("textures\\cars\\common\\spark.kvt");
    material = makeEmitterMaterial(texture, "sparkemitter");
    lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    if (lodData)
        lodData->addLodLevel(ILodData::BASE_LEVEL, geometry, material);
    // The name is the polygon emitter's: content and tools know the component by it.
    renderComponent = makeEmitterRenderComponent("PolygonEmitter renderComponent", lodData);
}

cSparkEmitter::~cSparkEmitter()
{
    releaseEmitterResources(geometry, material, texture);
    releaseObject(lodData);
    // Released here directly, as no object's slot holds it.
    releaseObject(renderComponent);
}

void cSparkEmitter::setControlScript(IScriptComponent* script)
{
    if (!geometry)
        return;
    // The script is only read for its environment and is not kept. A null script gives a null
    // environment, and each call below then logs its warning and writes nothing.
    IScriptEnvironment* environment = environmentOf(script);
    pointParameter(environment, "particlePos", geometry->getPositions());
    pointParameter(environment, "particleColor", geometry->getColors());
    pointParameter(environment, "particleSize", geometry->getSizes());
    pointParameter(environment, "particleNum", geometry->getCountAddress());
}
