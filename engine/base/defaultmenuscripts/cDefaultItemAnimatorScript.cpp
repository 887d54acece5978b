/*
 * Moves the texture offset of a menu item from frame to frame of a sprite sheet. init reads the
 * item's object and XML node from the record, so both must be filled before it runs; it measures
 * the texture and the geometry and takes the animation settings. step adds the elapsed time to a
 * timer and writes the offset of the current frame into an array the render component already
 * points to, so no further call to the component is needed. kill detaches that array and frees it.
 */
#include "engine/base/defaultmenuscripts/cDefaultItemAnimatorScript.h"

#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/ITexture.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderComponent.h"

#include <cstring>

namespace {

tDefaultItemAnimatorScriptData* animatorRecordOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<tDefaultItemAnimatorScriptData*>(
                             environment->getParameter("cDefaultItemAnimatorScriptNativeStruct"))
                       : nullptr;
}

cRenderComponent* animatorRenderComponentOf(IObject* object)
{
    return object ? dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

} // namespace

cDefaultItemAnimatorScriptNativeStruct::cDefaultItemAnimatorScriptNativeStruct()
    : NativeStruct("cDefaultItemAnimatorScriptNativeStruct", sizeof(tDefaultItemAnimatorScriptData))
{
    // The order follows the record. On a 64-bit build the members end at byte 43 while sizeof is
    // 48, so a tail remains after activeFrameId.
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, object, "IObject*");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, node, "IXmlProcessor::IXmlNode*");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, width, "uint16");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, height, "uint16");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, animationFps, "float");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, framesPerRow, "uint8");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, numTotalFrames, "uint8");
    NATIVE_STRUCT_MEMBER(tDefaultItemAnimatorScriptData, activeFrameId, "uint8");
    addTailPadding();
}

IScriptEnvironment* cDefaultItemAnimatorScript::createEnvironment()
{
    return createNativeStructEnvironment("cDefaultItemAnimatorScriptNativeStruct");
}

void cDefaultItemAnimatorScript::init(IScriptEnvironment* environment)
{
    tDefaultItemAnimatorScriptData* record = animatorRecordOf(environment);
    if (!record)
        return;
    // The offset starts at zero, so the first frame shows until step has counted one full period.
    record->uvData = new cUvData;
    cRenderComponent* render = animatorRenderComponentOf(record->object);
    if (render)
        render->setUvData(record->uvData->offset);

    ILodData* lodData = render ? render->getLodData() : nullptr;
    if (IMaterial* material = lodData ? lodData->getMaterial(ILodData::BASE_LEVEL) : nullptr) {
        // A material without textures, or with an empty first slot, leaves the texture size unset
        // here; step does not animate while either size is 0.
        if (KV_ASSERT_AS(SCRIPT, material->getNTexture() > 0, "material->getTextureNumber() > 0"))
            if (ITexture* texture = material->getTexture(0)) {
                record->textureWidth = texture->getWidth();
                record->textureHeight = texture->getHeight();
            }
    }
    if (IGeometry* geometry = lodData ? lodData->getGeometry(ILodData::BASE_LEVEL) : nullptr) {
        glm::vec4 minimum(0.0f), maximum(0.0f);
        geometry->getMinMax(minimum, maximum);
        // The frame size is the extent of the geometry with any fraction cut off: x from -32 to 32
        // gives a width of 64. step treats it as texture pixels, so geometry units and pixels must
        // match.
        record->width = static_cast<uint16_t>(maximum.x - minimum.x);
        record->height = static_cast<uint16_t>(maximum.y - minimum.y);
    }

    IXmlProcessor::IXmlNode* node = record->node;
    record->animationFps = node && node->isProperty("animationFps") ? node->getPropertyFloat("animationFps") : 12.0f;
    // Both counts are stored in eight bits, so the XML values have to stay within 0 to 255.
    record->framesPerRow =
        static_cast<uint8_t>(node && node->isProperty("framesPerRow") ? node->getPropertyInt("framesPerRow") : 1);
    record->numTotalFrames =
        static_cast<uint8_t>(node && node->isProperty("numTotalFrames") ? node->getPropertyInt("numTotalFrames") : 1);
}

void cDefaultItemAnimatorScript::step(IScriptEnvironment* environment)
{
    tDefaultItemAnimatorScriptData* record = animatorRecordOf(environment);
    // A single frame has nothing to play, and a rate of zero or less gives no usable period.
    if (!record || record->numTotalFrames < 2 || record->animationFps <= 0.0f || !record->uvData)
        return;
    // A sheet without rows or a texture without size would divide by zero: it stays still.
    if (record->framesPerRow == 0 || record->textureWidth == 0 || record->textureHeight == 0)
        return;
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    record->animationTimer += timer ? timer->getDeltaSeconds() : 0.0f;
    const float period = 1.0f / record->animationFps;
    // A long tick advances several frames and keeps the rest: at 12 fps the period is about 0.083
    // s, so 0.2 s moves two frames on and leaves about 0.033 s.
    while (record->animationTimer >= period) {
        record->animationTimer -= period;
        record->activeFrameId = static_cast<uint8_t>((record->activeFrameId + 1) % record->numTotalFrames);
        // With 4 frames per row, 64 by 64 frames and a 256 by 128 texture, frame 5 is column 1,
        // row 1, which gives the offset 64/256 = 0.25, 64/128 = 0.5.
        const int column = record->activeFrameId % record->framesPerRow;
        const int row = record->activeFrameId / record->framesPerRow;
        record->uvData->offset[0] = static_cast<float>(column * record->width) / record->textureWidth;
        record->uvData->offset[1] = static_cast<float>(row * record->height) / record->textureHeight;
    }
}

void cDefaultItemAnimatorScript::kill(IScriptEnvironment* environment)
{
    tDefaultItemAnimatorScriptData* record = animatorRecordOf(environment);
    if (!record)
        return;
    // Detached first, since the component would otherwise still point to the deleted array.
    if (cRenderComponent* render = animatorRenderComponentOf(record->object))
        render->setUvData(nullptr);
    delete record->uvData;
    record->uvData = nullptr;
}

int cDefaultItemAnimatorScript::callFunction(IScriptEnvironment*, const char* name, const char*)
{
    // -1 refuses the focus, the same answer a disabled button gives; other names are unknown and
    // get 0.
    return name && std::strcmp(name, "onMouseEnter") == 0 ? -1 : 0;
}
