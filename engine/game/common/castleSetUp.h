#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class ICursor;
class IPerspective;
class IRenderTarget;
class cBrastelCamera;

// The pieces a castle game sets up when it starts and takes down when it ends.

// The mouse cursor with the named material, shown through the window's perspective; NULL when
// no cursor can be made.
ICursor* createCastleCursor(const char* materialName, IPerspective* perspective);
void destroyCastleCursor(ICursor*& cursor, IPerspective* perspective);

// The game's camera, in the dependency graph and drawing the target.
cBrastelCamera* createCastleCamera(uint16_t width, uint16_t height, IRenderTarget* target);
void destroyCastleCamera(cBrastelCamera*& camera, IRenderTarget* target);

// Loads "sound/<name>.wav" of every name into the wave bank ahead of play.
void preloadCastleWaves(const char* const* names, size_t count);

// The named shaders from "shaders" (each from the file of its name), drawn alpha-blended.
void createCastleShaders(std::initializer_list<const char*> names);
