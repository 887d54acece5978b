/*
 * Shows a string as a row of character objects, created through the level from the font's
 * templates and kept in one pool per character code. The setters only store values and raise a
 * flag; resolve then either lays the text out again or just recolours the characters in use.
 * Layout hides the previous string's instances and takes them from the pools again where it can,
 * so changing text creates objects only when a pool runs short. measure supplies the width for the
 * alignment and for the bounding quad.
 */
#include "engine/base/cText.h"

#include "engine/base/ILevel.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cFontManager.h"
#include "engine/base/cObject.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

cFontManager* fontManager()
{
    return kernelSingleton<cFontManager>(ClassID::FONT_MANAGER);
}

IRenderComponent* renderComponentOf(IObject* object)
{
    return dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
}

} // namespace

cText::cText()
    : transform(gKernel ? gKernel->create<cTransform>(ClassID::TRANSFORM) : nullptr)
{
    classId = ClassID::TEXT;
    setName("Text");
    if (auto* tree = kernelNew<cObjectTreeComponent>(ClassID::OBJECT_TREE_COMPONENT))
        setComponent(OBJECT_TREE_COMPONENT_SLOT, tree);
    if (transform) {
        // The transform writes the world position and axes straight into these arrays, which
        // getBoundingQuad reads.
        transform->registerUpdatePointer(worldPosition, cTransform::UPDATE_WORLD_POSITION_ALIGNED);
        transform->registerUpdatePointer(worldRotation, cTransform::UPDATE_WORLD_AXES_ALIGNED);
    }
}

cText::~cText()
{
    auto* tree = dynamic_cast<cObjectTreeComponent*>(components[OBJECT_TREE_COMPONENT_SLOT]);
    for (std::vector<tInstance>& pool : pools) {
        for (const tInstance& instance : pool) {
            // Out of the tree first: the tree would delete its children a second time.
            if (tree)
                tree->removeChild(instance.object);
            if (level)
                level->deleteInstance(instance.object);
        }
        pool.clear();
    }
    releaseObjectContents(components);
    releaseObject(transform);
    std::free(objectName);
}

void cText::insert(cDependencyGraph* graph, int word)
{
    // The flag makes a repeated insert harmless; the contents are linked once until remove clears
    // it.
    if (inserted)
        return;
    inserted = 1;
    insertObjectContents(this, components, graph, word);
}

void cText::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    removeObjectContents(this, components, graph, false);
}

void cText::setComponent(int index, IComponent* component)
{
    if (!validComponentSlot(index, KV_FUNCTION))
        return;
    components[index] = component;
    attachComponent(transform, index, component);
    if (component)
        component->setObject(this);
}

IComponent* cText::removeComponent(int index)
{
    IComponent* component = takeComponent(components, index, KV_FUNCTION);
    detachComponent(transform, index, component);
    return component;
}

IComponent* cText::getComponent(int index)
{
    return componentInSlot(components, index, KV_FUNCTION);
}

void cText::setTransform(cTransform*)
{
    // The transform made in the constructor stays for the text's whole life; an attempt to replace
    // it is only logged.
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cText::setObjectName(const char* name)
{
    replaceObjectName(objectName, name, KV_FUNCTION);
}

void cText::setText(const char* newText)
{
    if (!newText)
        newText = "";
    // Setting the same string every frame costs only this comparison, not a new layout.
    if (std::strncmp(text, newText, MAX_TEXT_LENGTH) == 0)
        return;
    // A string that is too long is cut to fit the buffer and still ends in a zero.
    std::snprintf(text, sizeof(text), "%s", newText);
    textChanged = 1;
}

void cText::setAlignment(int32_t value)
{
    if (alignment == value)
        return;
    alignment = value;
    textChanged = 1;
}

void cText::setSpacing(float value)
{
    spacing = value;
    textChanged = 1;
}

void cText::setColor(float r, float g, float b, float a)
{
    if (color[0] == r && color[1] == g && color[2] == b && color[3] == a)
        return;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
    colorChanged = 1;
}

void cText::setAlpha(float alpha)
{
    // Goes through setColor, so an unchanged alpha raises no flag.
    setColor(color[0], color[1], color[2], alpha);
}

void cText::setPosition(const glm::vec4& position)
{
    if (transform)
        transform->setPosition(position);
}

void cText::setRotation(const glm::vec4* rows)
{
    if (transform)
        transform->setRotationMatrix(rows);
}

std::vector<IObject*> cText::getUsedInstances(uint8_t code) const
{
    std::vector<IObject*> used;
    for (const tInstance& instance : pools[code])
        if (instance.used)
            used.push_back(instance.object);
    return used;
}

// Adds up the advances that layout uses, so that alignment and placement agree. Characters the
// font does not know add nothing, and without a font manager both sizes stay 0.
void cText::measure(const char* measured, float& width, float& height)
{
    width = 0.0f;
    height = 0.0f;
    cFontManager* fonts = fontManager();
    if (!fonts)
        return;
    for (const char* c = measured; *c; ++c) {
        const cFontManager::tCharacter* ch = fonts->getFontCharacter(font, static_cast<uint8_t>(*c));
        if (!ch)
            continue;
        const float w = fixedWidth != 0.0f ? fixedWidth : ch->sizeX;
        const float a = w * 0.5f;
        // A character's half width counts once before its centre and once after it, and spacing
        // scales only the half that leads to the next character. Two characters of width 10 with
        // no offset and spacing 1.5 give 5 + 7.5 + 5 + 5 = 22.5.
        width += ch->offsetX + a + (c[1] == '\0' ? a : spacing * a);
        if (ch->sizeY > height)
            height = ch->sizeY;
    }
}

bool cText::resolve()
{
    if (transform)
        transform->update();
    updateCharacters();
    // A layout also sets the colour of every character it places, so a pending colour change needs
    // no separate pass.
    if (textChanged)
        layout();
    else if (colorChanged)
        recolor();
    textChanged = 0;
    colorChanged = 0;
    valid = 1;
    return true;
}

void cText::updateCharacters()
{
    auto* tree = dynamic_cast<cObjectTreeComponent*>(components[OBJECT_TREE_COMPONENT_SLOT]);
    for (uint16_t i = 0; tree && i < tree->getNChild(); ++i)
        if (cTransform* child = tree->getChild(i)->getTransform())
            child->update();
}

// Prefers a hidden instance from the code's pool and creates one only when all are in use. The
// caller must have checked that level is set. Null means that creation failed, and nothing is
// added to the pool then.
IObject* cText::takeInstance(uint8_t code, uint32_t templateId)
{
    for (tInstance& instance : pools[code]) {
        if (instance.used)
            continue;
        level->showObject(instance.object);
        instance.used = true;
        return instance.object;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "font%d.'%c' char", font, static_cast<char>(code));
    IObject* object = level->createInstanceAutoId(static_cast<int32_t>(templateId), name, 0, this);
    if (object)
        pools[code].push_back({object, true});
    return object;
}

// Works in two passes: the old string's instances are all released first, so that the new string
// can take them again. Going from "hello" to "help" reuses h, e and one l, leaves the other l and
// the o hidden, and needs a p from its pool or the level.
void cText::layout()
{
    quadValid = 0;
    // Each character of the last string releases one used instance of its code, so "AAB" frees two
    // from the A pool and one from the B pool.
    for (const char* c = lastText; *c; ++c)
        for (tInstance& instance : pools[static_cast<uint8_t>(*c)]) {
            if (!instance.used)
                continue;
            instance.used = false;
            if (level)
                level->hideObject(instance.object);
            break;
        }

    float width = 0.0f, height = 0.0f;
    measure(text, width, height);
    // x starts at the left end of the row: with a width of 22.5 it is 0 for left, -11.25 for
    // middle and -22.5 for right alignment.
    float x = 0.0f;
    if (alignment == ALIGN_MIDDLE)
        x = -width * 0.5f;
    else if (alignment == ALIGN_RIGHT)
        x = -width;

    cFontManager* fonts = fontManager();
    if (text[0] != '\0' && KV_ASSERT_AS(BASE, fonts != NULL && font < fonts->getNumFonts(), "fontID < nFont") &&
        KV_ASSERT(BASE, level != NULL)) {
        for (const char* c = text; *c; ++c) {
            const auto code = static_cast<uint8_t>(*c);
            const cFontManager::tCharacter* ch = fonts->getFontCharacter(font, code);
            if (!ch || ch->templateId == cFontManager::NO_TEMPLATE) {
                LOG_WRN(BASE, "No '%c' character object found!", *c);
                continue;
            }
            IObject* instance = takeInstance(code, ch->templateId);
            if (!instance)
                continue;
            if (IRenderComponent* render = renderComponentOf(instance))
                render->setColor(color[0], color[1], color[2], color[3]);
            // A nonzero fixedWidth replaces the character's own width, which gives evenly spaced
            // columns; measure makes the same choice.
            const float w = fixedWidth != 0.0f ? fixedWidth : ch->sizeX;
            const float a = w * 0.5f;
            x += ch->offsetX + a;
            // Characters are placed by their centre. In the example of two 10 wide characters with
            // spacing 1.5, middle alignment puts them at -6.25 and 6.25.
            if (cTransform* placement = instance->getTransform())
                placement->setPosition(glm::vec4(x, 0.0f, 0.0f, 1.0f));
            x += spacing * a;
        }
    }
    // The next layout finds the instances to release through this copy, since text has already
    // been overwritten by then.
    std::memcpy(lastText, text, sizeof(lastText));
}

// Hidden instances keep their old colour, because layout colours them when they are taken again.
void cText::recolor()
{
    for (const std::vector<tInstance>& pool : pools)
        for (const tInstance& instance : pool)
            if (instance.used)
                if (IRenderComponent* render = renderComponentOf(instance.object))
                    render->setColor(color[0], color[1], color[2], color[3]);
}

const glm::vec4* cText::getBoundingQuad()
{
    // A changed text is measured at once, even before resolve has laid it out.
    if (!quadValid || textChanged) {
        float width = 0.0f, height = 0.0f;
        measure(text, width, height);
        // The axes are stored as rows of four floats, so the y axis starts at index 4.
        const glm::vec4 xRow(worldRotation[0], worldRotation[1], worldRotation[2], 0.0f);
        const glm::vec4 yRow(worldRotation[4], worldRotation[5], worldRotation[6], 0.0f);
        glm::vec4 centre(worldPosition[0], worldPosition[1], worldPosition[2], 1.0f);
        // The text's position is its left end, middle or right end depending on the alignment, so
        // the centre is shifted by half the width. With width 20, left alignment covers 0 to 20
        // along the x axis and right alignment -20 to 0.
        if (alignment == ALIGN_LEFT)
            centre += xRow * (width * 0.5f);
        else if (alignment == ALIGN_RIGHT)
            centre -= xRow * (width * 0.5f);
        const glm::vec4 across = xRow * (width * 0.5f);
        const glm::vec4 up = yRow * (height * 0.5f);
        // The corners run around the quad: upper left, upper right, lower right, lower left, as
        // seen along the text's own axes.
        quad[0] = centre - across + up;
        quad[1] = centre + across + up;
        quad[2] = centre + across - up;
        quad[3] = centre - across - up;
        quadValid = 1;
    }
    return quad;
}
