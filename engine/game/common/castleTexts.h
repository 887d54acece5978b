#pragma once

#include <cstddef>
#include <cstdint>

class ILevel;
class IText;

// The 3-D texts of the castle games' scripts, through the font manager: made in a level, placed
// in screen pixels, scaled and faded. Every function takes a NULL text quietly, so a game runs
// on when a font is missing.

// A new text of the font shown in the level, or NULL when the font manager or the font is
// missing.
IText* createCastleText(const char* fontName, ILevel* level);
// Gives the text back to the font manager; the pointer becomes NULL.
void destroyCastleText(IText*& text);
void setCastleText(IText* text, const char* value);
void placeCastleText(IText* text, float x, float y, float z);
// Rotation rows (three rows of four floats) of a level's camera frame.
void turnCastleText(IText* text, const float* rotationRows);
// Uniform size, 1 the font's own.
void scaleCastleText(IText* text, float scale);
void setCastleTextAlpha(IText* text, float alpha);
void setCastleTextColor(IText* text, float r, float g, float b, float a);
// 0 left, 1 centred, 2 right.
void alignCastleText(IText* text, int32_t alignment);
// The text of the current language for a reference name; the name itself when there is none.
const char* localizedText(const char* refName);
// Reads a language file into the localisation kit; false without a kit.
bool loadLanguageFile(const char* path);
// The font manager's folders, and the fonts loaded.
void loadCastleFonts(const char* objectFolder, const char* fontFolder, const char* const* fonts, size_t count);
// Every font's characters unloaded.
void unloadCastleFonts();
