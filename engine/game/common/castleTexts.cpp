#include "engine/game/common/castleTexts.h"

// The font manager and its texts come with the menus; until then no text can be made and every
// call passes over the NULL text.

IText* createCastleText(const char*, ILevel*)
{
    return nullptr;
}

void destroyCastleText(IText*& text)
{
    text = nullptr;
}

void setCastleText(IText*, const char*) {}
void placeCastleText(IText*, float, float, float) {}
void turnCastleText(IText*, const float*) {}
void scaleCastleText(IText*, float) {}
void setCastleTextAlpha(IText*, float) {}
void setCastleTextColor(IText*, float, float, float, float) {}
void alignCastleText(IText*, int32_t) {}

const char* localizedText(const char* refName)
{
    return refName;
}

bool loadLanguageFile(const char*)
{
    return false;
}

void loadCastleFonts(const char*, const char*, const char* const*, size_t) {}
void unloadCastleFonts() {}
