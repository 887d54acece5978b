#pragma once

class ISound;

// A music change with fading, one tick at a time (the music thread ticks every 10 ms): the
// music volume falls to nothing over the first 100 ticks, the new track starts, and the
// volume rises back over the next 100, ending exactly where it was.
class cMusicFade {
public:
    // Answers true when the fade has ended.
    bool tick(ISound& sound);

    float position = 0.0f;   // 0: not started
    float savedVolume = 1.0f;
    bool switched = false;
};
