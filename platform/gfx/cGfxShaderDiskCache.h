#pragma once

// Compiled stages kept on disk between runs, as a GL driver keeps its shader
// cache: a start that compiles the texts it compiled before reads them back
// instead of running the HLSL compiler.
//
// One file per stage, named by a hash of its key (the stage, entry point,
// macros and text). The file holds the whole key, which must match, so a hash
// that two keys share never serves the wrong stage. The folder is this
// program's own build's (named by the build's identity): what another build of
// the translation wrote is never read. A file that cannot be read back whole is
// a miss; a folder that cannot be written leaves every compile as it was. When
// a build makes its folder, the folders of other builds beside it go but for
// the few written last, so that the cache does not grow with every build.

#include "platform/gfx/cGfxShaderCompiler.h"

#include <memory>
#include <string>

namespace platform {

class cGfxShaderDiskCache {
public:
    // An empty folder turns the cache off.
    explicit cGfxShaderDiskCache(std::string folder);

    // Other builds' folders kept when a build makes its own: the newest ones.
    static constexpr size_t KEPT_OTHER_BUILDS = 3;

    // "<user cache>/kovrane/shaders/<build identity>": the user's cache is
    // $XDG_CACHE_HOME, or ~/.cache. Empty when neither is set or the program's
    // build identity is unknown.
    static std::string defaultFolder();

    const std::string& getFolder() const { return folder; }
    // Whether the folder exists: a previous run of this build has written to it.
    bool exists() const;
    std::string entryPath(const std::string& key) const;

    // The stage stored under the key, NULL when there is none or it cannot be
    // read whole.
    std::shared_ptr<const tShaderStage> load(const std::string& key) const;
    // Stores the stage under the key (written apart and renamed, so that a reader
    // sees the old file or the new one whole); false when it could not be
    // written.
    bool store(const std::string& key, const tShaderStage& stage) const;

private:
    void pruneOtherBuilds() const;

    std::string folder;
};

}  // namespace platform
