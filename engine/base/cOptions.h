#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

class ICamera;

// The engine-wide store of user and quality settings (the OPTIONS singleton): window size,
// effect switches, volumes, view distances, shadow, depth-of-field and reflection parameters,
// input and replay preferences. The options file fills it (cOptionsConfigResource). Several
// setters pass their value on at once to the renderer, the sound system, the LOD data container
// or the sun cameras; the getters are read by the renderer, cameras, menus and games.
class cOptions : public IBase {
public:
    // Depth-of-field records: 0 menu, 1 game; NUM_DOF_SETTING as the active one means none.
    enum tDofSetting : int32_t { DOF_MENU = 0, DOF_GAME = 1, NUM_DOF_SETTING = 2 };
    struct tDepthOfField {
        float zFocus;
        float focalLength;
        float scale;
        float maxCoC;
    };

    cOptions();
    ~cOptions() override;

    void print() override {}
    void echo() override {}
    virtual uint8_t getDebugBindsEnabled() { return debugBindsEnabled; }
    virtual uint8_t getMotionBlur() { return motionBlur; }
    virtual uint8_t getDepthOfField() { return depthOfField; }
    virtual uint8_t getLensFlare() { return lensFlare; }
    virtual uint8_t getMenu() { return menu; }
    virtual uint8_t getMenuSkip() { return menuSkip; }
    virtual uint8_t getHud() { return hud; }
    // Set and not empty.
    virtual bool hasJoystickName();
    virtual uint8_t getForceFeedback() { return forceFeedback; }
    virtual uint8_t getSplitScreen() { return splitScreen; }
    virtual uint8_t getReplaySystemAutoRecord() { return replaySystemAutoRecord; }
    virtual const char* getReplaySystemAutoPlayReplay() { return replayAutoPlayFile; }
    // Each value that differs from the stored one is stored and given to the sound system's
    // channel (the effects volume also to the channel "Nitro"); nothing without a sound system.
    virtual void setVolumes(float global, float effects, float music);
    virtual float getAiVolumeFactor() { return aiVolumeFactor; }
    virtual float getForceFeedbackStrength() { return forceFeedbackStrength; }
    virtual void getResolution(uint16_t* width, uint16_t* height);
    virtual const char* getRaceName() { return raceName; }
    virtual const char* getJoystickName() { return joystickName; }
    virtual const char* getLanguageFileName() { return languageFileName; }
    virtual uint16_t getRealReflectionTextureSize() { return realReflectionTextureSize; }
    virtual uint8_t getParticles() { return particles; }
    virtual uint8_t getShadow() { return shadow; }
    virtual uint8_t getRealReflection() { return realReflection; }
    virtual float getShadowSplitDistance() { return shadowSplitDistance; }
    // Radians.
    virtual float getMinimapFov() { return minimapFov; }
    virtual float getRealReflectionDistance() { return realReflectionDistance; }
    virtual float getDrawDistance() { return drawDistance; }
    virtual float getShadowDistance() { return shadowDistance; }
    virtual uint8_t getNUserIntermediateRender() { return static_cast<uint8_t>(userIntermediateRenders.size()); }
    // NULL for an index not below the count.
    virtual const char* getUserIntermediateRender(uint8_t idx);
    virtual void setRaceName(const char* name);
    virtual void addSunCamera(ICamera* camera);
    virtual void clearSunCameras() { sunCameras.clear(); }
    // A camera about to go no longer hears of the shadow distances.
    virtual void removeSunCamera(ICamera* camera);
    virtual uint8_t getAnimCurveEditorEnabled() { return animCurveEditorEnabled; }
    virtual void setResolution(uint16_t width, uint16_t height);
    virtual void setMotionBlur(uint8_t value) { motionBlur = value; }
    virtual void setDepthOfField(uint8_t value) { depthOfField = value; }
    virtual void setParticles(uint8_t value) { particles = value; }
    virtual void setShadow(uint8_t value) { shadow = value; }
    virtual void setRealReflection(uint8_t value) { realReflection = value; }
    // Also the LOD data container's two modifiers.
    virtual void setLodModifiers(float lod, float off);
    // NULL clears.
    virtual void setJoystickName(const char* name);
    // Makes the record active and gives it to the renderer; a type of 2 or more is refused.
    virtual void setActivateDepthOfFieldSetting(int32_t type);
    virtual void setReplaySystemAutoRecord(uint8_t value) { replaySystemAutoRecord = value; }

    // Stores the record; the renderer gets it when it is the active one.
    void setDepthOfFieldSetting(int32_t type, float zFocus, float focalLength, float scale, float maxCoC);
    // The next three also reach every sun camera or the renderer.
    void setShadowDistance(float distance);
    void setShadowSplitDistance(float distance);
    void setShadowFadeFactor(float factor);
    void setMotionBlurFactor(float factor);
    // Only to the renderer: nothing is stored.
    void setFov(float radians);
    // The renderer presents with vertical sync while it is on.
    void setVerticalSync(uint8_t value);
    void setReplaySystemAutoPlayReplay(const char* name);
    // Appended unless an equal name is listed; at most 255 names.
    void addUserIntermediateRender(const char* name);
    void setLanguageFileName(const char* filename);
    void setSplitScreen(uint8_t value) { splitScreen = value; }
    void setDebugBindsEnabled(uint8_t value) { debugBindsEnabled = value; }
    void setAnimCurveEditorEnabled(uint8_t value) { animCurveEditorEnabled = value; }
    void setForceFeedback(uint8_t value) { forceFeedback = value; }
    void setForceFeedbackStrength(float value) { forceFeedbackStrength = value; }
    void setHud(uint8_t value) { hud = value; }
    void setMenuSkip(uint8_t value) { menuSkip = value; }
    void setMenu(uint8_t value) { menu = value; }
    void setDrawDistance(float value) { drawDistance = value; }
    void setAiVolumeFactor(float value) { aiVolumeFactor = value; }
    void setRealReflectionTextureSize(uint16_t value) { realReflectionTextureSize = value; }
    void setRealReflectionDistance(float value) { realReflectionDistance = value; }
    void setLensFlare(uint8_t value) { lensFlare = value; }
    void setMinimapFov(float radians) { minimapFov = radians; }

    const tDepthOfField& getDepthOfFieldSetting(int32_t type) const { return dofSettings[type & 1]; }
    int32_t getActiveDepthOfFieldSetting() const { return activeDofSetting; }
    float getShadowFadeFactor() const { return shadowFadeFactor; }
    float getMotionBlurFactor() const { return motionBlurFactor; }
    float getLodModifier() const { return lodModifier; }
    float getOffModifier() const { return offModifier; }
    float getGlobalVolume() const { return globalVolume; }
    float getEffectsVolume() const { return effectsVolume; }
    float getMusicVolume() const { return musicVolume; }
    uint8_t getVerticalSync() const { return verticalSync; }
    const std::vector<ICamera*>& getSunCameras() const { return sunCameras; }

private:
    tDepthOfField dofSettings[NUM_DOF_SETTING] = {{9.0f, 10.0f, 2.0f, 2.0f}, {9.0f, 10.0f, 2.0f, 2.0f}};
    int32_t activeDofSetting = NUM_DOF_SETTING;
    uint16_t windowWidth = 1024;
    uint16_t windowHeight = 768;
    float minimapFov = 1.0471976f;
    float drawDistance = 2000.0f;
    float shadowDistance = 470.0f;
    float shadowSplitDistance = 1.0f;
    float shadowFadeFactor = 10.0f;
    float motionBlurFactor = 2000.0f;
    float realReflectionDistance = 100.0f;
    float lodModifier = 1.0f;
    float offModifier = 1.0f;
    float globalVolume = 1.0f;
    float effectsVolume = 1.0f;
    float musicVolume = 1.0f;
    float aiVolumeFactor = 1.0f;
    std::vector<ICamera*> sunCameras;
    char* raceName = nullptr;
    char* joystickName = nullptr;
    char* languageFileName = nullptr;
    uint8_t motionBlur = 1;
    uint8_t lensFlare = 1;
    uint8_t depthOfField = 0;
    uint8_t animCurveEditorEnabled = 0;
    float forceFeedbackStrength = 1.0f;
    uint16_t realReflectionTextureSize = 512;
    uint8_t shadow = 1;
    uint8_t realReflection = 1;
    uint8_t menu = 1;
    uint8_t hud = 1;
    uint8_t particles = 1;
    std::vector<std::string> userIntermediateRenders;
    uint8_t forceFeedback = 1;
    uint8_t menuSkip = 0;
    uint8_t debugBindsEnabled = 0;
    uint8_t replaySystemAutoRecord = 0;
    uint8_t splitScreen = 0;
    uint8_t verticalSync = 0;
    char* replayAutoPlayFile = nullptr;
};
