#pragma once

// The sound module: the sound system (SOUND, made at once and kept as the singleton) and the
// factory of its sound instances (SOUND_INSTANCE).
void installSoundModule();
// Clears both factory words and deletes the sound system.
void uninstallSoundModule();
