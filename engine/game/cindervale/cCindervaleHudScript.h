#pragma once

#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

class IObject;
struct cNearData;
struct cUvData;

// The script of the racing HUD ("hudScriptComponent", one per race): draws the labels of the
// layout with pooled glyph objects, turns objects by block values, squeezes the HUD camera
// while the nitro runs, animates the nitro flame, fades the info background and the
// achievement popup and places the opponents' off-screen markers. Unlike most scripts it keeps
// per-HUD state of its own: there is one HUD per race.
class cCindervaleHudScript : public IScript {
public:
    struct tGlyph {
        IObject* object;
        cNearData* nearData;
        float position[3];
        uint8_t inUse;
    };
    using tGlyphPools = std::array<std::vector<tGlyph>, 256>;
    static constexpr size_t TEXT_SIZE = 256;

    cCindervaleHudScript();
    ~cCindervaleHudScript() override;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    // Lays out and draws every label once.
    void stepLabels(IScriptEnvironment* environment);
    // The nitro motion factor e in [0, 1] for this step.
    float updateNitroMotion(cCindervaleHudScriptNativeStruct::tStruct* block, float dt);
    // The HUD camera's rotation rows squeezed by x, y and scaled by s.
    void setHudProjection(cCindervaleHudScriptNativeStruct::tStruct* block, float x, float y, float s);

    const char* getLastText(int32_t label) const;
    const std::vector<tGlyph>* getPool(int32_t label, uint8_t character) const;
    float getFlameFrame() const { return flameFrame; }

private:
    struct tFrame {
        glm::vec3 base;
        glm::vec3 x, y, z;
        float scale;
        uint8_t group;
    };

    void showHudGroup(cCindervaleHudScriptNativeStruct::tStruct* block);
    void hideAll(cCindervaleHudScriptNativeStruct::tStruct* block);
    void clearLabel(cCindervaleHudScriptNativeStruct::tStruct* block, int32_t label);
    tGlyph* takeGlyph(cCindervaleHudScriptNativeStruct::tStruct* block, int32_t label, uint8_t character);
    // A character of a set measured when first drawn gets its advance and height from its glyph's
    // geometry (0 without one), before a label's width is summed: the unmeasured FLT_MAX would
    // throw the label's glyphs out of any view.
    void measureCharacter(cCindervaleHudScriptNativeStruct::tStruct* block, int32_t label, uint8_t character);
    bool layoutLabelFrame(IScriptEnvironment* environment, cCindervaleHudScriptNativeStruct::tStruct* block,
                          int32_t label, char* text, tFrame& frame);
    void applyGlyphRules(cCindervaleHudScriptNativeStruct::tStruct* block, const char* text, int32_t label,
                         size_t index, uint8_t character, tGlyph& glyph);
    void stepObjectsWithModifier(IScriptEnvironment* environment, cCindervaleHudScriptNativeStruct::tStruct* block);
    void updateOpponentMarkers(cCindervaleHudScriptNativeStruct::tStruct* block);
    void updateAchievementPopup(cCindervaleHudScriptNativeStruct::tStruct* block);

    std::vector<tGlyphPools> glyphPools;
    std::vector<std::array<char, TEXT_SIZE>> lastTexts;
    std::vector<std::array<glm::vec4, 3>> baseRotations;
    int32_t nBaseRotation;
    cUvData* flameUvData;
    IObject* flameObject;
    cNearData* flameNearData;
    float flameFrame;
};

class cCindervaleHudScriptResource : public IScriptResource {
public:
    cCindervaleHudScriptResource() : IScriptResource(new cCindervaleHudScript) {}
};
