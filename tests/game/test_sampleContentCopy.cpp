// A test's copy of a game's sample content leaves out what playing the game in its source folder
// wrote there: the readers' twins and the player's profiles. The rest is copied as it stands.

#include "support/sampleContentCopy.h"

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(SampleContentCopy, WhatARunInTheSourceFolderWroteIsLeftOutAndTheContentIsCopied)
{
    struct tCase {
        const char* file;
        bool copied;
    };
    const tCase cases[] = {
        {"menu.xml", true},
        {"ini/options.ini", true},
        {"ini/options.dat", false},           // the twin of the file beside it
        {"ini/material/rock.ini", true},
        {"ini/material/rock.dat", false},
        {"levels/track.dat", true},           // no plain file beside it: not a twin
        {"profiles.dat", false},              // the player's profiles
        {"profiles.dat.damaged", false},      // a damaged one kept beside them
        {"profiles.dat.tmp", false},          // a save cut off half-way
        {"menus/profiles.xml", true},         // content named after the profiles
        {"menu.xml.bin", true},               // a cache read only in place of a missing file
    };
    cTempFolder source;
    for (const tCase& c : cases)
        source.write(c.file, std::string("bytes of ") + c.file);
    cTempFolder copy;
    const std::filesystem::path to = std::filesystem::path(copy.path) / "game";

    copySampleContent(source.path, to);

    for (const tCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(std::filesystem::exists(to / c.file), c.copied);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(source.path) / c.file)) << "the source keeps it";
    }
}

} // namespace
