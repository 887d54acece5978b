#pragma once

#include "engine/game/common/castleSetUp.h"

#include <cstdint>

class IMaterial;
class ISoundInstance;
class cBrastelWhiteFlashTexture;

// What the castle game classes set up for a run and take down again besides the cursor and the
// camera (castleSetUp.h): the capture flash and the sound system. Each destroy function takes
// what was never made quietly and leaves its pointer NULL.

// Material "whiteFlash" given a new flash texture of the size as its texture 0; the material
// into *material (NULL when the material manager has none, and then no texture is made).
cBrastelWhiteFlashTexture* createWhiteFlash(uint16_t width, uint16_t height, IMaterial** material);
void destroyWhiteFlash(cBrastelWhiteFlashTexture*& texture, IMaterial*& material);
// The sound system in the graph and initialised, its sounds under "sound"; false without one.
bool startCastleSound();
// Out of the graph and de-initialised; only what startCastleSound started.
void stopCastleSound(bool& started);
// The sound instance handed back to the sound system; NULL afterwards.
void releaseCastleSound(ISoundInstance*& instance);
