/*
 * Reads font descriptions from XML, registers each character's object as an instance-pool
 * template, and makes texts that refer to a font by its index. loadFont fills a font record with
 * its byte-indexed character map, then gets the objects through one list of loaded objects keyed
 * by set and object name, so fonts that share a set share templates. unloadFonts empties that list
 * but keeps the records, so font indices already given to texts stay right and a later loadFont
 * brings the objects back. The directories are read while loading and have to be set before it.
 */
#include "engine/base/cFontManager.h"

#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cText.h"
#include "engine/base/objectTemplateFiles.h"
#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IXmlProcessor.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// "directory/name", or the name alone without a directory.
std::string inDirectory(const std::string& directory, const std::string& name)
{
    return directory.empty() ? name : directory + "/" + name;
}

} // namespace

cFontManager::cFontManager()
{
    classId = ClassID::FONT_MANAGER;
}

cFontManager::~cFontManager()
{
    // The list holds plain pointers to the object data, which the vector's own destructor would
    // not free.
    unloadFonts();
}

void cFontManager::setFontDirectory(const char* directory)
{
    fontDirectory = directory ? directory : "";
}

void cFontManager::setKvoObjectDirectory(const char* directory)
{
    kvoDirectory = directory ? directory : "";
}

void cFontManager::setKvbObjectDirectory(const char* directory)
{
    kvbDirectory = directory ? directory : "";
}

void cFontManager::loadFont(const char* fontName)
{
    if (!KV_ASSERT(BASE, fontName != NULL))
        return;
    // A known font skips the XML file: its record outlives unloadFonts, so only the character
    // objects may need loading. The name is compared with case.
    for (tFont& font : fonts)
        if (font.name == fontName) {
            loadCharacterObjects(font);
            return;
        }

    auto* document = kernelNew<IXmlProcessor>(ClassID::XML_PROCESSOR);
    if (!document)
        return;
    document->parseFromFile(inDirectory(fontDirectory, std::string(fontName) + ".xml").c_str());
    IXmlProcessor::IXmlNode* root = document->getRootNode();
    // Font ids are passed as uint8_t, so the last index given out is 254.
    if (!root || !KV_ASSERT_AS(BASE, fonts.size() < MAX_FONTS, "nFont < 255")) {
        releaseObject(document);
        return;
    }
    // Checked before the record is appended, so a file without a set name leaves no half-made font
    // behind.
    const char* setName = root->getPropertyString("name");
    if (!KV_ASSERT(BASE, setName != NULL)) {
        releaseObject(document);
        return;
    }
    fonts.emplace_back();
    tFont& font = fonts.back();
    // memset can fill the map because each entry is one byte. 255 never collides with a real
    // index, as at most 255 characters are kept and the highest index is 254.
    std::memset(font.map, NO_CHARACTER, sizeof(font.map));
    font.name = fontName;
    font.setName = setName;
    font.fixSize = root->getPropertyFloat("fixSize");

    for (uint32_t i = 0; i < root->getNumChildren(); ++i) {
        IXmlProcessor::IXmlNode* element = root->getChild(i);
        if (!element || std::strcmp(element->getName(), "char") != 0)
            continue;
        const char* code = element->getPropertyString("code");
        if (!code)
            continue;
        if (!KV_ASSERT_AS(BASE, font.characters.size() < MAX_CHARACTERS, "font->nCharacter < 255"))
            continue;
        // The cast keeps codes above 127 from becoming negative indices where char is signed: byte
        // 0xE9 goes to entry 233, not -23. The index stored is that of the record appended below.
        // When a code appears twice, the later record wins and the earlier one is no longer
        // reachable.
        font.map[static_cast<uint8_t>(code[0])] = static_cast<uint8_t>(font.characters.size());
        tCharacter character;
        if (const char* objectName = element->getPropertyString("objectName"))
            character.objectName = objectName;
        character.sizeX = element->getPropertyFloat("sizeX");
        character.sizeY = element->getPropertyFloat("sizeY");
        character.offsetX = element->getPropertyFloat("offsetX");
        font.characters.push_back(character);
    }
    releaseObject(document);
    loadCharacterObjects(font);
}

void cFontManager::loadCharacterObjects(tFont& font)
{
    // Goes through the map, not the records, so a record replaced by a later duplicate loads
    // nothing. One without an object keeps NO_TEMPLATE but still has its sizes.
    for (int code = 0; code < 256; ++code) {
        if (font.map[code] == NO_CHARACTER)
            continue;
        tCharacter& character = font.characters[font.map[code]];
        if (character.objectName.empty())
            continue;
        loadCharacterObject(font, character);
        KV_ASSERT_AS(BASE, character.templateId != NO_TEMPLATE, "ch->objectID != 0xffffffff");
    }
}

void cFontManager::loadCharacterObject(tFont& font, tCharacter& character)
{
    const std::string key = font.setName + "/" + character.objectName;
    // The key is compared without case. An entry that got no template is found too, so it is not
    // tried again until unloadFonts clears the list.
    for (const tLoadedObject& loaded : loadedObjects)
        if (strcasecmp(loaded.key.c_str(), key.c_str()) == 0) {
            character.templateId = static_cast<uint32_t>(loaded.templateId);
            return;
        }

    tKvoObjectData* data = loadObjectFiles(inDirectory(kvoDirectory, key + ".kvo").c_str(),
                                           inDirectory(kvbDirectory, key + ".kvb").c_str(), nullptr);
    std::free(data->name);
    data->name = duplicateString(key.c_str());
    // Has to run before surfaceListOf, so that the list given to the pool is built with the
    // substitute geometry in place of the missing one.
    for (tKvoSurface& surface : data->surfaces) {
        if (surface.geometry)
            continue;
        LOG_WRN(BASE, "Failed to load geometry from <%s>!", character.objectName.c_str());
        surface.geometry = errorGeometry();
        std::free(surface.materialName);
        surface.materialName = nullptr;
    }

    // Cast to uint32_t, -1 is 0xffffffff, the value of NO_TEMPLATE, so a missing pool ends in the
    // caller's assertion.
    int32_t templateId = -1;
    if (auto* pool = kernelSingleton<cInstancePool>(ClassID::INSTANCE_POOL)) {
        const cInstancePool::tSurfaceList surfaces = surfaceListOf(data, nullptr);
        templateId = pool->addObject(&surfaces, key.c_str());
    }
    // The data is kept here because unloadFonts needs its surfaces for unbinding, and destroys it
    // afterwards.
    loadedObjects.push_back({key, templateId, data});
    character.templateId = static_cast<uint32_t>(templateId);
}

void cFontManager::unloadFonts()
{
    auto* pool = kernelSingleton<cInstancePool>(ClassID::INSTANCE_POOL);
    IRenderResourceBinder* binder = getRenderResourceBinder();
    IGeometry* shared = errorGeometry();
    // The order matters: the template goes before the geometries it was built from, and a geometry
    // is unbound while it still exists. The shared error geometry is left bound, since other
    // surfaces may use it.
    for (tLoadedObject& loaded : loadedObjects) {
        if (pool && loaded.templateId >= 0)
            pool->removeObject(loaded.templateId);
        for (tKvoSurface& surface : loaded.data->surfaces)
            if (binder && surface.geometry && surface.geometry != shared)
                binder->unBindGeometry(surface.geometry);
        // Deletes the geometries, never the shared error geometry.
        destroyKvoObjectData(loaded.data);
    }
    loadedObjects.clear();
    // Otherwise the characters would go on naming templates that the pool has dropped.
    for (tFont& font : fonts)
        for (tCharacter& character : font.characters)
            character.templateId = NO_TEMPLATE;
}

IText* cFontManager::createText(const char* fontName)
{
    if (!KV_ASSERT(BASE, fontName != NULL))
        return nullptr;
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i].name != fontName)
            continue;
        auto* text = kernelNew<cText>(ClassID::TEXT);
        if (!text)
            return nullptr;
        // The index fits the uint8_t because loadFont stops at 255 fonts.
        text->setFont(static_cast<uint8_t>(i));
        text->setFixedWidth(fonts[i].fixSize);
        if (auto* graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH))
            text->insert(graph, 1);
        return text;
    }
    LOG_WRN(BASE, "Font not found <%s>!", fontName);
    return nullptr;
}

void cFontManager::destroyText(IText* text)
{
    if (!KV_ASSERT(BASE, text != NULL))
        return;
    // Taken out before the release, so that the graph does not keep a pointer to a deleted text.
    if (auto* graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH))
        text->remove(graph);
    releaseObject(text);
}

const cFontManager::tCharacter* cFontManager::getFontCharacter(uint8_t fontId, uint8_t character)
{
    if (!KV_ASSERT_AS(BASE, fontId < fonts.size(), "fontID < nFont"))
        return nullptr;
    const tFont& font = fonts[fontId];
    // A uint8_t cannot leave the 256-entry map. If "A" was the font's first character, map[65] is
    // 0 and the answer is record 0.
    const uint8_t index = font.map[character];
    return index == NO_CHARACTER ? nullptr : &font.characters[index];
}
