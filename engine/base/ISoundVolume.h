#pragma once

#include <cstdint>

// The sound system's volume channels as the options set them. The sound system lives above
// this layer; it implements this interface, and code here reaches it through getSoundVolume.
class ISoundVolume {
public:
    virtual ~ISoundVolume() = default;

    // Channels: 0 global, 1 effects, 2 music, 3 a user-defined channel named by the text.
    virtual void setVolume(float value, int32_t channel, const char* userDefinedName) = 0;
};

// The SOUND singleton, or NULL while there is none.
ISoundVolume* getSoundVolume();
