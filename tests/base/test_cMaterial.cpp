/*
 * Checks the ordinary material and the error material that stands in for one, both through the
 * IMaterial interface. One table of setter and getter pairs drives both: the ordinary material
 * must give back what was set, the error material must keep its fixed answers. The other tests
 * cover the texture list and its limits, the render state borrowed from the shader, and preloading
 * that skips what is already loaded. The error material takes its texture from the global kernel,
 * so its fixture installs a kernel of its own for the length of a test.
 */
#include "engine/base/cErrorMaterial.h"
#include "engine/base/cErrorShader.h"
#include "engine/base/cErrorTexture.h"
#include "engine/base/cFileShader.h"
#include "engine/base/cMaterial.h"
#include "engine/kernel/cKernel.h"

#include "base/materialTestTextures.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace {

// One value of a material: its setter, its getter, what a new cMaterial holds and what the
// error material always answers.
struct tValueCase {
    const char* name;
    void (IMaterial::*set)(float);
    float (IMaterial::*get)();
    float initial;
    float errorValue;
};
const tValueCase kValueCases[] = {
    {"reflection", &IMaterial::setReflection, &IMaterial::getReflection, 1.0f, 1.0f},
    {"hardness", &IMaterial::setHardness, &IMaterial::getHardness, 128.0f, 128.0f},
    {"diffuse r", &IMaterial::setDiffuseR, &IMaterial::getDiffuseR, 1.0f, 1.0f},
    {"diffuse g", &IMaterial::setDiffuseG, &IMaterial::getDiffuseG, 1.0f, 1.0f},
    {"diffuse b", &IMaterial::setDiffuseB, &IMaterial::getDiffuseB, 1.0f, 1.0f},
    {"specular r", &IMaterial::setSpecularR, &IMaterial::getSpecularR, 1.0f, 1.0f},
    {"specular g", &IMaterial::setSpecularG, &IMaterial::getSpecularG, 1.0f, 1.0f},
    {"specular b", &IMaterial::setSpecularB, &IMaterial::getSpecularB, 1.0f, 1.0f},
    {"detail map scale x", &IMaterial::setDetailMapScaleX, &IMaterial::getDetailMapScaleX, 0.0f, 0.0f},
    {"detail map scale y", &IMaterial::setDetailMapScaleY, &IMaterial::getDetailMapScaleY, 0.0f, 0.0f},
    {"rim strength", &IMaterial::setRimStrength, &IMaterial::getRimStrength, 1.0f, 1.0f},
    {"rim specular", &IMaterial::setRimSpecular, &IMaterial::getRimSpecular, 1.0f, 1.0f},
    {"rim reflection", &IMaterial::setRimReflection, &IMaterial::getRimReflection, 1.0f, 0.0f},
    {"vertex colour blend", &IMaterial::setVertexColorBlend, &IMaterial::getVertexColorBlend, 0.0f, 1.0f},
    {"specular glow", &IMaterial::setSpecularGlowFactor, &IMaterial::getSpecularGlowFactor, 0.0f, 1.0f},
    {"reflection factor", &IMaterial::setReflectionFactor, &IMaterial::getReflectionFactor, 1.0f, 0.0f},
    {"normal map tile", &IMaterial::setNormalMapTile, &IMaterial::getNormalMapTile, 1.0f, 1.0f},
    {"depth bias", &IMaterial::setDepthBias, &IMaterial::getDepthBias, 0.0f, 0.0f},
    {"slope-scaled depth bias", &IMaterial::setDepthBiasSlopeScaled, &IMaterial::getDepthBiasSlopeScaled, 0.0f,
     0.0f},
};

TEST(Material, StartsWithItsDefaultsAndEveryGetterAnswersItsSetter)
{
    cMaterial material;
    EXPECT_EQ(material.classId, ClassID::MATERIAL);
    for (const tValueCase& c : kValueCases)
        EXPECT_EQ((material.*c.get)(), c.initial) << c.name;
    // Gives each property its own value, 0.5, 1.5, 2.5 and so on, and reads them back only after
    // all are set. A setter that wrote into a neighbour's field would then show as a wrong number
    // under that name.
    int n = 0;
    for (const tValueCase& c : kValueCases)
        (material.*c.set)(0.5f + n++);
    n = 0;
    for (const tValueCase& c : kValueCases)
        EXPECT_EQ((material.*c.get)(), 0.5f + n++) << c.name;
    EXPECT_EQ(material.getNTexture(), 0);
    EXPECT_EQ(material.getShader(), nullptr);
    EXPECT_EQ(material.getMaterialId(), 0);
    material.setMaterialId(42);
    EXPECT_EQ(material.getMaterialId(), 42);
}

TEST(Material, RenderStateTwentyThreeMeansTheShadersOwn)
{
    cCaptureLog log;
    cMaterial material;
    // With neither a state set nor a shader to ask, the answer is 0.
    EXPECT_EQ(material.getRenderState(), 0);
    cFileShader sky("sky");
    sky.setRenderState(2);
    material.setShader(&sky);
    EXPECT_EQ(material.getShader(), &sky);
    EXPECT_EQ(material.getRenderState(), 2);
    material.setRenderState(7);
    EXPECT_EQ(material.getRenderState(), 7);
    // NUM_RENDERSTATES is no state of its own but the mark for "ask the shader", so the answer
    // goes from 7 back to the shader's 2. The 0 set below is a real state and hides the shader's
    // again.
    material.setRenderState(NUM_RENDERSTATES);
    EXPECT_EQ(material.getRenderState(), 2);
    material.setRenderState(0);
    EXPECT_EQ(material.getRenderState(), 0);
}

TEST(Material, TexturesKeepTheirAddressModesUpTo255)
{
    cCaptureLog log;
    cMaterial material;
    cTestTexture a, b;
    material.addTexture(&a, IMaterial::ADDRESS_CLAMP);
    material.addTexture(&b, IMaterial::ADDRESS_MIRROR);
    ASSERT_EQ(material.getNTexture(), 2);
    EXPECT_EQ(material.getTexture(0), &a);
    EXPECT_EQ(material.getTexture(1), &b);
    EXPECT_EQ(material.getTextureAddressMode(0), 1);
    EXPECT_EQ(material.getTextureAddressMode(1), 2);
    EXPECT_TRUE(log.lines.empty()) << log.all();

    EXPECT_EQ(material.getTexture(2), nullptr);
    EXPECT_EQ(material.getTextureAddressMode(2), 0);
    // One report from each of the two calls above: index 2 is the first past the end of two
    // textures. Both still return a harmless answer, null and 0.
    EXPECT_EQ(log.count("ASSERT ASSERT index < nTexture"), 2) << log.all();

    // Adds 253 textures to the two already there, which fills the list to its limit of 255.
    for (int i = 2; i < 255; ++i)
        material.addTexture(&a, IMaterial::ADDRESS_REPEAT);
    EXPECT_EQ(material.getNTexture(), 255);
    // A 256th texture would wrap the one-byte count.
    material.addTexture(&b, IMaterial::ADDRESS_CLAMP);
    // The refused texture changes nothing: the count stays at 255 and the last slot still holds
    // the one added before.
    EXPECT_TRUE(log.contains("ASSERT ASSERT nTexture < 255")) << log.all();
    EXPECT_EQ(material.getNTexture(), 255);
    EXPECT_EQ(material.getTexture(254), &a);
}

TEST(Material, PreloadLoadsOnlyWhatIsNeitherLoadedNorBound)
{
    cCaptureLog log;
    cMaterial material;
    cTestTexture fresh, loaded, bound;
    loaded.setStateFlags(IRenderResource::RESOURCE_LOADED);
    bound.setStateFlags(IRenderResource::RESOURCE_BINDED);
    material.addTexture(&fresh, 0);
    material.addTexture(&loaded, 0);
    material.addTexture(&bound, 0);
    cFileShader shader("missing");
    material.setShader(&shader);
    material.preload();
    EXPECT_EQ(fresh.preloads, 1);
    EXPECT_EQ(loaded.preloads, 0);
    EXPECT_EQ(bound.preloads, 0);
    // The shader's file does not exist, yet the shader counts as loaded after the attempt. That is
    // why the second preload below does not try the file again and the message stays at one.
    EXPECT_EQ(shader.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(log.count("Failed to open file:missing.shader"), 1);
    material.preload();
    EXPECT_EQ(fresh.preloads, 1);
    EXPECT_EQ(log.count("Failed to open file:missing.shader"), 1);
}

TEST(Material, PrintsItsTextureCountThenEachTexture)
{
    cCaptureLog log;
    cMaterial material;
    cTestTexture a, b;
    material.addTexture(&a, 0);
    material.addTexture(&b, 0);
    material.print();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"PRINT 2 textures \n"}));
    EXPECT_EQ(a.prints + b.prints, 2);
}

// Puts a private kernel in place of the global one, with the error texture and the error
// material's factory in it. The old pointer is saved before the constructor's body runs and put
// back in the destructor's body, before the members are destroyed, so gKernel does not outlive the
// kernel it points to.
class ErrorMaterial : public ::testing::Test {
protected:
    ErrorMaterial() : previous(gKernel)
    {
        kernel.instance(ClassID::ERROR_TEXTURE) = &errorTexture;
        kernel.factory(ClassID::ERROR_MATERIAL) = newErrorMaterial;
        gKernel = &kernel;
    }
    ~ErrorMaterial() override { gKernel = previous; }

    cCaptureLog log;
    cKernel kernel;
    cErrorTexture errorTexture;
    cKernel* previous;
};

TEST_F(ErrorMaterial, CarriesTheMaterialClassIdTheErrorTextureAndAnErrorShader)
{
    IBase* made = newErrorMaterial();
    ASSERT_NE(made, nullptr);
    // The error material carries the ordinary material's class id, so code that tests the id
    // accepts it as a material.
    EXPECT_EQ(made->classId, ClassID::MATERIAL);
    auto* material = static_cast<cErrorMaterial*>(made);
    ASSERT_EQ(material->getNTexture(), 1);
    EXPECT_EQ(material->getTexture(0), &errorTexture);
    EXPECT_EQ(material->getTextureAddressMode(0), 0);
    IShader* shader = material->getShader();
    ASSERT_NE(dynamic_cast<cErrorShader*>(shader), nullptr);
    EXPECT_EQ(material->getRenderState(), 3);
    EXPECT_EQ(material->getMaterialId(), 0);

    material->preload();
    EXPECT_EQ(errorTexture.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(dynamic_cast<IRenderResource*>(shader)->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    // Loaded things are not loaded twice (the error texture would report it).
    material->preload();
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // The error texture is a member of the fixture and not a heap object, so the material must not
    // delete it. Reading its size afterwards shows that it is still there.
    delete made;
    // The error texture is the kernel's and stays.
    EXPECT_EQ(errorTexture.getSize(), 65536u);
}

TEST_F(ErrorMaterial, IgnoresEverySetterAndAnswersFixedValues)
{
    cErrorMaterial material;
    // No fixed answer in the table is 7, so a setter that stored its value would be noticed.
    for (const tValueCase& c : kValueCases)
        (material.*c.set)(7.0f);
    for (const tValueCase& c : kValueCases)
        EXPECT_EQ((material.*c.get)(), c.errorValue) << c.name;
    EXPECT_TRUE(log.lines.empty()) << log.all();

    IShader* shader = material.getShader();
    cFileShader other("other");
    material.setShader(&other);
    material.setRenderState(7);
    // The two reports come from setShader and setRenderState. The float setters above ignore their
    // value without a word.
    EXPECT_EQ(log.count("ASSERT ASSERT FAILED"), 2) << log.all();
    EXPECT_EQ(material.getShader(), shader);
    EXPECT_EQ(material.getRenderState(), 3);

    cTestTexture extra;
    // Adding a texture does work here, after the error texture in slot 0, but its address mode is
    // dropped: mirror goes in and 0 comes out.
    material.addTexture(&extra, IMaterial::ADDRESS_MIRROR);
    ASSERT_EQ(material.getNTexture(), 2);
    EXPECT_EQ(material.getTexture(1), &extra);
    EXPECT_EQ(material.getTextureAddressMode(1), 0);
    EXPECT_EQ(material.getTexture(2), nullptr);
    EXPECT_TRUE(log.contains("ASSERT ASSERT index < nTexture")) << log.all();
}

TEST_F(ErrorMaterial, WithoutTheErrorTextureItHasNoTexture)
{
    // Must be cleared before the material is made, since the constructor is what looks the texture
    // up.
    kernel.instance(ClassID::ERROR_TEXTURE) = nullptr;
    cErrorMaterial material;
    EXPECT_EQ(material.getNTexture(), 0);
    EXPECT_TRUE(log.contains("ASSERT ASSERT errorTexture != NULL")) << log.all();
}

} // namespace
