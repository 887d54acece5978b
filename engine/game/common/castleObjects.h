#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

class IGeometry;
class ILevel;
class IMaterial;
class IObject;
class IRenderTarget;
class IScriptEnvironment;
class ILineGeometry;
class cLodData;
class cRenderComponent;
struct cUvData;

// What the castle games' scripts do to their flat objects again and again: reach their render
// component, move, turn, colour and fade them, find the frame size of a sprite sheet, give
// them a texture offset, and make the few objects that belong to no level (lines, ground
// pictures). Every function takes NULL objects quietly.

cRenderComponent* renderComponentOf(IObject* object);
// The translation of the render component's world matrix (w 0); zero without one.
glm::vec4 worldPositionOf(IObject* object);
// The position of the object's transform (w 0).
void placeObject(IObject* object, float x, float y, float z);
// The transform's rotation about z by the angle, scaled in x and y.
void turnObject(IObject* object, float angle, float scaleX = 1.0f, float scaleY = 1.0f);
void colourObject(IObject* object, float r, float g, float b, float a);
// The alpha of the render colour alone.
void fadeObject(IObject* object, float alpha);
void setObjectHidden(IObject* object, bool hidden);
// Shows or hides the object in the level; a missing level or object is passed over.
void showInLevel(ILevel* level, IObject* object, bool shown);

// The size of texture 0 of the object's material and the extent of its geometry in x and y
// (integer parts): a sprite sheet and the size of one frame. False without them.
struct tSpriteSize {
    uint16_t textureWidth = 0;
    uint16_t textureHeight = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};
bool readSpriteSize(IObject* object, tSpriteSize& size);

// A zeroed texture offset handed to the object's render component; free it with
// detachUvData (which takes it back from the component first).
cUvData* attachUvData(IObject* object);
void detachUvData(IObject* object, cUvData*& uvData);
void setUvOffset(cUvData* uvData, float u, float v);
// detachUvData for each of n objects, which are forgotten (NULL) afterwards.
void detachUvDataAll(IObject** objects, cUvData** uvData, size_t n);

// An object of its own, not a level's: a transform and a render component drawing one geometry
// with one material (from the material manager by name), listed in the render target. The
// geometry becomes the object's: destroyOwnObject deletes it unless told to keep it.
IObject* createOwnObject(const char* name, const char* materialName, IGeometry* geometry, float z,
                         IRenderTarget* target);
void destroyOwnObject(IObject*& object, IRenderTarget* target, bool keepGeometry = false);
// A line object: a new line geometry of the width with its normal along z, into *geometry.
IObject* createLineObject(const char* materialName, float z, float lineWidth, IRenderTarget* target,
                          ILineGeometry** geometry);

struct cNearData;
class ILevel;

// A new fade record (cNearData with the factor) that the object's render component draws with
// and its space-partition component owns from now on (a record of the object's own it held
// before is freed). NULL without those components. The renderer fades the object by the
// record's factor.
cNearData* attachFadeRecord(IObject* object, float factor);

// The object's local bounding box shifted by its world translation: (min x, min y, max x, max y);
// zeros without a space-partition component.
void worldBoundingBox(IObject* object, float box[4]);

// The level's object of exactly that name, or a new instance of the file under the name.
IObject* findOrCreateLevelObject(ILevel* level, const char* name, const char* file);
