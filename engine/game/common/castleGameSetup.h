#pragma once

#include <cstdint>

class ICursor;
class IMaterial;
class IPerspective;
class IRenderTarget;
class cBrastelCamera;
class cBrastelWhiteFlashTexture;

// What the castle game classes set up for a run and take down again: the mouse cursor, the
// orthographic camera, the capture flash and the sound system. Each destroy function takes
// what was never made quietly and leaves its pointer NULL.

// Material "cursor", scale 0.8, visible, handed to the perspective; NULL without a CURSOR factory.
ICursor* createCastleCursor(IPerspective* perspective);
void destroyCastleCursor(ICursor*& cursor, IPerspective* perspective);
// The camera of the screen size in the dependency graph, drawing into the target.
cBrastelCamera* createCastleCamera(uint16_t width, uint16_t height, IRenderTarget* target);
void destroyCastleCamera(cBrastelCamera*& camera, IRenderTarget* target);
// Material "whiteFlash" given a new flash texture of the size as its texture 0; the material
// into *material (NULL when the material manager has none, and then no texture is made).
cBrastelWhiteFlashTexture* createWhiteFlash(uint16_t width, uint16_t height, IMaterial** material);
void destroyWhiteFlash(cBrastelWhiteFlashTexture*& texture, IMaterial*& material);
// The sound system in the graph and initialised, its sounds under "sound"; false without one.
bool startCastleSound();
// Out of the graph and de-initialised; only what startCastleSound started.
void stopCastleSound(bool& started);
