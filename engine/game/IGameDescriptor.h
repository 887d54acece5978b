#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// A game's start-up description: window size and title, full screen, whether it needs the
// network module. Every answer is a constant of the concrete descriptor.
class IGameDescriptor : public IBase {
public:
    IGameDescriptor() { classId = ClassID::GAME_DESCRIPTOR; }
    virtual uint16_t getWidth() = 0;
    virtual uint16_t getHeight() = 0;
    virtual bool getFullScreen() = 0;
    virtual const char* getTitle() = 0;
    virtual bool usesNetwork() = 0;
    // Asked once by the launcher, which does not use the answer.
    virtual bool queryStartupFlag() = 0;
};

// The descriptors of the castle games and the racing game.
#define KV_GAME_DESCRIPTOR(name, title, width, height, network, startupFlag)  \
    class name : public IGameDescriptor {                                    \
    public:                                                                  \
        uint16_t getWidth() override { return width; }                      \
        uint16_t getHeight() override { return height; }                    \
        bool getFullScreen() override { return false; }                     \
        const char* getTitle() override { return title; }                   \
        bool usesNetwork() override { return network; }                     \
        bool queryStartupFlag() override { return startupFlag; }            \
    };

KV_GAME_DESCRIPTOR(cBrastelGameDescriptor, "Brastel", 1024, 768, false, false)
KV_GAME_DESCRIPTOR(cBrastel2GameDescriptor, "Brastel 2", 1280, 800, false, false)
// The third castle game keeps the second one's title and size.
KV_GAME_DESCRIPTOR(cBrastel3GameDescriptor, "Brastel 2", 1280, 800, false, false)
KV_GAME_DESCRIPTOR(cCindervaleGameDescriptor, "Torvex", 1024, 768, true, true)

#undef KV_GAME_DESCRIPTOR
