/*
 * Builds and tears down the display that turns the 3D targets into the colour-corrected picture
 * drawn in view3dRenderTarget. The environment's ini file names the correction texture, the source
 * targets and textures are added in the order the shader reads them, and the display's quad is
 * then hooked into the target and the dependency graph. Both methods share colorDisplay: building
 * expects it to be null, so an existing display has to be killed first.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cOptions.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cDisplay.h"

#include <cstdio>
#include <string>

namespace {

// No display, no object or a component of another type all give null, so callers test only the
// result. Building and tearing down both come through here and so reach the same component.
IRenderComponent* quadOfDisplay(IDisplay* display)
{
    cDisplayObject* object = display ? display->getDisplayObject() : nullptr;
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

} // namespace

void cCindervale::initColorDisplay(const char* menuEnvironment)
{
    // The race's picture comes from its environment; the menu's from the one "menu.xml" names,
    // with no second player's half.
    const bool forMenu = menuEnvironment != nullptr;
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    // A race whose config is absent, of another class or without an environment name uses the word
    // NULL, which makes the path ini\environment\NULL.ini.
    const char* environment = forMenu ? menuEnvironment : config && config->getEnvironment() ? config->getEnvironment() : "NULL";
    const char* fallback = forMenu ? "3d.kvt" : "3d.tga";
    char path[160];
    std::snprintf(path, sizeof(path), "ini\\environment\\%s.ini", environment);
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    // The fallback stands when no reader could be made, and also when the ini has no such entry; a
    // race then asks for textures\3d.tga.
    std::string correction = fallback;
    if (reader) {
        reader->load(path, false);
        correction = reader->getText("colorCorrectionTexture_filename", fallback);
    }
    char texturePath[128];
    std::snprintf(texturePath, sizeof(texturePath), "textures\\%s", correction.c_str());
    KV_ASSERT_AS(GAME, colorDisplay == nullptr, "colorDisplay == NULL");
    colorDisplay = kernelNew<IDisplay>(ClassID::DISPLAY);
    if (colorDisplay) {
        // Each target draws into a texture of its own: in split screen the upper half shows the
        // first player's 3-D target, as the lower half shows the second's.
        const bool splitScreen = !forMenu && splitScreenPlayerOneRenderTarget3D && splitScreenPlayerTwoRenderTarget3D;
        // The order of these additions matters. With every part present, single screen gives 3D,
        // vertical, volume texture, depth, mask; split screen puts the second player's target in
        // second place, so depth moves from fourth to fifth.
        colorDisplay->addRenderTarget(splitScreen ? splitScreenPlayerOneRenderTarget3D : renderTarget3D);
        if (splitScreen)
            colorDisplay->addRenderTarget(splitScreenPlayerTwoRenderTarget3D);
        colorDisplay->addRenderTarget(verticalRenderTarget);
        if (volumeTextureLoader)
            colorDisplay->addTexture(volumeTextureLoader->getTexture(texturePath));
        colorDisplay->addRenderTarget(depthRenderTarget);
        const bool motionBlur = options && options->getMotionBlur();
        const bool depthOfField = options && options->getDepthOfField();
        // The mask goes last, so the inputs before it keep their places whether motion blur is on
        // or off.
        if (motionBlur && textureLoader) {
            motionBlurMaskTexture = textureLoader->getTexture("textures\\sets\\common\\motionblur_screenmask.kvt");
            colorDisplay->addTexture(motionBlurMaskTexture);
        }
        // The motion blur and depth of field pictures read their inputs in the single-screen
        // order, which split screen shifts: split screen has its own picture.
        const char* shader = splitScreen                 ? "flatdisplay_glow_colorcorrect_fade_split_screen"
                             : motionBlur && depthOfField ? "flatdisplay_glow_colorcorrect_motion_blur_depth_of_field_fade"
                             : motionBlur               ? "flatdisplay_glow_colorcorrect_motion_blur_fade"
                             : depthOfField             ? "flatdisplay_glow_colorcorrect_depth_of_field_fade"
                                                        : "flatdisplay_glow_colorcorrect_fade";
        if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
            colorDisplay->setShader(shaders->getShader(shader));
        colorDisplay->setRenderState(2);
        if (dependencyGraph)
            colorDisplay->insert(dependencyGraph, 1);
        if (IRenderComponent* quad = quadOfDisplay(colorDisplay); quad && view3dRenderTarget) {
            view3dRenderTarget->addRenderComponent(quad);
            if (dependencyGraph)
                dependencyGraph->queueLink(quad, view3dRenderTarget, 1, 0);
        }
        if (dependencyGraph && colorDisplay->getDisplayObject())
            colorDisplay->getDisplayObject()->insert(dependencyGraph, 1);
    }
    // Reached whether or not a display was made, so the reader does not outlive the call.
    releaseObject(reader);
}

void cCindervale::killColorDisplay()
{
    if (!colorDisplay)
        return;
    // The quad is looked up while the display still exists, and the steps below undo the building
    // in reverse: link, target, display object, display.
    IRenderComponent* quad = quadOfDisplay(colorDisplay);
    if (quad && view3dRenderTarget) {
        if (dependencyGraph)
            dependencyGraph->removeLink(quad, view3dRenderTarget);
        view3dRenderTarget->removeRenderComponent(quad);
    }
    if (dependencyGraph) {
        if (cDisplayObject* object = colorDisplay->getDisplayObject())
            object->remove(dependencyGraph);
        colorDisplay->remove(dependencyGraph);
    }
    releaseObject(colorDisplay);
    // Clearing the pointer makes a second call return at once and lets the next initColorDisplay
    // pass its assert.
    colorDisplay = nullptr;
}
