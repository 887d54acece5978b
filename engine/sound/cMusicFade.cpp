#include "engine/sound/cMusicFade.h"

#include "engine/sound/ISound.h"

#include <cmath>

bool cMusicFade::tick(ISound& sound)
{
    if (position == 0.0f) {
        savedVolume = sound.getVolume(ISound::VOLUME_MUSIC, nullptr);
        switched = false;
    }
    position += 0.01f;
    if (!switched && position >= 1.0f) {
        // The track stored last: a second request during the fade only changed the name.
        sound.playMusic(nullptr, false);
        switched = true;
    }
    bool ended = false;
    if (position > 2.0f) {
        position = 0.0f;
        ended = true;
    }
    // At the end position is 0 again, which gives back the saved volume exactly.
    sound.setVolume(std::fabs(1.0f - position) * savedVolume, ISound::VOLUME_MUSIC, nullptr);
    return ended;
}
