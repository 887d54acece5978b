/*
 * Builds and takes down the full-screen pictures shown while the menu, the game or a race loads. A
 * screen is a stack of textured quads made by makeScreenPart and ordered by z, and the three
 * create methods fill the same members (background, elements, scrollBar, strip, flames). They
 * overwrite those pointers without freeing them, so one screen has to be deleted before the next
 * is created. Progress is shown by shifting the texture of the scroll bar through progressRecord,
 * which points into a UV record attached to that bar. The three delete methods all end in
 * releaseLoadingScreen, which skips the parts a screen did not have.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cGeometry.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"

#include <cstdio>
#include <cstdlib>

extern char** cindervaleMenuRaceNames;
extern char** cindervaleMenuCarNames;
extern int32_t* cindervaleMenuRaceShotIds;

namespace {

// A flat quad in the screen space 0..1 at depth 0.1, its texture running from start to end.
IGeometry* makeScreenQuad(const float* uvEnd, const float* size, const float* uvStart)
{
    auto* quad = new cGeometry;
    const float corners[4][3] = {{0, 0, 0.1f}, {size[0], 0, 0.1f}, {0, size[1], 0.1f}, {size[0], size[1], 0.1f}};
    const float uvs[4][2] = {{uvStart[0], uvStart[1]}, {uvEnd[0], uvStart[1]}, {uvStart[0], uvEnd[1]}, {uvEnd[0], uvEnd[1]}};
    quad->addUVSet();
    // The index of the UV set just added is taken as the last buffer, so this has to follow
    // addUVSet directly, before another buffer is added.
    const uint8_t uvBuffer = quad->getNBuffers() - 1;
    for (int i = 0; i < 4; ++i)
        quad->addVertexProperty(quad->addVertex(corners[i]), uvBuffer, 2, uvs[i]);
    // Corners 1 and 2 are the shared diagonal. The order 3, 2, 1 gives the second triangle the
    // same winding as 0, 1, 2, so both halves face the same way.
    quad->addTriangle(0, 1, 2);
    quad->addTriangle(3, 2, 1);
    // The corners are filled in by hand and not read from a resource, so the quad has to be marked
    // as loaded here.
    quad->setStateFlags(IRenderResource::RESOURCE_LOADED);
    return quad;
}

const float FULL[2] = {1.0f, 1.0f};
const float ORIGIN[2] = {0.0f, 0.0f};
// The elements and the scroll bar are cut equally large from their textures (0.8076172 wide, about
// 0.0166 high) and drawn with this one size, so the bar covers the elements exactly when both
// stand at the same x and y.
const float ELEMENTS_SIZE[2] = {0.41767678f, 0.033203125f};
const float ELEMENTS_FROM[2] = {0.09375f, 0.97265625f};
const float ELEMENTS_TO[2] = {0.9013672f, 0.9892578f};
const float SCROLL_FROM[2] = {0.09375f, 0.9506836f};
const float SCROLL_TO[2] = {0.9013672f, 0.9672852f};
const float FLAME_SIZE[2] = {0.5171717f, 0.5f};

} // namespace

IObject* cCindervaleMenuScript::makeScreenPart(tCindervaleMenuScriptData* menu, const char* materialName,
                                               const float* size, const float* uvStart, const float* uvEnd, float x,
                                               float y, float z, bool draw, IGeometry* sharedQuad)
{
    // Without a shared quad, size, uvStart and uvEnd must all be set, as makeScreenQuad reads
    // them; with one they are ignored and may be null. Mind that makeScreenQuad takes the end
    // before the size and the start last.
    IGeometry* quad = sharedQuad ? sharedQuad : makeScreenQuad(uvEnd, size, uvStart);
    // With draw off the object is created without a render target: it exists and can carry a UV
    // record, but is not handed to the 3D view.
    IObject* part = createOwnObject(nullptr, materialName, quad, z, draw ? menu->view3dRenderTarget : nullptr);
    placeObject(part, x, y, z);
    return part;
}

// The pointer comes by reference and is nulled, so a second release does nothing. keepQuad leaves
// the geometry alive for other objects that still use it.
void cCindervaleMenuScript::releaseScreenPart(tCindervaleMenuScriptData* menu, IObject*& part, bool keepQuad)
{
    if (part)
        destroyOwnObject(part, menu->view3dRenderTarget, keepQuad);
    part = nullptr;
}

void cCindervaleMenuScript::createImageObject(tCindervaleMenuScriptData* menu, const char* materialName)
{
    // The former image goes first; otherwise its object would be lost when imageObject is
    // overwritten.
    deleteImageObject(menu);
    KV_ASSERT_AS(GAME, menu->view3dRenderTarget != nullptr, "stmp->view3dRenderTarget != NULL");
    imageObject = makeScreenPart(menu, materialName, FULL, ORIGIN, FULL, 0.0f, 0.0f, 0.0f, true);
    LOG_MSG(GAME, "Image loaded <%s>", materialName ? materialName : "");
}

void cCindervaleMenuScript::deleteImageObject(tCindervaleMenuScriptData* menu)
{
    releaseScreenPart(menu, imageObject, false);
}

void cCindervaleMenuScript::createMenuLoadingScreen(tCindervaleMenuScriptData* menu)
{
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->stopMusic();
    KV_ASSERT_AS(GAME, menu->view3dRenderTarget != nullptr, "stmp->view3dRenderTarget != NULL");
    background = makeScreenPart(menu, "custom/loading_race", FULL, ORIGIN, FULL, 0.0f, 0.0f, 1.0f, true);
    scrollBar = makeScreenPart(menu, "custom/loading_elems_scroll", ELEMENTS_SIZE, SCROLL_FROM, SCROLL_TO, 0.29116163f,
                               0.7f, 3.0f, true);
    elements = makeScreenPart(menu, "custom/loading_elems", ELEMENTS_SIZE, ELEMENTS_FROM, ELEMENTS_TO, 0.29116163f,
                              0.7f, 2.0f, true);
    // The record belongs to the scroll bar, so the bar has to exist first. progressRecord is only
    // a pointer into it and ends with it; it is null when no record could be attached.
    progressUv = attachUvData(scrollBar);
    progressRecord = progressUv ? progressUv->offset : nullptr;
    IGeometry* shared = makeScreenQuad(FULL, FLAME_SIZE, ORIGIN);
    char name[64];
    for (uint8_t i = 0; i < NUM_FLAME_PICTURES; ++i) {
        // The pictures are numbered from 01 while the index starts at 0: i = 0 loads the frame
        // ending in 01.
        std::snprintf(name, sizeof(name), "custom/animflame_tiled_loading_frame_%02d", i + 1);
        flames[i] = makeScreenPart(menu, name, nullptr, nullptr, nullptr, 0.24141414f, 0.2f, 2.0f, true, shared);
    }
    // Tells releaseLoadingScreen to keep the quad until the last flame goes; without it the one
    // quad would be destroyed once for each flame.
    flamesShareQuad = true;
    loadingAnimationTimer = 0.0f;
}

void cCindervaleMenuScript::createGameLoadingScreen(tCindervaleMenuScriptData* menu)
{
    KV_ASSERT_AS(GAME, menu->view3dRenderTarget != nullptr, "stmp->view3dRenderTarget != NULL");
    // This screen has no scroll bar, so progressRecord is not set here and there is no progress to
    // show.
    background = makeScreenPart(menu, "custom/copyright_info", FULL, ORIGIN, FULL, 0.0f, 0.0f, 0.0f, true);
    const float size[2] = {0.35353535f, 0.3271484f};
    IGeometry* shared = makeScreenQuad(FULL, size, ORIGIN);
    char name[64];
    for (uint8_t i = 0; i < NUM_FLAME_PICTURES; ++i) {
        std::snprintf(name, sizeof(name), "custom/animflame_tiled_loading_frame_%02d", i + 1);
        flames[i] = makeScreenPart(menu, name, nullptr, nullptr, nullptr, 0.33030304f, 0.6220703f, 2.0f, true, shared);
    }
    flamesShareQuad = true;
    loadingAnimationTimer = 0.0f;
}

void cCindervaleMenuScript::createRaceLoadingScreen(tCindervaleMenuScriptData* menu, const char* picture)
{
    KV_ASSERT_AS(GAME, menu->view3dRenderTarget != nullptr, "stmp->view3dRenderTarget != NULL");
    const bool withPicture = picture != nullptr;
    // A picture stored as written may still carry its quotes.
    std::string pictureName = picture ? picture : "";
    if (pictureName.size() >= 2 && pictureName.front() == '"' && pictureName.back() == '"')
        pictureName = pictureName.substr(1, pictureName.size() - 2);
    // A race picture fills its texture up to u 0.8886719 only. The column from 0.8896484 on holds
    // the small tiles that stand in for the flames further down.
    const float pictureEnd[2] = {0.8886719f, 1.0f};
    background = makeScreenPart(menu, withPicture ? pictureName.c_str() : "custom/loading_race", FULL, ORIGIN,
                                withPicture ? pictureEnd : FULL, 0.0f, 0.0f, 1.0f, true);
    const float x = withPicture ? 0.1f : 0.29116163f;
    const float y = withPicture ? 0.830078125f : 0.7f;
    // Over a picture the elements, the strip and the scroll bar are made but not drawn. The bar
    // still gets its UV record, so progress can be written the same way on both kinds of screen.
    const bool drawParts = !withPicture;
    elements = makeScreenPart(menu, "custom/loading_elems", ELEMENTS_SIZE, ELEMENTS_FROM, ELEMENTS_TO, x, y, 2.0f, drawParts);
    // Picks one of 13 rows, each 1/16 of the texture high: r = 12 gives v 0.75 to 0.8125, which
    // stays clear of the elements piece that starts at 0.97265625 in the same texture.
    const int r = std::rand() % 13;
    const float stripSize[2] = {0.5171717f, 0.125f};
    const float stripFrom[2] = {0.0f, r / 16.0f};
    const float stripTo[2] = {1.0f, (r + 1) / 16.0f};
    strip = makeScreenPart(menu, "custom/loading_elems", stripSize, stripFrom, stripTo, 0.24141414f, 0.75f, 8.0f, drawParts);
    scrollBar = makeScreenPart(menu, "custom/loading_elems_scroll", ELEMENTS_SIZE, SCROLL_FROM, SCROLL_TO, x, y, 3.0f,
                               drawParts);
    progressUv = attachUvData(scrollBar);
    progressRecord = progressUv ? progressUv->offset : nullptr;
    char name[64];
    if (!withPicture) {
        IGeometry* shared = makeScreenQuad(FULL, FLAME_SIZE, ORIGIN);
        for (uint8_t i = 0; i < NUM_FLAME_PICTURES; ++i) {
            std::snprintf(name, sizeof(name), "custom/animflame_tiled_loading_frame_%02d", i + 1);
            flames[i] = makeScreenPart(menu, name, nullptr, nullptr, nullptr, 0.24141414f, 0.2f, 2.0f, true, shared);
        }
    } else {
        const float tileSize[2] = {0.11979166f, 0.048828125f};
        const float tileFrom[2] = {0.8896484f, 0.0f};
        const float tileTo[2] = {1.0f, 0.048828125f};
        IGeometry* shared = makeScreenQuad(tileTo, tileSize, tileFrom);
        for (uint8_t i = 0; i < 3; ++i) {
            flames[i] = makeScreenPart(menu, pictureName.c_str(), nullptr, nullptr, nullptr, 0.011805556f, 0.8916016f,
                                       2.0f, true, shared);
            // All three tiles use one quad at one place, so what tells them apart is the offset in
            // their own UV record: tile 2 is moved by 0.09765625 and shows the third row of the
            // column.
            tileUv[i] = attachUvData(flames[i]);
            setUvOffset(tileUv[i], 0.0f, i * 0.048828125f);
        }
    }
    flamesShareQuad = true;
    loadingAnimationTimer = 0.0f;
}

void cCindervaleMenuScript::releaseLoadingScreen(tCindervaleMenuScriptData* menu)
{
    // The UV records are taken off while their objects still exist, so both detach steps have to
    // come before the releases below.
    for (uint8_t i = 0; i < 3; ++i)
        if (flames[i])
            detachUvData(flames[i], tileUv[i]);
    if (scrollBar)
        detachUvData(scrollBar, progressUv);
    progressRecord = nullptr;
    // The flames share one quad: the last one takes it along.
    int last = -1;
    // Finds the last flame in use, as a screen need not fill the array: the picture screen sets
    // only 0 to 2, so 0 and 1 keep the quad and 2 frees it.
    for (int i = 0; i < NUM_FLAME_PICTURES; ++i)
        if (flames[i])
            last = i;
    for (int i = 0; i < NUM_FLAME_PICTURES; ++i)
        releaseScreenPart(menu, flames[i], flamesShareQuad && i != last);
    releaseScreenPart(menu, background, false);
    releaseScreenPart(menu, elements, false);
    releaseScreenPart(menu, scrollBar, false);
    releaseScreenPart(menu, strip, false);
}

void cCindervaleMenuScript::deleteMenuLoadingScreen(tCindervaleMenuScriptData* menu)
{
    releaseLoadingScreen(menu);
}

void cCindervaleMenuScript::deleteGameLoadingScreen(tCindervaleMenuScriptData* menu)
{
    releaseLoadingScreen(menu);
}

void cCindervaleMenuScript::deleteRaceLoadingScreen(tCindervaleMenuScriptData* menu)
{
    releaseLoadingScreen(menu);
    // Only the pointers are handed over, not the texts, so the menu's tables have to outlive the
    // use of these globals.
    cindervaleMenuRaceNames = menu->raceNames;
    cindervaleMenuCarNames = menu->carNames;
    cindervaleMenuRaceShotIds = menu->raceShotIds;
}
