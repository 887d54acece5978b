#pragma once

#include "engine/base/cInstancePool.h"

class IGeometry;
class ILevel;
struct tKvoObjectData;

// What the level and the font manager share when they turn object files into instance-pool
// templates.

// The object of a kvo/kvb pair: the binary file when it exists and is not older than the text
// file (or the text file is missing), else the text file; when neither gives an object, an empty
// one with one surface (without geometry). fromKvo says whether the text file gave it. The
// caller owns the answer, never NULL.
tKvoObjectData* loadObjectFiles(const char* kvoPath, const char* kvbPath, bool* fromKvo);

// The pool's description of a template's surfaces.
cInstancePool::tSurfaceList surfaceListOf(const tKvoObjectData* data, ILevel* owner);

// The shared error geometry (ERROR_GEOMETRY), or NULL.
IGeometry* errorGeometry();
