/*
 * Reads and changes HUD labels, switches scene groups on and off, and tells whether the mouse is
 * over a label. The label functions start from the block found in a script environment; a null
 * block travels down the chain as null or -1, so the calls can be nested without checks between
 * them. For the mouse, calculateLabelQuad projects a label's corners with screenPointOf, quadEdges
 * turns them into edge normals and offsets, and pointInQuad tests a point from mouseScreenPoint
 * against these. A quad is a snapshot: it must be computed again once the camera, the label's
 * frame or its text changes.
 */
#include "engine/game/cindervale/cindervaleRaceScreen.h"

#include "engine/base/ICamera.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleGameWindowScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/sound/ISound.h"
#include "engine/window/cPersp.h"

#include <glm/gtc/type_ptr.hpp>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// A metric of a character still to be measured (it is when first drawn) counts as 0.
float measured(float metric)
{
    return metric == FLT_MAX ? 0.0f : metric;
}

} // namespace

tHudBlock* hudBlockOf(IScriptEnvironment* environment)
{
    // The cast below is unchecked, so whatever is stored under NAME must be a HUD block.
    if (!environment || !environment->hasParameter(cCindervaleHudScriptNativeStruct::NAME))
        return nullptr;
    return static_cast<tHudBlock*>(environment->getParameter(cCindervaleHudScriptNativeStruct::NAME));
}

tHudLabel* hudLabels(const tHudBlock* block)
{
    return block ? static_cast<tHudLabel*>(block->labels) : nullptr;
}

tHudCharacterSet* hudCharacterSets(const tHudBlock* block)
{
    return block ? static_cast<tHudCharacterSet*>(block->characterSets) : nullptr;
}

int32_t findHudLabel(const tHudBlock* block, const char* name)
{
    // labels is null for a null block too, so the test below also protects the read of
    // block->nLabel.
    tHudLabel* labels = hudLabels(block);
    if (!labels || !name)
        return -1;
    // Labels without a name are skipped, since strcmp may not be given null.
    for (int32_t i = 0; i < block->nLabel; ++i)
        if (labels[i].name && std::strcmp(labels[i].name, name) == 0)
            return i;
    return -1;
}

tHudLabel* hudLabel(const tHudBlock* block, const char* name)
{
    // The result points into the block's own label array and is valid no longer than that array.
    const int32_t index = findHudLabel(block, name);
    return index < 0 ? nullptr : &hudLabels(block)[index];
}

void colourHudLabel(tHudLabel* label, const float* colour)
{
    if (!label || !colour)
        return;
    // The bytes are compared, so colour must hold as many floats as the label's field. The flag is
    // only set here and never cleared: a redraw already waiting survives a call with an unchanged
    // colour.
    if (std::memcmp(label->color, colour, sizeof(label->color)) != 0)
        label->redraw = 1;
    std::memcpy(label->color, colour, sizeof(label->color));
}

const char* localText(const char* key)
{
    if (!key)
        return "";
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    // Without a translation the caller's own pointer comes back, so the result may live no longer
    // than the key.
    const char* text = kit ? kit->getLocText(key) : nullptr;
    return text ? text : key;
}

void copyField(char* field, size_t size, const char* text)
{
    if (!field || size == 0)
        return;
    // strncpy writes no terminator when the text fills its limit, hence the explicit one below.
    // With size 4, "abcdef" becomes "abc" and the terminator; a shorter text has the rest padded
    // with zeros.
    std::strncpy(field, text ? text : "", size - 1);
    field[size - 1] = '\0';
}

void playCue(const char* cue)
{
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

void materialColour(const char* name, float* colour)
{
    // White is written first, so that both ways of finding no material leave a usable colour.
    colour[0] = colour[1] = colour[2] = 1.0f;
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    IMaterial* material = materials ? materials->getMaterial(name, -1.0f) : nullptr;
    if (!material)
        return;
    colour[0] = material->getDiffuseR();
    colour[1] = material->getDiffuseG();
    colour[2] = material->getDiffuseB();
    // Pairs with getMaterial above and comes after the last read of the material.
    materials->releaseMaterial(material);
}

IRenderComponent* renderComponentIn(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

glm::vec3 worldPositionIn(IObject* object)
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    if (cTransform* transform = object ? object->getTransform() : nullptr) {
        // Registering makes the transform write the position at once. The pointer is taken back
        // immediately because it leads to a local array, which later updates would otherwise write
        // to after the return. Without a transform the result is the origin.
        transform->registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION);
        transform->unRegisterUpdatePointer(position);
    }
    return glm::vec3(position[0], position[1], position[2]);
}

void showGroupInTarget(ILevel* level, uint8_t group, IRenderTarget* target, bool shown)
{
    // 255 stands for no group, the same value showGroupInLevel tests for after its lookup by name.
    if (!level || !target || group == 255)
        return;
    const uint32_t count = level->getNObjectsInGroup(group);
    for (uint32_t i = 0; i < count; ++i)
        if (IRenderComponent* render = renderComponentIn(level->getObjectFromGroup(group, i)))
            target->setRenderComponentVisible(render, shown ? 1 : 0, shown ? 0.0f : FLT_MAX);
}

void putGroupInTarget(ILevel* level, uint8_t group, IRenderTarget* target, bool in)
{
    if (!level || !target || group == 255)
        return;
    const uint32_t count = level->getNObjectsInGroup(group);
    for (uint32_t i = 0; i < count; ++i) {
        IRenderComponent* render = renderComponentIn(level->getObjectFromGroup(group, i));
        if (!render)
            continue;
        if (in)
            target->addRenderComponent(render);
        else
            target->removeRenderComponent(render);
    }
}

void showGroupInLevel(ILevel* level, const char* groupName, bool shown)
{
    if (!level)
        return;
    const uint8_t group = level->getGroupIndex(groupName);
    if (group == 255)
        return;
    const uint32_t count = level->getNObjectsInGroup(group);
    for (uint32_t i = 0; i < count; ++i) {
        IObject* object = level->getObjectFromGroup(group, i);
        if (!object)
            continue;
        if (shown)
            level->showObject(object);
        else
            level->hideObject(object);
    }
}

void calculateLabelQuad(ICamera* camera, const tHudBlock* block, const tHudLabel* label, float* normals,
                        float* offsets, const char* shownText)
{
    // Cleared before the checks, so an early return leaves a quad that pointInQuad rejects for
    // every point.
    std::memset(normals, 0, 12 * sizeof(float));
    std::memset(offsets, 0, 4 * sizeof(float));
    tHudCharacterSet* sets = hudCharacterSets(block);
    if (!camera || !label || !sets || !block->level)
        return;
    // The camera's matrix is taken as its placement in the world; the inverse leads from world to
    // view space.
    const glm::mat4 view = glm::inverse(glm::make_mat4(camera->getViewMatrix()));
    const glm::mat4 projection = glm::make_mat4(camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    uint8_t group = 255;
    block->level->getCameraFrame(label->name, position, rotation, &group);
    if (!shownText)
        KV_ASSERT_AS(GAME, label->refValueFromEnvironment == 0, "label->refValueFromEnvironment == false");
    const glm::vec3 frame(position[0], position[1], position[2]);
    // The rotation holds rows of four floats, so the x axis starts at 0 and the y axis at 4. The
    // label is flat, so the third row is not needed.
    const glm::vec3 x(rotation[0], rotation[1], rotation[2]);
    const glm::vec3 y(rotation[4], rotation[5], rotation[6]);
    const tHudCharacterSet& set = sets[label->characterSet];
    const char* text = shownText ? shownText : localText(label->text);
    const size_t n = std::strlen(text);
    float width = 0.0f;
    // A fixSize other than 0 gives each character the same width: 0.5 with 4 characters makes 2.0.
    // Otherwise the advances are added up; the cast to uint8_t keeps characters above 127 from
    // becoming negative indices where char is signed.
    if (label->fixSize != 0.0f)
        width = label->fixSize * static_cast<float>(n);
    else
        for (size_t i = 0; i < n; ++i)
            width += measured(set.characterAdvance[static_cast<uint8_t>(text[i])]);
    // The first character's height stands for the whole label. An empty text has neither width nor
    // height, so its corners coincide and no point hits it.
    const float h = n > 0 ? measured(set.characterHeight[static_cast<uint8_t>(text[0])]) * 0.5f : 0.0f;
    const float a = width * 0.5f;
    glm::vec3 centre = frame;
    // The frame marks the left or right end of an aligned label, and the centre is half a width
    // away. A left-aligned label of width 4 has its centre at 2 and so runs from 0 to 4 along x.
    if (label->alignment == cCindervaleHudLoader::ALIGN_LEFT)
        centre = frame + a * x;
    else if (label->alignment == cCindervaleHudLoader::ALIGN_RIGHT)
        centre = frame - a * x;
    // Top left, top right, bottom right, bottom left. quadEdges relies on this order: reversed,
    // its normals would point inwards and pointInQuad would refuse the points inside.
    const float corners[4][2] = {{-a, h}, {a, h}, {a, -h}, {-a, -h}};
    glm::vec3 screen[4];
    for (int i = 0; i < 4; ++i)
        screen[i] = screenPointOf(view, projection, centre + corners[i][0] * x + corners[i][1] * y);
    quadEdges(screen, normals, offsets);
}

glm::vec3 screenPointOf(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& world)
{
    glm::vec4 clip = projection * (view * glm::vec4(world, 1.0f));
    // Dividing by 2w brings the visible range to -0.5 to 0.5, and adding 0.5 makes it 0 to 1 with
    // y turned downwards. A clip point (2, -2) with w 4 becomes (0.25, -0.25) and then (0.75,
    // 0.75). A w of 0 is left undivided.
    if (clip.w != 0.0f)
        clip /= 2.0f * clip.w;
    return glm::vec3(clip.x + 0.5f, -clip.y + 0.5f, 0.0f);
}

void quadEdges(const glm::vec3* screen, float* normals, float* offsets)
{
    for (int i = 0; i < 4; ++i) {
        // The remainder joins the last corner back to the first.
        const glm::vec3 d = screen[(i + 1) % 4] - screen[i];
        const float len = glm::length(d);
        // Two equal corners give a zero normal here instead of a division by 0.
        const glm::vec3 unit = len > 0.0f ? d / len : glm::vec3(0.0f);
        // A quarter turn of the edge direction, pointing out of the quad. A top edge running
        // right, (1, 0), gets (0, -1), which is up on a screen whose y runs downwards; at y 0.2
        // its offset is -0.2, and a point at y 0.3 gives -0.3 + 0.2 = -0.1, inside.
        const glm::vec3 normal(unit.y, -unit.x, 0.0f);
        normals[i * 3] = normal.x;
        normals[i * 3 + 1] = normal.y;
        normals[i * 3 + 2] = normal.z;
        offsets[i] = glm::dot(normal, screen[i]);
    }
}

bool pointInQuad(const float* normals, const float* offsets, const glm::vec3& point)
{
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 normal(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]);
        any = any || normal != glm::vec3(0.0f);
        // A point exactly on an edge counts as outside. An edge of length 0 gives 0 - 0 and so
        // rejects every point.
        if (glm::dot(normal, point) - offsets[i] >= 0.0f)
            return false;
    }
    // A quad never computed holds no point.
    return any;
}

glm::vec3 mouseScreenPoint(float mouseX, float mouseY, IRenderTarget* target)
{
    // Both stay 0 without an active perspective, and the mouse is then measured from the origin.
    int16_t x = 0, y = 0;
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    if (auto* perspective = global ? dynamic_cast<cPerspective*>(global->getActivePerspective()) : nullptr)
        perspective->getViewPosition(static_cast<uint8_t>(0), x, y);
    // A missing target or a size of 0 divides by 1, which leaves pixels rather than screen units.
    // Normally a mouse at 420 with the view at 20 and a width of 800 gives 0.5.
    const float width = target && target->getWidth() ? target->getWidth() : 1.0f;
    const float height = target && target->getHeight() ? target->getHeight() : 1.0f;
    return glm::vec3((mouseX - x) / width, (mouseY - y) / height, 0.0f);
}

tCindervaleLoopCallbacks gCindervaleLoopCallbacks = {nullptr, nullptr, nullptr};

void openRestartQuestion(IScriptEnvironment* loopEnvironment, void (*yes)(void*), void (*no)(void*))
{
    auto* loop = loopEnvironment ? static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(
                                       loopEnvironment->getParameter(cCindervaleLoopScriptNativeStruct::NAME))
                                 : nullptr;
    IScriptEnvironment* window = loop ? environmentOf(loop->yesNoWindowScriptComponent) : nullptr;
    auto* block = cCindervaleGameWindowScript::blockOf(window);
    if (!block)
        return;
    // Slot 0 is "yes" and slot 1 is "no", the numbering activeButtonId uses below. The functions
    // are stored as plain pointers, so whoever calls them must cast back to void (*)(void*).
    if (block->buttonCallbacks && block->nButton >= 2) {
        block->buttonCallbacks[0] = reinterpret_cast<void*>(yes);
        block->buttonCallbacks[1] = reinterpret_cast<void*>(no);
    }
    block->activeButtonId = 1;
    block->visible = 1;
    block->restartRaceQuestion = 1;
    block->escActiveButtonId = 1;
}

tCindervaleMenuTables gCindervaleMenuTables = {nullptr, nullptr, nullptr};
