#pragma once

#include "engine/base/IObject.h"

#include <glm/glm.hpp>

#include <cstdint>

class ILevel;

// A 3-D text: a scene object that builds its text from one small object per character, taken
// from a font (see cFontManager), and lays them out along its local x axis. Texts are made and
// destroyed by the font manager; the owner gives the text the level that holds its character
// instances before the first layout.
class IText : public IObject {
public:
    enum tAlignment : int32_t { ALIGN_LEFT = 0, ALIGN_MIDDLE = 1, ALIGN_RIGHT = 2 };
    // A text holds at most this many characters; longer ones are cut.
    static constexpr int MAX_TEXT_LENGTH = 127;

    IText() { classId = ClassID::TEXT; }

    virtual void setText(const char* text) = 0;
    virtual void setAlignment(int32_t alignment) = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual void setColor(float r, float g, float b, float a) = 0;
    // Scales the second half of every character's advance: 1 puts characters side by side.
    virtual void setSpacing(float spacing) = 0;
    virtual void setLevel(ILevel* level) = 0;
    // Both go to the text's transform: a position, and three rotation rows.
    virtual void setPosition(const glm::vec4& position) = 0;
    virtual void setRotation(const glm::vec4* rows) = 0;
    // The four world-space corners around the text: top-left, top-right, bottom-right,
    // bottom-left.
    virtual const glm::vec4* getBoundingQuad() = 0;
};
