/*
 * Builds the render targets of a race with the cameras, blur passes and shadow cascades around
 * them, and orders their work by links in the dependency graph. initRenderTargets creates the main
 * chain and then, as the options ask, the split screen halves, the reflection cubes and the shadow
 * splits; later steps attach to targets made earlier, so its order matters. What is not created
 * stays null, and the other steps test for that. initShadowMode comes afterwards, since it
 * collects the existing targets into a list and looks at the first shadow split.
 * killSplitScreenAndShadowTargets takes the optional parts down again, undoing links and scene
 * entries before it releases the objects.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/ITexture.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cOptions.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cDisplay.h"
#include "engine/window/IWindowComponent.h"

#include <cstdio>

namespace {

// Makes a new camera of the container the view camera of the sun's cascades.
class cSunCameraListener : public ICameraListener {
public:
    explicit cSunCameraListener(cCameraSunCascaded_v2* sun) : sun(sun) {}
    // A null camera is ignored, so the cascades keep following the last camera they were given.
    void setCamera(ICamera* camera) override
    {
        if (sun && camera)
            sun->setMainCamera(camera);
    }

private:
    // Held but not owned: the sun must stay alive for as long as the container can call this
    // listener.
    cCameraSunCascaded_v2* sun;
};

// Follows the display to its display object and on to the component in the render slot. A null at
// either step, or a component of another type in the slot, ends as null.
IRenderComponent* quadOf(IDisplay* display)
{
    cDisplayObject* object = display ? display->getDisplayObject() : nullptr;
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// Creating a target can fail, so the names go through this null test instead of repeating it at
// each call.
void name(IRenderTarget* target, const char* text)
{
    if (target)
        target->setName(text);
}

} // namespace

// The shadow step has to stay last, because the function returns early there when shadows are off;
// a step placed after it would be skipped in that case.
void cCindervale::initRenderTargets()
{
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    auto* sceneNode = dynamic_cast<IDependencyNode*>(scene);
    cDependencyGraph* graph = dependencyGraph;
    // Takes the size first and the position second, the reverse of createRenderTarget. Without a
    // renderer it gives null, which the steps below accept.
    auto make = [renderer](uint16_t w, uint16_t h, int32_t x, int32_t y, uint8_t kind) {
        return renderer ? renderer->createRenderTarget(x, y, w, h, kind) : nullptr;
    };
    // The blocker comes first and the node that waits for it second. A null on either side drops
    // the link, which lets the calls below pass optional targets without a test of their own.
    auto link = [graph](IDependencyNode* blocker, IDependencyNode* dependent) {
        if (graph && blocker && dependent)
            graph->queueLink(blocker, dependent, 1, 0);
    };
    const uint16_t W = width, H = height;
    const bool motionBlur = options && options->getMotionBlur();
    const bool splitScreen = options && options->getSplitScreen();

    // 1 to 3: the main chain.
    renderTarget3D = make(W, H, 0, 0, IRender::RENDER_TARGET_PLAIN_1);
    glowRenderTarget = make(W, H, 0, 0, IRender::RENDER_TARGET_PLAIN_6);
    depthRenderTarget = make(W, H, 0, 0, motionBlur ? IRender::RENDER_TARGET_FLOAT2 : IRender::RENDER_TARGET_FLOAT1);
    // Borrowed from the view and not created here, unlike the other targets of the chain.
    view3dRenderTarget = view ? view->getRenderTarget() : nullptr;
    name(view3dRenderTarget, "view3dRenderTarget");
    mainRenderTarget = make(W, H, 0, 0, IRender::RENDER_TARGET_MULTI);
    // The two blur targets keep this size whatever the window measures, so the blur costs the same
    // number of pixels at each resolution.
    horizontalRenderTarget = make(256, 256, 0, 0, IRender::RENDER_TARGET_PLAIN_9);
    verticalRenderTarget = make(256, 256, 0, 0, IRender::RENDER_TARGET_PLAIN_9);
    // The multi target draws into its sub targets, so these are created first. The 3D image goes
    // in before the glow, the same order as in the split screen halves.
    if (mainRenderTarget) {
        mainRenderTarget->setName("multiRenderTarget");
        if (renderTarget3D)
            mainRenderTarget->addSubRenderTarget(renderTarget3D);
        if (glowRenderTarget)
            mainRenderTarget->addSubRenderTarget(glowRenderTarget);
    }

    // 4: the two halves of split screen.
    if (splitScreen) {
        // Integer division: a height of 720 gives two halves of 360, the second starting at row
        // 360. A height of 721 also gives 360 each.
        const uint16_t half = H / 2;
        // The members are held by reference, so an assignment in the loop lands in the class
        // itself and not in a copy.
        struct tHalf {
            IRenderTarget*& target3D;
            IRenderTarget*& glow;
            IRenderTarget*& main;
            int32_t y;
            const char* mainName;
            const char* name3D;
        } halves[] = {
            {splitScreenPlayerOneRenderTarget3D, splitScreenPlayerOneGlowRenderTarget, splitScreenPlayerOneMainRenderTarget,
             0, "splitScreenPlayerOneMainRenderTarget", "splitScreenPlayerOneRenderTarget3D"},
            {splitScreenPlayerTwoRenderTarget3D, splitScreenPlayerTwoGlowRenderTarget, splitScreenPlayerTwoMainRenderTarget,
             half, "splitScreenPlayerTwoMainRenderTarget", "splitScreenPlayerTwoRenderTarget3D"},
        };
        for (tHalf& each : halves) {
            each.target3D = make(W, half, 0, each.y, IRender::RENDER_TARGET_PLAIN_1);
            each.glow = make(W, half, 0, each.y, IRender::RENDER_TARGET_PLAIN_6);
            each.main = make(W, half, 0, each.y, IRender::RENDER_TARGET_MULTI);
            if (each.main) {
                each.main->setName(each.mainName);
                if (each.target3D)
                    each.main->addSubRenderTarget(each.target3D);
                if (each.glow)
                    each.main->addSubRenderTarget(each.glow);
            }
            name(each.target3D, each.name3D);
        }
    }

    // 5: reflection cube maps.
    if (options && options->getRealReflection()) {
        const uint16_t S = options->getRealReflectionTextureSize();
        auto* physicsNode = dynamic_cast<IDependencyNode*>(getPhysics());
        struct tCube {
            IRenderTarget*& target;
            cCubemapCamera*& camera;
            const char* name;
        } cubes[] = {{cubeRenderTarget, cubeMapCamera, "cubeRenderTarget"},
                     {splitScreenCubeRenderTarget, splitScreenCubeMapCamera, "splitScreenCubeRenderTarget"}};
        for (tCube& cube : cubes) {
            // The references make it possible to tell the rows apart by the address of the member
            // behind them. The second cube belongs to split screen only, and as the last row it
            // can end the loop.
            if (&cube.target == &splitScreenCubeRenderTarget && !splitScreen)
                break;
            cube.target = make(S, S, 0, 0, IRender::RENDER_TARGET_CUBE);
            // The camera is made before the target is tested, so it can exist without one.
            // killSplitScreenAndShadowTargets therefore releases the second camera outside the
            // branch for its target.
            cube.camera = kernelNew<cCubemapCamera>(ClassID::CAMERA_CUBEMAP);
            link(physicsNode, cube.camera);
            if (!cube.target)
                continue;
            cube.target->setCamera(cube.camera);
            cube.target->setName(cube.name);
            if (cube.camera && graph)
                cube.camera->insert(graph, 1);
            for (uint8_t face = 0; face < cCubemapCamera::NUM_FACES; ++face) {
                IRenderTarget* faceTarget = make(S, S, 0, 0, IRender::RENDER_TARGET_CUBE_FACE);
                if (!faceTarget)
                    continue;
                faceTarget->setName("cubeFaceRenderTarget");
                // The faces are added in ascending order, and killSplitScreenAndShadowTargets asks
                // for them again by the same index.
                cube.target->addSubRenderTarget(faceTarget);
                ICamera* faceCamera = cube.camera ? cube.camera->getFaceCamera(face) : nullptr;
                faceTarget->setCamera(faceCamera);
                if (scene && faceCamera)
                    scene->addCamera(faceCamera, faceTarget);
                // These three links form a chain: scene manager, face camera, face target, main
                // target. The reflection is thus ready before the main target that shows it. Both
                // cubes block mainRenderTarget, and the teardown has to remove the same links.
                link(sceneNode, faceCamera);
                link(faceCamera, faceTarget);
                link(faceTarget, mainRenderTarget);
            }
            link(cube.camera, cube.target);
        }
    }

    // 6, 7: the minimap target and the names.
    minimapRenderTarget = make(256, 256, 0, 0, IRender::RENDER_TARGET_PLAIN_1);
    // The minimap waits for the scene manager and is itself waited for by the view's target, which
    // places it between the two.
    link(sceneNode, minimapRenderTarget);
    link(minimapRenderTarget, view3dRenderTarget);
    name(minimapRenderTarget, "minimapRenderTarget");
    name(renderTarget3D, "renderTarget3D");
    name(glowRenderTarget, "glowRenderTarget");
    name(depthRenderTarget, "depthRenderTarget");
    name(horizontalRenderTarget, "horizontalRenderTarget");
    name(verticalRenderTarget, "verticalRenderTarget");

    // 8 to 10: cameras of the main targets and their place before the window.
    const bool bothHalves = splitScreenPlayerOneMainRenderTarget && splitScreenPlayerTwoMainRenderTarget;
    // Only when both halves exist does the container go without the depth and main targets. If
    // split screen is on but one main half could not be made, the game falls back to the single
    // screen arrangement here.
    if (!bothHalves && cameraContainer) {
        if (depthRenderTarget)
            cameraContainer->addRenderTarget(depthRenderTarget);
        if (mainRenderTarget)
            cameraContainer->addRenderTarget(mainRenderTarget);
    }
    for (IRenderTarget* target : {depthRenderTarget, mainRenderTarget})
        if (target)
            target->setCamera(freeCamera);
    auto* perspectiveNode = dynamic_cast<IDependencyNode*>(perspective);
    if (bothHalves) {
        link(splitScreenPlayerOneMainRenderTarget, perspectiveNode);
        link(splitScreenPlayerTwoMainRenderTarget, perspectiveNode);
    }
    // Linked in both arrangements, so the window's perspective waits for the main target even when
    // the halves are in use.
    link(mainRenderTarget, perspectiveNode);

    // 11: the glow blur chain.
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    // The second pass reads what the first one writes: glow and 3D image go into
    // horizontalRenderTarget, and that goes into verticalRenderTarget. The null in the second row
    // only fills the unused input and is skipped below.
    struct tBlur {
        IDisplay*& display;
        IRenderTarget* inputs[2];
        const char* shader;
        IRenderTarget* destination;
    } blurs[] = {{horizontalBlurDisplay, {glowRenderTarget, renderTarget3D}, "horizontalBlur", horizontalRenderTarget},
                 {verticalBlurDisplay, {horizontalRenderTarget, nullptr}, "verticalBlur", verticalRenderTarget}};
    for (tBlur& blur : blurs) {
        blur.display = kernelNew<IDisplay>(ClassID::DISPLAY);
        if (!blur.display)
            continue;
        for (IRenderTarget* input : blur.inputs)
            if (input)
                blur.display->addRenderTarget(input);
        if (shaders)
            blur.display->setShader(shaders->getShader(blur.shader));
        blur.display->setRenderState(2);
        if (graph) {
            // The display and its display object are separate nodes, and both have to be inserted.
            blur.display->insert(graph, 1);
            blur.display->getDisplayObject()->insert(graph, 1);
        }
        // The pass takes effect only through this step: the quad is hung on the destination, which
        // then draws it with the blur shader. Without a quad or a destination the display exists
        // but writes nowhere.
        if (IRenderComponent* quad = quadOf(blur.display); quad && blur.destination)
            blur.destination->addRenderComponent(quad);
    }

    // 12: the sun's cascaded shadows.
    const uint8_t shadow = options ? options->getShadow() : 0;
    // Other values than 1 and 2 build no shadows, and missing options count as 0. The split
    // targets are then not created, which initShadowMode recognizes by the first one being null.
    if (shadow != 1 && shadow != 2)
        return;
    // Setting 1 gives maps of 2048 by 2048 and setting 2 gives 1024 by 1024, a quarter of the
    // texels.
    const uint16_t shadowSize = shadow == 1 ? 2048 : 1024;
    struct tSun {
        cCameraSunCascaded_v2*& camera;
        IRenderTarget* (&splits)[NUM_SHADOW_SPLITS];
        IRenderTarget* blocked;
    } suns[] = {{sunCamera, shadowSplitRenderTargets, mainRenderTarget},
                {splitScreenSunCamera, splitScreenShadowSplitRenderTargets, splitScreenPlayerTwoMainRenderTarget}};
    for (tSun& sun : suns) {
        if (&sun.camera == &splitScreenSunCamera && !splitScreen)
            break;
        sun.camera = kernelNew<cCameraSunCascaded_v2>(ClassID::CAMERA_SUN);
        if (!sun.camera)
            continue;
        if (options)
            options->addSunCamera(sun.camera);
        // Only the first sun follows the container's first camera. The second one starts from the
        // free camera set further down and gets no listener here.
        if (&sun.camera == &sunCamera && cameraContainer) {
            sunCameraListener = new cSunCameraListener(sunCamera);
            cameraContainer->setFirstCameraListener(sunCameraListener);
        }
        // With the links in the loop below this gives the order sun camera, scene manager, shadow
        // map, main target: the split cameras have to be settled before the scene is sorted for
        // them, and the maps drawn before they are sampled.
        link(sun.camera, sceneNode);
        for (uint8_t split = 0; split < NUM_SHADOW_SPLITS; ++split) {
            IRenderTarget* target = make(shadowSize, shadowSize, 0, 0, IRender::RENDER_TARGET_SHADOW_MAP_V2);
            sun.splits[split] = target;
            if (!target)
                continue;
            // Each split has two cameras, one to draw with and one for the scene manager. The
            // teardown must pass the scene manager's camera to removeCamera, since that is the one
            // registered here.
            target->setCamera(sun.camera->getCameraSplitForRender(split));
            if (scene)
                scene->addCamera(sun.camera->getCameraSplitForSceneManager(split), target);
            link(target, sun.blocked);
            link(sceneNode, target);
            // The text before the number takes 24 characters and a uint8_t at most 3 more, so with
            // the terminator 28 of the 32 bytes are used.
            char text[32];
            std::snprintf(text, sizeof(text), "shadowRenderTargetSubRT %u", split);
            target->setName(text);
        }
        // The first sun serves the main target and player one's half, the second sun only player
        // two's half. The receivers take exactly three maps, so NUM_SHADOW_SPLITS must not fall
        // below 3.
        IRenderTarget* receivers[] = {sun.blocked,
                                      &sun.camera == &sunCamera ? splitScreenPlayerOneMainRenderTarget : nullptr};
        for (IRenderTarget* receiver : receivers)
            if (receiver) {
                receiver->setShadowTarget1(sun.splits[0]);
                receiver->setShadowTarget2(sun.splits[1]);
                receiver->setShadowTarget3(sun.splits[2]);
            }
        sun.camera->setMainCamera(freeCamera);
        if (options) {
            sun.camera->setShadowDistance(options->getShadowDistance());
            sun.camera->setShadowSplitDistance(options->getShadowSplitDistance());
        }
        // Inserted last, when its links, main camera and distances are already set.
        if (graph)
            sun.camera->insert(graph, 1);
    }
}

void cCindervale::fillRenderTargetList()
{
    // Clearing the whole array drops entries of an earlier fill and supplies the null that ends
    // the list.
    for (IRenderTarget*& entry : renderTargetList)
        entry = nullptr;
    size_t count = 0;
    // With a list size of n at most n - 1 targets fit, and further ones are dropped without a
    // message. The order of the calls below thus decides who loses out: the shadow splits come
    // last.
    auto append = [this, &count](IRenderTarget* target) {
        // The last entry stays NULL: the list ends there.
        if (target && count + 1 < RENDER_TARGET_LIST_SIZE)
            renderTargetList[count++] = target;
    };
    // With both halves present they take the place of the main and depth targets, which are then
    // not listed.
    if (splitScreenPlayerOneMainRenderTarget && splitScreenPlayerTwoMainRenderTarget) {
        append(splitScreenPlayerOneMainRenderTarget);
        append(splitScreenPlayerTwoMainRenderTarget);
    } else {
        append(mainRenderTarget);
        append(depthRenderTarget);
    }
    append(cubeRenderTarget);
    append(splitScreenCubeRenderTarget);
    for (IRenderTarget* target : shadowSplitRenderTargets)
        append(target);
    for (IRenderTarget* target : splitScreenShadowSplitRenderTargets)
        append(target);
}

// Runs after initRenderTargets, whose targets it reads. The list is filled in any case, and only
// the material part depends on shadows.
void cCindervale::initShadowMode()
{
    fillRenderTargetList();
    if (!shadowSplitRenderTargets[0])
        return;
    // The three placeholder textures match the three shadow maps that each receiver is given. The
    // materials get the define only if the maps exist, so without shadows they keep their previous
    // setting.
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER)) {
        for (ClassID id : {ClassID::PLACEHOLDER_TEXTURE2, ClassID::PLACEHOLDER_TEXTURE3, ClassID::PLACEHOLDER_TEXTURE4})
            if (auto* texture = kernelSingleton<ITexture>(id))
                materials->addShadowSplitTexture(texture);
        materials->setShadowDefine("PER_SPLIT_TEXTURE_SHADOW");
    }
}

void cCindervale::echoRenderTargets()
{
    for (IRenderTarget* target : {view3dRenderTarget, mainRenderTarget, renderTarget3D, glowRenderTarget,
                                  horizontalRenderTarget, verticalRenderTarget, cubeRenderTarget, depthRenderTarget,
                                  minimapRenderTarget})
        if (target)
            target->echo();
}

// Leaves the main chain, the first cube and the first sun camera alive, the latter without its
// maps and its link to the scene manager. The main halves go last because the sections before use
// them as ends of links. renderTargetList is not rebuilt here, so fillRenderTargetList has to run
// again before the list is read.
void cCindervale::killSplitScreenAndShadowTargets()
{
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    auto* sceneNode = dynamic_cast<IDependencyNode*>(scene);
    cDependencyGraph* graph = dependencyGraph;
    auto unlink = [graph](IDependencyNode* blocker, IDependencyNode* dependent) {
        if (graph && blocker && dependent)
            graph->removeLink(blocker, dependent);
    };
    // Takes the member by reference and sets it to null, so a repeated call does nothing. The
    // target leaves the graph first, while it is still a living object.
    auto release = [renderer, graph](IRenderTarget*& target) {
        if (!target)
            return;
        if (graph)
            target->remove(graph);
        if (renderer)
            renderer->releaseRenderTarget(target);
        target = nullptr;
    };

    // The shadow splits go with the camera that renders them.
    struct tSun {
        cCameraSunCascaded_v2*& camera;
        IRenderTarget* (&splits)[NUM_SHADOW_SPLITS];
        IRenderTarget* blocked;
    } suns[] = {{sunCamera, shadowSplitRenderTargets, mainRenderTarget},
                {splitScreenSunCamera, splitScreenShadowSplitRenderTargets, splitScreenPlayerTwoMainRenderTarget}};
    for (tSun& sun : suns) {
        for (uint8_t split = 0; split < NUM_SHADOW_SPLITS; ++split) {
            IRenderTarget*& target = sun.splits[split];
            if (!target)
                continue;
            // Needs the sun camera to name the split that was registered, which is why the cameras
            // are released only after this loop.
            if (scene && sun.camera)
                scene->removeCamera(sun.camera->getCameraSplitForSceneManager(split), target);
            unlink(sceneNode, target);
            unlink(target, sun.blocked);
            // Detached so that the target no longer refers to a split camera of the sun while it
            // is being released.
            target->setCamera(nullptr);
            release(target);
        }
        if (sun.camera)
            unlink(sun.camera, sceneNode);
    }
    if (splitScreenSunCamera) {
        // The options were given this pointer when the camera was made, so they must drop it
        // before the camera is released.
        if (options)
            options->removeSunCamera(splitScreenSunCamera);
        // Its link was made from the free camera; it leaves from there.
        splitScreenSunCamera->setMainCamera(freeCamera);
        if (graph)
            splitScreenSunCamera->remove(graph);
        releaseObject(splitScreenSunCamera);
        splitScreenSunCamera = nullptr;
    }
    if (sunCamera)
        unlink(sunCamera, sceneNode);

    // The second cube and its faces.
    if (splitScreenCubeRenderTarget) {
        // The face pointers are saved up front, because the cube is released before its faces and
        // cannot be asked for them afterwards.
        IRenderTarget* faces[cCubemapCamera::NUM_FACES] = {};
        for (uint8_t face = 0; face < cCubemapCamera::NUM_FACES; ++face)
            faces[face] = splitScreenCubeRenderTarget->getSubRenderTarget(face);
        unlink(dynamic_cast<IDependencyNode*>(getPhysics()), splitScreenCubeMapCamera);
        unlink(splitScreenCubeRenderTarget, splitScreenPlayerTwoMainRenderTarget);
        // The cube leaves the graph while its faces still exist: its removal walks them.
        if (graph)
            splitScreenCubeRenderTarget->remove(graph);
        for (uint8_t face = 0; face < cCubemapCamera::NUM_FACES; ++face) {
            ICamera* faceCamera = splitScreenCubeMapCamera ? splitScreenCubeMapCamera->getFaceCamera(face) : nullptr;
            if (!faces[face])
                continue;
            if (scene && faceCamera)
                scene->removeCamera(faceCamera, faces[face]);
            unlink(sceneNode, faceCamera);
            unlink(faceCamera, faces[face]);
            unlink(faces[face], mainRenderTarget);
            if (graph)
                faces[face]->remove(graph);
        }
        unlink(splitScreenCubeMapCamera, splitScreenCubeRenderTarget);
        // The cube before its faces: letting go of its device objects walks them.
        if (renderer) {
            renderer->releaseRenderTarget(splitScreenCubeRenderTarget);
            for (IRenderTarget* face : faces)
                if (face)
                    renderer->releaseRenderTarget(face);
        }
        splitScreenCubeRenderTarget = nullptr;
    }
    // Comes after the faces, whose unlinking needs the face cameras of this object. It stands
    // outside the branch above because the camera can exist without its target.
    if (splitScreenCubeMapCamera) {
        if (graph)
            splitScreenCubeMapCamera->remove(graph);
        releaseObject(splitScreenCubeMapCamera);
        splitScreenCubeMapCamera = nullptr;
    }

    // The halves of split screen.
    auto* perspectiveNode = dynamic_cast<IDependencyNode*>(perspective);
    for (IRenderTarget* half : {splitScreenPlayerOneMainRenderTarget, splitScreenPlayerTwoMainRenderTarget}) {
        unlink(half, perspectiveNode);
        unlink(sceneNode, half);
        unlink(mainRenderTarget, half);
    }
    // The list holds the addresses of the members, so that release sets the members themselves to
    // null; a list of plain pointers would only clear copies. Each main target goes before the sub
    // targets it refers to. With the two mains null, fillRenderTargetList chooses the main and
    // depth targets again.
    for (IRenderTarget** target :
         {&splitScreenPlayerOneMainRenderTarget, &splitScreenPlayerOneRenderTarget3D, &splitScreenPlayerOneGlowRenderTarget,
          &splitScreenPlayerTwoMainRenderTarget, &splitScreenPlayerTwoRenderTarget3D, &splitScreenPlayerTwoGlowRenderTarget})
        release(*target);
}
