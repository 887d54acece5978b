#pragma once

// The sound module: the sound system (SOUND, made at once and kept as the singleton) and the
// factory of its sound instances (SOUND_INSTANCE).
void installSoundModule();
// Starts opening the sound device ahead, beside what runs before installSoundModule, which
// then takes it: the library's start costs tens of milliseconds.
void prepareSoundModule();
// Clears both factory words and deletes the sound system.
void uninstallSoundModule();
