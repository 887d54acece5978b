/*
 * Builds and takes down a chain of four screen displays, each of which reads one or two render
 * targets and draws its quad into another. build walks a table with one row per display and
 * records what it wired in displays and destinations; destroy reads these two arrays to undo
 * exactly that. The targets belong to the caller and must outlive the wiring, since destroy still
 * calls them.
 */
#include "engine/game/cGlowDisplays.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cDisplay.h"

namespace {

// NULL for a missing display or when the slot holds no render component. Both build and destroy
// find the quad this way, so the slot must not change in between.
IRenderComponent* quadOf(IDisplay* display)
{
    return display ? dynamic_cast<IRenderComponent*>(
                         display->getDisplayObject()->getComponent(IObject::RENDER_COMPONENT_SLOT))
                   : nullptr;
}

} // namespace

void cGlowDisplays::build(IRenderTarget* main, IRenderTarget* downsample, IRenderTarget* gaussian1,
                          IRenderTarget* gaussian2, IRenderTarget* view)
{
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    auto* graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    // The rows stand in the order of tDisplay, because d indexes this table, displays and
    // destinations alike.
    const struct {
        IRenderTarget* sources[2];
        const char* shader;
        IRenderTarget* destination;
    } SETUP[NUM_DISPLAYS] = {
        {{main, gaussian2}, "flatdisplay_glow_colorcorrect", view},
        {{main, nullptr}, "flatdisplay", downsample},
        {{downsample, nullptr}, "g_blur1", gaussian1},
        {{gaussian1, nullptr}, "g_blur2", gaussian2},
    };
    for (int d = 0; d < NUM_DISPLAYS; ++d) {
        IDisplay* display = kernelNew<IDisplay>(ClassID::DISPLAY);
        // Stored before any wiring, so destroy also releases a display that was left half
        // connected.
        displays[d] = display;
        if (!display)
            continue;
        for (IRenderTarget* source : SETUP[d].sources)
            if (source)
                display->addRenderTarget(source);
        if (d == DISPLAY_FINAL)
            if (auto* volumes = kernelSingleton<cVolumeTextureLoader>(ClassID::VOLUME_TEXTURE_LOADER))
                display->addTexture(volumes->getTexture("3d.tga"));
        if (shaders)
            display->setShader(shaders->getShader(SETUP[d].shader));
        display->setRenderState(2);
        IRenderComponent* quad = quadOf(display);
        IRenderTarget* destination = SETUP[d].destination;
        // Such a display is kept, but its destination stays NULL, and destroy then skips the link
        // and the target.
        if (!quad || !destination)
            continue;
        destinations[d] = destination;
        destination->addRenderComponent(quad);
        if (graph) {
            display->getDisplayObject()->insert(graph, 1);
            // The quad comes before its destination in the graph, so the target is handled after
            // the quad it has to draw.
            graph->queueLink(quad, destination, 1, 0);
        }
    }
}

// Also run by the destructor. The entries are set to NULL at the end, so a second call finds
// nothing to do.
void cGlowDisplays::destroy()
{
    auto* graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    for (int d = 0; d < NUM_DISPLAYS; ++d) {
        IDisplay* display = displays[d];
        if (!display)
            continue;
        IRenderComponent* quad = quadOf(display);
        if (graph) {
            if (quad && destinations[d])
                graph->removeLink(quad, destinations[d]);
            display->getDisplayObject()->remove(graph);
            display->remove(graph);
        }
        // The target must let go of the quad before the release below, or it would keep a pointer
        // into a display that may be gone.
        if (quad && destinations[d])
            destinations[d]->removeRenderComponent(quad);
        releaseObject(display);
        displays[d] = nullptr;
        destinations[d] = nullptr;
    }
}
