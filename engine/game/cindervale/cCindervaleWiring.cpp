/*
 * Connects the game's window, physics, render targets and network nodes to the kernel's services
 * and its dependency graph, and takes them apart again. The methods share dependencyGraph,
 * perspective and the render target members, and nearly every step is guarded so that a missing
 * object skips only its own part. Teardown takes nodes and links out of the graph before the
 * objects behind them are released. killMiniMapObjects detaches its camera and components from
 * minimapRenderTarget, so it has to run before killRenderTargets clears that pointer.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cLevel.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMiniMap.h"
#include "engine/game/cindervale/cCindervaleMiniMapCamera.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cLoopDependencyNode.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/render/IRender.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cDisplay.h"
#include "engine/window/cPersp.h"

namespace {

// Answers null without a kernel, and also when the instance exists but is no graph node, so
// callers need just one null test.
IDependencyNode* kernelNode(ClassID id)
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(id)) : nullptr;
}

// Accepts null, which lets callers pass the result of a lookup straight in.
IRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// The race's physics groups as the game hands them over, in this order.
struct tGroupParameters {
    int32_t group;
    float linearDamping;
    float angularDamping;
};
// Group 7 is sent twice, with linear damping 2 and then 3, so swapping those rows changes which
// call comes last.
const tGroupParameters GROUP_PARAMETERS[] = {{7, 2.0f, 4.0f}, {7, 3.0f, 4.0f}, {2, 1.0f, 2.0f}};
struct tGroupFlag {
    int32_t group;
    int32_t otherGroup;
    uint32_t flag;
};
// Each pair of groups appears in one order only; group 9 is also paired with itself.
const tGroupFlag GROUP_FLAGS[] = {{3, 5, 0}, {9, 5, 0}, {9, 9, 0}, {9, 3, 0}, {9, 2, 0}, {9, 8, 0}};
struct tGroupPair {
    int32_t groupA;
    int32_t groupB;
    float friction;
    float restitution;
};
// These six rows are all the pairings of two different groups from 0 to 3. Restitution is 1
// throughout, and friction is 1 just for group 0 against 1 and 2.
const tGroupPair GROUP_PAIRS[] = {{0, 1, 1.0f, 1.0f}, {0, 2, 1.0f, 1.0f}, {0, 3, 0.0f, 1.0f},
                                  {1, 2, 0.0f, 1.0f}, {1, 3, 0.0f, 1.0f}, {2, 3, 0.0f, 1.0f}};

} // namespace

// Runs in three stages: the graph and solver are handed to the loop node and scheduler, the window
// is sized and placed, and the timer becomes the graph's root. The window stage needs both the
// global object and a cPerspective; without them the other two still run.
void cCindervale::initWindowAndSolver()
{
    auto* solver = kernelSingleton<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    IDependencyNode* history = kernelNode(ClassID::HISTORY_MANAGER);
    auto* perspectiveNode = dynamic_cast<IDependencyNode*>(perspective);
    if (dependencyGraph && perspectiveNode && history)
        dependencyGraph->queueLink(perspectiveNode, history, 1, 0);
    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE))
        loop->setFollowedNode(history);
    // The solver gets the graph before the scheduler gets the solver, so the scheduler is not
    // handed one that still waits for its graph.
    if (solver)
        solver->setGraph(dependencyGraph);
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->setSolver(solver);

    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    auto* windowPerspective = dynamic_cast<cPerspective*>(perspective);
    if (global && windowPerspective) {
        uint16_t screenWidth = 0, screenHeight = 0;
        global->getScreenSize(screenWidth, screenHeight);
        if (global->isFullScreen()) {
            // The game's picture as large as the desktop holds it, with bars where the aspects
            // differ, never cut off.
            const tLetterbox box = computeLetterbox(screenWidth, screenHeight, width, height);
            // The window covers the whole desktop while the view alone takes the letterbox size;
            // the difference between the two is where the bars appear.
            windowPerspective->setWindowSize(screenWidth, screenHeight);
            if (view) {
                windowPerspective->setViewSize(view, box.width, box.height);
                windowPerspective->setViewPosition(view, static_cast<int16_t>(box.x), static_cast<int16_t>(box.y));
            }
        } else {
            windowPerspective->setWindowSize(width, height);
            // Centred across, but with only a quarter of the spare height above: a 1280 by 720
            // window on a 1920 by 1080 screen lands at x = 320, y = 90.
            windowPerspective->setWindowPosition((static_cast<int32_t>(screenWidth) - width) / 2,
                                                 (static_cast<int32_t>(screenHeight) - height) / 4);
        }
    }
    // linkNetworkNodes hangs the game server under this same timer node.
    if (dependencyGraph)
        dependencyGraph->setRootNode(kernelNode(ClassID::TIMER));
}

// Sends the three tables above row by row, so a group's behaviour is changed there and not in the
// calls. Without a physics object the whole set-up is skipped.
void cCindervale::initPhysicsGroups()
{
    IPhysics* physics = getPhysics();
    if (!physics)
        return;
    physics->setTimer(kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER));
    for (const tGroupParameters& entry : GROUP_PARAMETERS)
        physics->setGroupParameters(entry.group, entry.linearDamping, entry.angularDamping);
    for (const tGroupFlag& entry : GROUP_FLAGS)
        physics->setGroupFlag(entry.group, entry.otherGroup, entry.flag);
    physics->resetGroups(0, 0, 0);
    for (const tGroupPair& entry : GROUP_PAIRS)
        physics->setGroupPairResponse(entry.groupA, entry.groupB, entry.friction, entry.restitution);
}

// Builds the chain from timer to server, and from the server to the transmitter and the organizer.
// The server is the hub, so without it nothing is linked; the other nodes are optional, each on
// its own.
void cCindervale::linkNetworkNodes()
{
    IDependencyNode* server = kernelNode(ClassID::GAME_SERVER);
    if (!server || !dependencyGraph)
        return;
    IDependencyNode* transmitter = kernelNode(ClassID::TRANSMITTER);
    IDependencyNode* organizer = kernelNode(ClassID::ONLINE_GAME_ORGANIZER);
    if (IDependencyNode* root = kernelNode(ClassID::TIMER))
        dependencyGraph->queueLink(root, server, 1, 0);
    if (transmitter)
        dependencyGraph->queueLink(server, transmitter, 1, 0);
    if (organizer)
        dependencyGraph->queueLink(server, organizer, 1, 0);
    if (transmitter)
        transmitter->insert(dependencyGraph, 1);
}

// Looks the nodes up again instead of relying on stored pointers, and takes off the links before
// removing the nodes at their far ends. Links added in linkNetworkNodes need their counterpart
// here.
void cCindervale::unlinkNetworkNodes()
{
    IDependencyNode* server = kernelNode(ClassID::GAME_SERVER);
    if (!server || !dependencyGraph)
        return;
    IDependencyNode* transmitter = kernelNode(ClassID::TRANSMITTER);
    IDependencyNode* organizer = kernelNode(ClassID::ONLINE_GAME_ORGANIZER);
    if (IDependencyNode* root = kernelNode(ClassID::TIMER))
        dependencyGraph->removeLink(root, server);
    if (transmitter)
        dependencyGraph->removeLink(server, transmitter);
    if (organizer) {
        dependencyGraph->removeLink(server, organizer);
        organizer->remove(dependencyGraph);
    }
    if (transmitter)
        transmitter->remove(dependencyGraph);
}

// The renderer of this system has no intermediate-render manager, so no debug render is added.
void cCindervale::addIntermediateRenders() {}

void cCindervale::linkGraphAfterStart()
{
    if (!dependencyGraph)
        return;
    auto* scene = kernelNode(ClassID::SPACE_PARTITION_MANAGER);
    // The casts give the braced list one element type, which the loop needs to deduce it. Entries
    // may be null, as the split-screen targets can be, and are passed over.
    for (IDependencyNode* node : {kernelNode(ClassID::TIMER), kernelNode(ClassID::INPUT),
                                  kernelNode(ClassID::LOOPDEPENDENCYNODE), dynamic_cast<IDependencyNode*>(perspective),
                                  scene, static_cast<IDependencyNode*>(mainRenderTarget),
                                  static_cast<IDependencyNode*>(splitScreenPlayerOneMainRenderTarget),
                                  static_cast<IDependencyNode*>(splitScreenPlayerTwoMainRenderTarget)})
        if (node)
            node->insert(dependencyGraph, 1);
    // The reflection cube is linked towards the picture that uses it. The second player's half has
    // a cube of its own, linked only when both that cube and that half exist.
    if (cubeRenderTarget) {
        dependencyGraph->queueLink(cubeRenderTarget, mainRenderTarget, 1, 0);
        cubeRenderTarget->insert(dependencyGraph, 1);
        if (splitScreenCubeRenderTarget && splitScreenPlayerTwoMainRenderTarget) {
            dependencyGraph->queueLink(splitScreenCubeRenderTarget, splitScreenPlayerTwoMainRenderTarget, 1, 0);
            splitScreenCubeRenderTarget->insert(dependencyGraph, 1);
        }
    }
    // With a depth target the chain runs scene, depth, main. In split screen both halves must
    // exist, and each then hangs on the main target and on the scene as well.
    if (depthRenderTarget) {
        if (scene)
            dependencyGraph->queueLink(scene, depthRenderTarget, 1, 0);
        dependencyGraph->queueLink(depthRenderTarget, mainRenderTarget, 1, 0);
        if (splitScreenPlayerOneMainRenderTarget && splitScreenPlayerTwoMainRenderTarget)
            for (IRenderTarget* half : {splitScreenPlayerOneMainRenderTarget, splitScreenPlayerTwoMainRenderTarget}) {
                dependencyGraph->queueLink(mainRenderTarget, half, 1, 0);
                if (scene)
                    dependencyGraph->queueLink(scene, half, 1, 0);
            }
        depthRenderTarget->insert(dependencyGraph, 1);
    }
    addIntermediateRenders();
    // Comes after all links and inserts of this method, so a new link belongs above it.
    dependencyGraph->compress();
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->linkRenderData(depthRenderTarget, mainRenderTarget);
}

// Removes the nodes in the reverse of the order linkGraphAfterStart inserted them, from the scene
// back to the timer. The main, depth and cube targets are left to killRenderTargets.
void cCindervale::unlinkGraphAtKill()
{
    if (!dependencyGraph)
        return;
    for (IDependencyNode* node : {kernelNode(ClassID::SPACE_PARTITION_MANAGER), dynamic_cast<IDependencyNode*>(perspective),
                                  kernelNode(ClassID::LOOPDEPENDENCYNODE), kernelNode(ClassID::INPUT),
                                  kernelNode(ClassID::TIMER)})
        if (node)
            node->remove(dependencyGraph);
}

// Works from the users of the targets back to the targets: container, blur displays, links, cube,
// main target, then the rest. A null graph skips just the unlinking; the releases depend on the
// renderer alone.
void cCindervale::killRenderTargets()
{
    cDependencyGraph* graph = dependencyGraph;
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    auto* sceneNode = kernelNode(ClassID::SPACE_PARTITION_MANAGER);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    auto* perspectiveNode = dynamic_cast<IDependencyNode*>(perspective);

    // 1: the container forgets the targets.
    if (cameraContainer)
        for (IRenderTarget* target : {renderTarget3D, glowRenderTarget, depthRenderTarget, horizontalRenderTarget,
                                      verticalRenderTarget, minimapRenderTarget, mainRenderTarget})
            if (target)
                cameraContainer->removeRenderTarget(target);

    // 2: the blur displays.
    struct tBlur {
        // The target is a copy but the display is a reference, so setting it to null clears the
        // class's own member. The blur targets stay set until the last loop releases them.
        IRenderTarget* target;
        IDisplay*& display;
    };
    for (tBlur blur : {tBlur{horizontalRenderTarget, horizontalBlurDisplay}, tBlur{verticalRenderTarget, verticalBlurDisplay}}) {
        if (graph && blur.target)
            blur.target->remove(graph);
        if (!blur.display)
            continue;
        cDisplayObject* object = blur.display->getDisplayObject();
        // The component has to leave the blur target while the display still exists, because the
        // object it belongs to was obtained from that display.
        if (IRenderComponent* component = renderComponentOf(object); component && blur.target)
            blur.target->removeRenderComponent(component);
        if (graph) {
            if (object)
                object->remove(graph);
            blur.display->remove(graph);
        }
        releaseObject(blur.display);
        blur.display = nullptr;
    }

    // 3: the main chain's links.
    if (graph) {
        // Links are removed by naming both ends, so this must happen while both targets are still
        // there.
        if (mainRenderTarget && perspectiveNode)
            graph->removeLink(mainRenderTarget, perspectiveNode);
        if (sceneNode && depthRenderTarget)
            graph->removeLink(sceneNode, depthRenderTarget);
        if (sceneNode && minimapRenderTarget)
            graph->removeLink(sceneNode, minimapRenderTarget);
        if (depthRenderTarget && mainRenderTarget)
            graph->removeLink(depthRenderTarget, mainRenderTarget);
        if (minimapRenderTarget && view3dRenderTarget)
            graph->removeLink(minimapRenderTarget, view3dRenderTarget);
    }

    // 4: the reflection cube and its faces.
    if (cubeRenderTarget) {
        // The faces are collected first because they can be reached only through the cube, which
        // is released before them.
        IRenderTarget* faces[cCubemapCamera::NUM_FACES] = {};
        for (uint8_t face = 0; face < cCubemapCamera::NUM_FACES; ++face)
            faces[face] = cubeRenderTarget->getSubRenderTarget(face);
        if (graph) {
            if (IDependencyNode* physics = dynamic_cast<IDependencyNode*>(getPhysics()); physics && cubeMapCamera)
                graph->removeLink(physics, cubeMapCamera);
            if (mainRenderTarget)
                graph->removeLink(cubeRenderTarget, mainRenderTarget);
            cubeRenderTarget->remove(graph);
        }
        for (uint8_t face = 0; face < cCubemapCamera::NUM_FACES; ++face) {
            IRenderTarget* target = faces[face];
            if (!target)
                continue;
            // Without a cube camera there is no face camera, and just the target's own side of the
            // wiring is undone.
            ICamera* faceCamera = cubeMapCamera ? cubeMapCamera->getFaceCamera(face) : nullptr;
            if (graph)
                target->remove(graph);
            // The scene holds the camera together with its target, so the pair is taken out before
            // the face is released.
            if (scene && faceCamera)
                scene->removeCamera(faceCamera, target);
            if (graph) {
                // Each face has its own chain from scene to face camera to face target to main
                // target, and all three links go.
                if (sceneNode && faceCamera)
                    graph->removeLink(sceneNode, faceCamera);
                if (faceCamera)
                    graph->removeLink(faceCamera, target);
                if (mainRenderTarget)
                    graph->removeLink(target, mainRenderTarget);
            }
        }
        if (graph && cubeMapCamera)
            graph->removeLink(cubeMapCamera, cubeRenderTarget);
        // The cube before its faces: letting go of its device objects walks them.
        if (renderer) {
            renderer->releaseRenderTarget(cubeRenderTarget);
            for (IRenderTarget* target : faces)
                if (target)
                    renderer->releaseRenderTarget(target);
        }
        cubeRenderTarget = nullptr;
    }

    // 5, 6: the main target, then the plain ones.
    if (mainRenderTarget) {
        // The main target waits until here because the cube's links above are removed by naming
        // it.
        if (graph)
            mainRenderTarget->remove(graph);
        if (renderer)
            renderer->releaseRenderTarget(mainRenderTarget);
        mainRenderTarget = nullptr;
    }
    // The two blur targets are absent from this list, since step 2 already took them out of the
    // graph; the release loop below does include them.
    if (graph)
        for (IRenderTarget* target : {renderTarget3D, glowRenderTarget, depthRenderTarget, minimapRenderTarget})
            if (target)
                target->remove(graph);
    // Going through the members' addresses clears each pointer as well, so a second call finds
    // nothing left to release.
    for (IRenderTarget** target : {&renderTarget3D, &glowRenderTarget, &depthRenderTarget, &horizontalRenderTarget,
                                   &verticalRenderTarget, &minimapRenderTarget}) {
        if (*target && renderer)
            renderer->releaseRenderTarget(*target);
        *target = nullptr;
    }
}

// Takes down the material, markers, camera and level of the minimap, then detaches what the race
// level had put on its render target. The race level must still be loaded for that last part.
void cCindervale::killMiniMapObjects()
{
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER); materials && minimapMaskMaterial)
        materials->releaseMaterial(minimapMaskMaterial);
    minimapMaskMaterial = nullptr;
    // The markers let go of the cars' transforms while the cars still exist.
    if (auto* loop = cindervaleLoopScriptStruct ? static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(cindervaleLoopScriptStruct)
                                                : nullptr)
        loop->minimap = nullptr;
    // The loop block's pointer was cleared just before, so the race script cannot reach the map
    // once it is deleted.
    delete minimap;
    minimap = nullptr;
    releaseObject(minimapCameraConfig);
    minimapCameraConfig = nullptr;
    // The concrete type is needed for getObject. A camera of another kind is only forgotten here,
    // not deleted.
    if (auto* camera = dynamic_cast<cCindervaleMiniMapCamera*>(minimapCamera)) {
        // Otherwise the target would go on pointing at the camera deleted below.
        if (minimapRenderTarget)
            minimapRenderTarget->setCamera(nullptr);
        if (dependencyGraph) {
            if (minimapRenderTarget)
                dependencyGraph->removeLink(camera, minimapRenderTarget);
            // The camera hangs on the object it follows, and that object can be asked for only
            // while the camera exists.
            if (IObject* chassis = camera->getObject())
                dependencyGraph->removeLink(chassis, camera);
            camera->remove(dependencyGraph);
        }
        delete camera;
    }
    minimapCamera = nullptr;
    releaseObject(minimapLevel);
    minimapLevel = nullptr;
    // Everything the minimap owns is gone by now, so returning early skips only the detaching.
    auto* level = dynamic_cast<cLevel*>(cindervaleRaceLevel);
    if (!level || !minimapRenderTarget)
        return;
    // These components belong to objects of the race level, so they are taken off the target but
    // not released. A name the level lacks gives null and is skipped.
    for (const char* name : {"minimap", "minimap_start"})
        if (IRenderComponent* component = renderComponentOf(level->getObjectByName(name)))
            minimapRenderTarget->removeRenderComponent(component);
}
