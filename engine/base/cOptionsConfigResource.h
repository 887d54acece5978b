#pragma once

#include "engine/kernel/IConfigResource.h"

#include <string>

class cOptions;

// The options file ("ini/options.ini", or the one named by "options=") read into the options
// store, whose setters pass the values on. Every load applies every key: a missing key takes
// its default, and the keys whose default is "unset" leave the store as it is.
//
// One key is our own: "verticalSync" (default 0) turns the renderer's vertical sync on, so that
// a game need not draw more frames than the screen shows.
class cOptionsConfigResource : public IConfigResource {
public:
    cOptionsConfigResource() = default;

    void load() override;
    // The options store (class id OPTIONS asserted; stored all the same).
    void setBase(IBase* object) override;
    // Not supported.
    void addBaseNamed(const char* name, IBase* object) override;

    // What start-up does with the options file: a resource for the path with the OPTIONS
    // singleton as its base, loaded. The caller keeps it (a reload of all resources reads the
    // file again) and deletes it. NULL without the store.
    static IConfigResource* loadOptionsFile(const char* path);

private:
    // The file the last load read: the path, or its ".dat" twin; empty when neither was there.
    std::string readFileName;
};
