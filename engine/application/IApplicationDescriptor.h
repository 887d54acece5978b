#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// A tool's start-up description: whether it opens a window, of what size and title.
class IApplicationDescriptor : public IBase {
public:
    IApplicationDescriptor() { classId = ClassID::APPLICATION_DESCRIPTOR; }
    virtual bool usesWindow() = 0;
    virtual uint16_t width() = 0;
    virtual uint16_t height() = 0;
    virtual const char* title() = 0;
};

class cEditorApplicationDescriptor : public IApplicationDescriptor {
public:
    bool usesWindow() override { return true; }
    uint16_t width() override { return 1280; }
    uint16_t height() override { return 800; }
    const char* title() override { return "Kovrane Editor"; }
};

// Also the model viewer's: neither opens a window.
class cConverterApplicationDescriptor : public IApplicationDescriptor {
public:
    bool usesWindow() override { return false; }
    uint16_t width() override { return 0; }
    uint16_t height() override { return 0; }
    const char* title() override { return "Kvo to kvb converter"; }
};
