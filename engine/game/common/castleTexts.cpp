/*
 * Creates, places and styles the games' texts, and loads the fonts and language files behind them.
 * A text carries its size as the length of its rotation rows, so turning and scaling both split
 * the rows into direction and size, change one part and write the product back. A new text is
 * linked behind the frame timer, and that link is removed before the font manager destroys the
 * text. The public functions that take a text do nothing for a null one.
 */
#include "engine/game/common/castleTexts.h"

#include "engine/base/ILevel.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IText.h"
#include "engine/base/cFontManager.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <glm/glm.hpp>

namespace {

// One em of a font at size 1, in pixels of the castle games' screens.
constexpr float EM_PIXELS = 24.0f;

cFontManager* fontManager()
{
    return kernelSingleton<cFontManager>(ClassID::FONT_MANAGER);
}

IDependencyNode* frameTimer()
{
    return kernelSingleton<IDependencyNode>(ClassID::TIMER);
}

// The text's rotation rows and the size they carry (the length of the first row).
float rowsOf(IText* text, glm::vec4* rows)
{
    // Starts as the identity, so a text without a transform reads as unturned and of size 1.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (cTransform* transform = text->getTransform())
        transform->getMatrix(matrix);
    // Each matrix row has four floats, of which the fourth is dropped: row 1 comes from entries 4,
    // 5 and 6.
    for (int r = 0; r < 3; ++r)
        rows[r] = glm::vec4(matrix[4 * r], matrix[4 * r + 1], matrix[4 * r + 2], 0.0f);
    // Only the first row is measured, so the three rows are taken to have one common length.
    return glm::length(glm::vec3(rows[0]));
}

// Expects rows of length 1. With longer ones, the size read back later would no longer be the size
// given here.
void setRows(IText* text, const glm::vec4* unitRows, float size)
{
    const glm::vec4 scaled[3] = {unitRows[0] * size, unitRows[1] * size, unitRows[2] * size};
    text->setRotation(scaled);
}

} // namespace

IText* createCastleText(const char* fontName, ILevel* level)
{
    cFontManager* fonts = fontManager();
    IText* text = fonts && fontName && level ? fonts->createText(fontName) : nullptr;
    if (!text)
        return nullptr;
    text->setLevel(level);
    // Gives the new text its base size, rows of length 24, which later turns keep.
    scaleCastleText(text, 1.0f);
    // A text lays out its characters when it resolves: after the frame timer, every frame.
    if (cDependencyGraph* graph = dependencyGraph())
        if (IDependencyNode* timer = frameTimer())
            graph->queueLink(timer, text, 1, 0);
    return text;
}

void destroyCastleText(IText*& text)
{
    if (!text)
        return;
    if (cDependencyGraph* graph = dependencyGraph())
        if (IDependencyNode* timer = frameTimer())
            graph->removeLink(timer, text);
    if (cFontManager* fonts = fontManager())
        fonts->destroyText(text);
    text = nullptr;
}

void setCastleText(IText* text, const char* value)
{
    // A null value clears the text.
    if (text)
        text->setText(value ? value : "");
}

void placeCastleText(IText* text, float x, float y, float z)
{
    if (text)
        text->setPosition(glm::vec4(x, y, z, 0.0f));
}

void turnCastleText(IText* text, const float* rotationRows)
{
    if (!text || !rotationRows)
        return;
    glm::vec4 current[3];
    // Only the size is used. The old directions are dropped, because the new rows replace the
    // rotation and do not add to it.
    const float size = rowsOf(text, current);
    glm::vec4 rows[3];
    for (int r = 0; r < 3; ++r) {
        const glm::vec3 row(rotationRows[4 * r], rotationRows[4 * r + 1], rotationRows[4 * r + 2]);
        const float length = glm::length(row);
        // Scale in the given rows must not change the text's size, so (0, 2, 0) becomes (0, 1, 0).
        // A zero row stays as it is, which avoids a division by zero.
        rows[r] = glm::vec4(length > 0.0f ? row / length : row, 0.0f);
    }
    setRows(text, rows, size);
}

void scaleCastleText(IText* text, float scale)
{
    if (!text)
        return;
    glm::vec4 rows[3];
    const float size = rowsOf(text, rows);
    for (glm::vec4& row : rows)
        row = size > 0.0f ? row / size : row;
    // The old size has been divided out, so the scale is absolute: 2 gives rows of length 48, and
    // a second call with 2 gives 48 again, not 96.
    setRows(text, rows, scale * EM_PIXELS);
}

void setCastleTextAlpha(IText* text, float alpha)
{
    if (text)
        text->setAlpha(alpha);
}

void setCastleTextColor(IText* text, float r, float g, float b, float a)
{
    if (text)
        text->setColor(r, g, b, a);
}

void alignCastleText(IText* text, int32_t alignment)
{
    if (text)
        text->setAlignment(alignment);
}

const char* localizedText(const char* refName)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    // Without a kit the reference name itself is returned and can stand in for the text. A null
    // name comes back as null, so the caller must expect that.
    return kit && refName ? kit->getLocText(refName) : refName;
}

bool loadLanguageFile(const char* path)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    if (!kit)
        return false;
    kit->loadLanguageFile(path);
    // True means that there was a kit to ask; it does not tell whether the file could be read.
    return true;
}

void loadCastleFonts(const char* objectFolder, const char* fontFolder, const char* const* fonts, size_t count)
{
    cFontManager* manager = fontManager();
    if (!manager)
        return;
    // The folders are set before the loop because loadFont is given only the entry from the list.
    // One object folder serves both kinds of object files.
    manager->setKvoObjectDirectory(objectFolder);
    manager->setKvbObjectDirectory(objectFolder);
    manager->setFontDirectory(fontFolder);
    for (size_t i = 0; i < count; ++i)
        manager->loadFont(fonts[i]);
}

void unloadCastleFonts()
{
    if (cFontManager* manager = fontManager())
        manager->unloadFonts();
}
