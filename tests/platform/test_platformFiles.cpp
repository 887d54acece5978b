/*
 * Checks file functions that accept names in any letter case, with backslashes or a drive prefix,
 * and find the matching entry on disk. mapPath is tested directly, the others through what they
 * open, measure, create, delete or rename under a differently written name. Each test works in a
 * temporary folder of its own, which has to lie on a case-sensitive file system, since one test
 * needs "data" and "Data" side by side. Failures are expected as null, false or -1.
 */
#include "platform/files/platformFiles.h"

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Counts the direct children only. The tests use it to show that no second entry, differing just
// in case, was made beside the first.
int countEntries(const std::string& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

TEST(PlatformFiles, NamesMapFolderByFolderIgnoringCaseAndBackslashes)
{
    cTempFolder tmp;
    tmp.write("Data/Levels/Track1.KVL", "x");
    tmp.write("Data/readme.txt", "x");
    const std::string root = tmp.path;
    // "." and ".." stay in the mapped name instead of being resolved, and the matching goes on
    // behind them: after "..", README.TXT is still found as readme.txt.
    const struct { const char* name; const char* mapped; } cases[] = {
        {"Data/Levels/Track1.KVL", "Data/Levels/Track1.KVL"},
        {"Data\\Levels\\Track1.KVL", "Data/Levels/Track1.KVL"},
        {"data/levels/track1.kvl", "Data/Levels/Track1.KVL"},
        {"DATA\\LEVELS\\TRACK1.kvl", "Data/Levels/Track1.KVL"},
        {"data\\.\\levels\\..\\README.TXT", "Data/./Levels/../readme.txt"},
        // From the first part that matches nothing on, the rest stays as written.
        {"data/levels/New.kvl", "Data/Levels/New.kvl"},
        {"data/Missing/track1.kvl", "Data/Missing/track1.kvl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::mapPath((root + "/" + c.name).c_str()), root + "/" + c.mapped) << c.name;
}

TEST(PlatformFiles, DrivePrefixIsDroppedAndTheRestIsAbsolute)
{
    cTempFolder tmp;
    tmp.write("Data/a.txt", "abc");
    // For a folder /tmp/t this gives C:\tmp\t\data\A.TXT. Without "C:" and with the slashes
    // turned, it starts at the root again.
    std::string windowsName = "C:" + tmp.path + "\\data\\A.TXT";
    for (char& c : windowsName)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(platform::mapPath(windowsName.c_str()), tmp / "Data/a.txt");
    // No slash follows the drive, so what remains is a relative name.
    EXPECT_EQ(platform::mapPath("d:relative\\name"), "relative/name");
    EXPECT_EQ(platform::getFileSize(windowsName.c_str()), 3);
}

TEST(PlatformFiles, SeveralCaseMatchesPickTheSmallestName)
{
    cTempFolder tmp;
    tmp.write("data/x", "");
    tmp.write("Data/x", "");
    // Neither folder is spelled DATA, so byte order decides, and 'D' (68) comes before 'd' (100).
    // The next check shows that an exact match wins even over the smaller name.
    EXPECT_EQ(platform::mapPath((tmp / "DATA/x").c_str()), tmp / "Data/x");
    EXPECT_EQ(platform::mapPath((tmp / "data/x").c_str()), tmp / "data/x");
}

TEST(PlatformFiles, NewFileInsideCaseMismatchedFolderKeepsItsOwnName)
{
    cTempFolder tmp;
    std::filesystem::create_directories(tmp / "Saves/Slot");
    // The two folders match existing ones and take their spelling; the last part matches nothing,
    // so the new file gets the name as given.
    FILE* f = platform::openFile((tmp / "saves\\SLOT\\Profile.Dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    // The text may still sit in the stream's buffer, so the file is closed before it is read back.
    std::fclose(f);
    EXPECT_EQ(tmp.read("Saves/Slot/Profile.Dat"), "hello");
    EXPECT_EQ(countEntries(tmp / "Saves/Slot"), 1);
}

TEST(PlatformFiles, WritingUnderAnotherCaseReplacesTheExistingFile)
{
    cTempFolder tmp;
    tmp.write("Options.ini", "old");
    // The mode "wb" would create a second file if the name were not mapped first; the entry count
    // below rules that out.
    FILE* f = platform::openFile((tmp / "OPTIONS.INI").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(tmp.read("Options.ini"), "new");
    EXPECT_EQ(countEntries(tmp.path), 1);
}

TEST(PlatformFiles, MissingFileAnswersNothing)
{
    cTempFolder tmp;
    const std::string name = tmp / "nothing\\here.bin";
    EXPECT_EQ(platform::openFile(name.c_str(), "rb"), nullptr);
    EXPECT_FALSE(platform::fileExists(name.c_str()));
    EXPECT_EQ(platform::getFileTime(name.c_str()), -1);
    EXPECT_EQ(platform::getFileSize(name.c_str()), -1);
    EXPECT_FALSE(platform::deleteFile(name.c_str()));
    EXPECT_EQ(platform::openFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(platform::getFileTime(nullptr), -1);
}

TEST(PlatformFiles, FileTimeIsTheModificationTimeInSeconds)
{
    cTempFolder tmp;
    tmp.write("Ini/Race.ini", "x");
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{1234567890, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "Ini/Race.ini").c_str(), times, 0), 0);
    EXPECT_EQ(platform::getFileTime((tmp / "ini\\race.INI").c_str()), 1234567890);
    // Beyond 2038: the value must not be cut to 32 bits.
    const timespec late[2] = {{5000000000, 0}, {5000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "Ini/Race.ini").c_str(), late, 0), 0);
    // 5000000000 is above 2147483647, the largest signed 32-bit value; cut to 32 bits it would
    // come back as 705032704.
    EXPECT_EQ(platform::getFileTime((tmp / "ini/race.ini").c_str()), 5000000000);
}

TEST(PlatformFiles, FileTimeInNanosecondsKeepsTheFractionOfTheSecond)
{
    cTempFolder tmp;
    tmp.write("Ini/Race.ini", "x");
    const timespec times[2] = {{1234567890, 700000000}, {1234567890, 700000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "Ini/Race.ini").c_str(), times, 0), 0);
    // 1234567890 seconds times 1000000000 plus 700000000, which still fits a signed 64-bit number.
    // In whole seconds the fraction is dropped, not rounded up to 1234567891.
    EXPECT_EQ(platform::getFileTimeNanoseconds((tmp / "ini\\race.INI").c_str()), 1234567890700000000);
    EXPECT_EQ(platform::getFileTime((tmp / "ini/race.ini").c_str()), 1234567890);
    EXPECT_EQ(platform::getFileTimeNanoseconds((tmp / "missing").c_str()), -1);
    EXPECT_EQ(platform::getFileTimeNanoseconds(nullptr), -1);
}

TEST(PlatformFiles, CreateDirectoryMakesEveryMissingFolder)
{
    cTempFolder tmp;
    std::filesystem::create_directories(tmp / "Home");
    // "home" exists as "Home", the other two folders are missing, and the name ends in a
    // separator.
    const std::string name = tmp / "home\\Documents\\Kovrane\\";
    EXPECT_TRUE(platform::createDirectory(name.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "Home/Documents/Kovrane"));
    EXPECT_TRUE(platform::createDirectory(name.c_str())) << "an existing folder is fine";
    // Still one entry: the new folders went into "Home", not into a second "home" beside it.
    EXPECT_EQ(countEntries(tmp.path), 1);

    tmp.write("file", "");
    EXPECT_FALSE(platform::createDirectory((tmp / "file/sub").c_str()));
    // A file in the folder's place is a failure, unlike a folder that is already there.
    EXPECT_FALSE(platform::createDirectory((tmp / "file").c_str()));
}

TEST(PlatformFiles, DeleteFileRemovesFilesOnly)
{
    cTempFolder tmp;
    tmp.write("Test.txt", "x");
    std::filesystem::create_directories(tmp / "Folder");
    EXPECT_TRUE(platform::deleteFile((tmp / "TEST.TXT").c_str()));
    EXPECT_FALSE(tmp.exists("Test.txt"));
    EXPECT_FALSE(platform::deleteFile((tmp / "TEST.TXT").c_str()));
    // The name does match "Folder", so the refusal comes from its being a folder and not from a
    // failed search.
    EXPECT_FALSE(platform::deleteFile((tmp / "folder").c_str()));
    EXPECT_TRUE(tmp.exists("Folder"));
}

// A file written beside another and moved into its place keeps the replaced file's mode (the
// group too, which a user may give among their own groups); a file with no one before it keeps
// its own.
TEST(PlatformFiles, ARenameOverAFileKeepsTheReplacedFilesModeAndGroup)
{
    cTempFolder tmp;
    // None of these modes is 0644, the one the new file gets below, so a match afterwards can only
    // come from the replaced file.
    for (const mode_t mode : {mode_t(0666), mode_t(0600), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        tmp.write("Level.kvl", "old");
        // Set explicitly because the process's umask takes part in the mode a file is created
        // with.
        ASSERT_EQ(chmod((tmp / "Level.kvl").c_str(), mode), 0);
        struct stat before;
        ASSERT_EQ(stat((tmp / "Level.kvl").c_str(), &before), 0);
        tmp.write("level.kvl.saving", "new");
        ASSERT_EQ(chmod((tmp / "level.kvl.saving").c_str(), 0644), 0);
        // The target is found as "Level.kvl" and keeps that spelling, under which it is read back
        // below.
        ASSERT_TRUE(platform::renameFile((tmp / "level.kvl.saving").c_str(), (tmp / "LEVEL.KVL").c_str()));
        struct stat after;
        ASSERT_EQ(stat((tmp / "Level.kvl").c_str(), &after), 0);
        EXPECT_EQ(tmp.read("Level.kvl"), "new");
        // st_mode also holds the file type; the mask leaves the permission bits and the set-id and
        // sticky bits.
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
    tmp.write("fresh.saving", "new");
    ASSERT_EQ(chmod((tmp / "fresh.saving").c_str(), 0604), 0);
    ASSERT_TRUE(platform::renameFile((tmp / "fresh.saving").c_str(), (tmp / "fresh").c_str()));
    struct stat fresh;
    ASSERT_EQ(stat((tmp / "fresh").c_str(), &fresh), 0);
    EXPECT_EQ(fresh.st_mode & 07777, 0604u);
}

TEST(PlatformFiles, SizeOfAnOpenStreamComesFromTheFileSystem)
{
    cTempFolder tmp;
    tmp.write("Seven.bin", "1234567");
    FILE* f = platform::openFile((tmp / "seven.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(platform::getFileSize(f), 7);
    std::fclose(f);
    // The cast picks the stream overload, since a bare nullptr would fit the one taking a name as
    // well.
    EXPECT_EQ(platform::getFileSize(static_cast<FILE*>(nullptr)), -1);
}
