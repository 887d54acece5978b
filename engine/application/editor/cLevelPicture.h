#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture chosen for a new level (Ctrl+N), checked against what its castle game can show.
//
// Each game draws a level's picture as one texture with the field at its top left: the first
// game a 1024 x 1024 texture over its 1024 x 768 field, the second and third a 2048 x 1024 one
// over their 1280 x 800 field. A picture of the texture's size is taken as it is (the second
// game draws it by fractions of its size, so any picture of the texture's shape will do); a
// picture of the field alone is fitted into one of the texture's size, the field at its top
// left and the field's edge continued beyond it. The first and third games read the castle from
// the picture's alpha, so they take 32-bit pictures only; the second draws the alpha as the
// picture's opacity, so it takes none whose field is (nearly) all transparent. Either origin of
// a TGA file is read.
class cLevelPicture {
public:
    struct tLayout {
        const char* game;            // for messages: "the first castle game"
        uint16_t textureWidth;
        uint16_t textureHeight;
        uint16_t fieldWidth;
        uint16_t fieldHeight;
        bool anySizeOfTheShape;      // a picture of the texture's shape is taken at any size
        bool alphaMarksTheCastle;    // 32-bit pictures only; otherwise alpha is opacity
        bool coverIsDrawn;           // "<picture>_b" is drawn over the ground still to capture
        bool groundIsItsObject;      // the captured ground is the level's "background" object,
                                     // drawing the material its file names
    };

    explicit cLevelPicture(const tLayout& layout) : layout(layout) {}

    // Reads the picture through the file manager; false, with getRefusal telling why, when the
    // game cannot show it.
    bool read(const char* fileName);
    // As read, but a picture of the field alone is refused as well: for a picture the game draws
    // as it is, never fitted (the cover of the ground still to capture).
    bool readAsItIs(const char* fileName);
    const std::string& getRefusal() const { return refusal; }
    // Whether the picture is the field alone, to be fitted before the game can show it.
    bool isFieldOnly() const { return fieldOnly; }
    // The picture fitted into the texture's size, as an uncompressed 32-bit TGA file (a 24-bit
    // picture's alpha is 255).
    std::vector<uint8_t> fittedTgaFile() const;

private:
    // What the game shows as it is: "a 1024 x 1024 picture with its 1024 x 768 field at the top left".
    std::string shownAsItIs() const;

    tLayout layout;
    std::string refusal;
    bool fieldOnly = false;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t bytesPerPixel = 0;
    // As read: top row first, each pixel B, G, R (and A).
    std::vector<uint8_t> pixels;
};
