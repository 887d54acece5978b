#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

class IText;
struct tKvoObjectData;

// The font manager (kernel singleton FONT_MANAGER): loads fonts, loads each character's object
// once and registers it as an instance-pool template, and makes and destroys 3-D texts.
//
// A font named N is the XML file "<font folder>/N.xml":
//   <font name="set" fixSize="0">
//     <char code="A" objectName="c065" sizeX="0.68" sizeY="1.16" offsetX="0" />
//   </font>
// "name" (required) is the set: the folder of the character objects, which are read from
// "<kvo folder>/set/objectName.kvo" or "<kvb folder>/set/objectName.kvb". "fixSize" other than
// 0 gives every character that width. "code" is the character (the first byte of the text).
class cFontManager : public IBase {
public:
    static constexpr uint8_t MAX_FONTS = 255;
    static constexpr uint8_t MAX_CHARACTERS = 255;
    // The character map's entry of a code the font lacks.
    static constexpr uint8_t NO_CHARACTER = 255;
    static constexpr uint32_t NO_TEMPLATE = 0xffffffff;

    struct tCharacter {
        std::string objectName;   // empty: none
        uint32_t templateId = NO_TEMPLATE;
        float sizeX = 0.0f;
        float sizeY = 0.0f;
        float offsetX = 0.0f;
    };
    struct tFont {
        std::string name;
        std::string setName;
        float fixSize = 0.0f;
        uint8_t map[256];
        std::vector<tCharacter> characters;
    };

    cFontManager();
    // Unloads the character objects.
    ~cFontManager() override;

    // Each keeps a copy; NULL clears it.
    virtual void setFontDirectory(const char* directory);
    virtual void setKvoObjectDirectory(const char* directory);
    virtual void setKvbObjectDirectory(const char* directory);
    // Loads the font once; a font loaded already loads its character objects again.
    virtual void loadFont(const char* name);
    // Drops every character object and its template; the font records stay.
    virtual void unloadFonts();
    // A new text in the font, inserted into the dependency graph; NULL for a font not loaded.
    virtual IText* createText(const char* fontName);
    // Takes the text out of the graph and deletes it.
    virtual void destroyText(IText* text);

    // The font's record of the character, or NULL when it has none.
    const tCharacter* getFontCharacter(uint8_t fontId, uint8_t character);
    uint8_t getNumFonts() const { return static_cast<uint8_t>(fonts.size()); }
    const tFont* getFont(uint8_t index) const { return index < fonts.size() ? &fonts[index] : nullptr; }
    size_t getNumLoadedObjects() const { return loadedObjects.size(); }

private:
    struct tLoadedObject {
        std::string key;
        int32_t templateId;
        tKvoObjectData* data;
    };

    void loadCharacterObjects(tFont& font);
    void loadCharacterObject(tFont& font, tCharacter& character);

    std::vector<tFont> fonts;
    std::vector<tLoadedObject> loadedObjects;
    std::string fontDirectory = "fonts";
    std::string kvoDirectory = "objects";
    std::string kvbDirectory = "objects";
};
