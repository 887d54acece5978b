#pragma once

#include "engine/base/IText.h"

#include <cstdint>
#include <utility>
#include <vector>

class cTransform;

// The standard 3-D text (class id TEXT). For each character code it keeps a pool of character
// instances made through the level from the font's templates; they are children in its object
// tree, so they move with it. A layout frees the instances of the text laid out last (hidden,
// kept for reuse) and places one instance per character of the new text: a free one shown
// again or a new one.
class alignas(16) cText : public IText {
public:
    // Font index of a text without font.
    static constexpr uint8_t NO_FONT = 255;

    cText();
    // Deletes every character instance through the level, then the components (but the script
    // and input slots), the transform and the names.
    ~cText() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Updates the transform and lays the text out when it changed, or recolours it when only
    // the colour did.
    bool resolve() override;

    void setComponent(int index, IComponent* component) override;
    IComponent* removeComponent(int index) override;
    IComponent* getComponent(int index) override;
    // A text keeps the transform it was made with: reported, nothing changes.
    void setTransform(cTransform* transform) override;
    cTransform* getTransform() override { return transform; }
    void setObjectName(const char* name) override;
    const char* getObjectName() override { return objectName; }
    void reset() override {}
    int32_t getInstanceId() override { return instanceId; }
    void setInstanceId(int32_t id) override { instanceId = id; }

    void setText(const char* text) override;
    void setAlignment(int32_t alignment) override;
    void setAlpha(float alpha) override;
    void setColor(float r, float g, float b, float a) override;
    void setSpacing(float spacing) override;
    void setLevel(ILevel* level) override { this->level = level; }
    void setPosition(const glm::vec4& position) override;
    void setRotation(const glm::vec4* rows) override;
    const glm::vec4* getBoundingQuad() override;

    // Used by the font manager.
    void setFont(uint8_t fontIndex) { font = fontIndex; }
    void setFixedWidth(float width) { fixedWidth = width; }

    const char* getText() const { return text; }
    uint8_t getFont() const { return font; }
    int32_t getAlignment() const { return alignment; }
    const float* getColor() const { return color; }
    // The instances of a character code in use, in pool order.
    std::vector<IObject*> getUsedInstances(uint8_t code) const;
    size_t getPoolSize(uint8_t code) const { return pools[code].size(); }

private:
    struct tInstance {
        IObject* object;
        bool used;
    };

    // Width and height of the text in the font.
    void measure(const char* text, float& width, float& height);
    void layout();
    void recolor();
    IObject* takeInstance(uint8_t code, uint32_t templateId);
    // Moves the character instances after the text's own transform (they are not linked behind
    // the text in the graph).
    void updateCharacters();

    IComponent* components[NUM_COMPONENT_SLOTS] = {};
    cTransform* transform;
    char* objectName = nullptr;
    ILevel* level = nullptr;
    uint8_t inserted = 0;
    uint8_t textChanged = 0;
    uint8_t colorChanged = 0;
    std::vector<tInstance> pools[256];
    char text[MAX_TEXT_LENGTH + 1] = {};
    char lastText[MAX_TEXT_LENGTH + 1] = {};
    int32_t alignment = ALIGN_LEFT;
    float spacing = 1.0f;
    float fixedWidth = 0.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t font = NO_FONT;
    int32_t instanceId = -1;
    // Kept current by the transform (update types 7 and 9).
    alignas(16) float worldPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    alignas(16) float worldRotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    glm::vec4 quad[4] = {};
    uint8_t quadValid = 0;
};
