#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>

struct tCindervaleMenuScriptData;

// "ini\menu.ini" applied to the menu's block: the lobby and camera timings (the block's values
// are the defaults), the race tables (nRaceProperty entries) and the car tables (nCarProperty
// entries); then environmentLoaded is set. The base is the menu script's environment.
//
// The menu's code indexes the race tables by campaign race (0 to 37) and the car tables by car
// (0 to 14) whatever the file says, so each table holds at least that many entries; entries the
// file does not fill read "NULL" and 0. A count that is negative or beyond MAX_ENTRIES is refused
// (logged) and read as 0.
class cCindervaleMenuConfigResource : public IConfigResource {
public:
    static constexpr int32_t MAX_ENTRIES = 255;

    cCindervaleMenuConfigResource();

    void load() override;
    void setBase(IBase* object) override { base = object; }
    void addBaseNamed(const char*, IBase*) override {}

    // Frees the race and car tables of the block and clears their pointers.
    static void freeTables(tCindervaleMenuScriptData* menu);
};
