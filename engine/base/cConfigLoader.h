#pragma once

#include "engine/kernel/IBase.h"

class IConfigResource;

// Turns an ini path into a new config resource of the kind its prefix names. The caller sets
// the resource's bases, loads it, and deletes or keeps it. There is no cache: every load makes
// a new resource, and the resource registry reloads whatever is kept.
class cConfigLoader : public IBase {
public:
    using tMake = IConfigResource* (*)();
    struct tKind {
        // Compared over exactly its own length, case and separators as written: content names
        // its files this way, and only the file open maps them.
        const char* prefix;
        // The class that handles the kind, for messages.
        const char* kindName;
        // NULL while the kind is not part of the program.
        tMake make;
    };
    static const tKind kinds[];
    static const int NUM_KINDS;

    cConfigLoader();
    ~cConfigLoader() override;

    // A new resource holding the unchanged path as its file name, not loaded; NULL when no
    // prefix matches or the kind is not available.
    virtual IConfigResource* load(const char* path);
    // Kept, but not used by load.
    virtual void setDirectory(const char* directory);

    // The first row of kinds whose prefix starts the path, or -1.
    static int findKind(const char* path);

    char* directory = nullptr;
};
