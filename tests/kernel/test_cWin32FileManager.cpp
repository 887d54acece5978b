/*
 * Exercises the file manager and its text and binary files on real files in a temporary folder. A
 * name is joined to the root directory, mapped to the spelling found on disk (backslashes, letter
 * case) and opened; the file is then read or written and handed back through closeFile. The
 * fixture points the root at the temporary folder before each test, and tests that need another
 * root change it themselves. Failures come back as null or -1, and the captured log separates the
 * silent ones, such as a missing file, from those that warn or assert.
 */
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"

#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

class FileManager : public ::testing::Test {
protected:
    void SetUp() override { manager.setRootDirectory(tmp.path.c_str()); }

    // The name as content writes it: a drive letter and backslashes.
    std::string windowsName(const std::string& name) const
    {
        // With the folder at /tmp/t, "abs/file.bin" becomes "C:\tmp\t\abs\file.bin".
        std::string text = "C:" + (tmp / name);
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return text;
    }

    cTempFolder tmp;
    // The function field is kept so that a test can match which destructor reported, as in
    // "cBinaryFile::~cBinaryFile ASSERT".
    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cWin32FileManager manager;
};

} // namespace

TEST_F(FileManager, DriveLetteredNameOpensAsItIsForBinaryButJoinsTheRootForText)
{
    // The file lies beside the root, not under it, so only a name taken as absolute can reach it.
    // The text open puts the root in front of the same name and finds nothing. The requested
    // "abs/file.bin" also differs in case from the file on disk, so the binary open depends on the
    // mapping too.
    tmp.write("Abs/File.bin", "data");
    manager.setRootDirectory((tmp / "Root").c_str());
    const std::string name = windowsName("abs/file.bin");

    cBinaryFile* binary = manager.openBinaryFile(name.c_str(), IFile::READ);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->getSize(), 4);
    manager.closeFile(binary);
    EXPECT_EQ(manager.openTextFile(name.c_str(), IFile::READ), nullptr);
}

TEST_F(FileManager, RootedNameOpensAsItIsForBinary)
{
    // What this system's file dialog answers: the Linux form of an absolute name.
    tmp.write("Abs/File.bin", "data");
    // Again the root is a sibling folder: joining it to the name would miss the file.
    manager.setRootDirectory((tmp / "Root").c_str());
    cBinaryFile* binary = manager.openBinaryFile((tmp / "abs/file.bin").c_str(), IFile::READ);
    ASSERT_NE(binary, nullptr);
    manager.closeFile(binary);
}

TEST_F(FileManager, NamesAreJoinedToTheRootAndMapped)
{
    tmp.write("Ini/Options.ini", "x");
    cWin32TextFile* file = manager.openTextFile("ini\\OPTIONS.INI", IFile::READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->classId, ClassID::TEXT_FILE);
    manager.closeFile(file);

    // With an empty root a full name is used as it stands, yet its case is still mapped:
    // "ini/options.ini" finds "Ini/Options.ini".
    manager.setRootDirectory("");
    EXPECT_STREQ(manager.getRootDirectory(), "");
    const std::string full = tmp / "ini/options.ini";
    cBinaryFile* binary = manager.openBinaryFile(full.c_str(), IFile::READ);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->classId, ClassID::BINARY_FILE);
    manager.closeFile(binary);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileManager, ReadLineKeepsTheLineEnd)
{
    tmp.write("lines.txt", "one\r\ntwo\r\nlast");
    cWin32TextFile* file = manager.openTextFile("lines.txt", IFile::READ);
    ASSERT_NE(file, nullptr);
    char line[64];
    ASSERT_NE(file->readLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "one\r\n");
    ASSERT_NE(file->readLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "two\r\n");
    // A length of 3 leaves room for two characters and the null, so "last" arrives in two pieces,
    // "la" and then "st". The rest of a cut line is kept for the next call, not skipped.
    ASSERT_NE(file->readLine(line, 3), nullptr);
    EXPECT_STREQ(line, "la") << "at most length - 1 characters";
    ASSERT_NE(file->readLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "st");
    // "st" ended without a line end and was still a good answer; only the call that finds no
    // characters at all returns null.
    EXPECT_EQ(file->readLine(line, sizeof(line)), nullptr);
    EXPECT_TRUE(file->isEof());
    manager.closeFile(file);
}

TEST_F(FileManager, WriteLineEndsTheTextWithCrLf)
{
    cWin32TextFile* file = manager.openTextFile("out.txt", IFile::WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 0);
    file->writeLine("abc");
    // Closed before the bytes are compared, since written text may sit in a buffer until then.
    manager.closeFile(file);
    EXPECT_EQ(tmp.read("out.txt"), "abc\r\n");
}

TEST_F(FileManager, MissingFilesAnswerNullAndMinusOne)
{
    EXPECT_EQ(manager.getFileTime("missing.ini"), -1);
    EXPECT_EQ(manager.openTextFile("missing.ini", IFile::READ), nullptr);
    EXPECT_EQ(manager.openBinaryFile("missing.bin", IFile::READ), nullptr);
    EXPECT_TRUE(log.lines.empty()) << "a missing file is not an error: " << log.all();
}

TEST_F(FileManager, FileTimeIsTakenRelativeToTheRoot)
{
    tmp.write("Ini/Race.dat", "x");
    // Access and modification time are set alike, 250 ns past a whole second. The seconds form
    // drops the fraction; the nanosecond form gives 1300000000 * 1000000000 + 250.
    const timespec times[2] = {{1300000000, 250}, {1300000000, 250}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "Ini/Race.dat").c_str(), times, 0), 0);
    EXPECT_EQ(manager.getFileTime("ini\\race.dat"), 1300000000);
    EXPECT_EQ(manager.getFileTimeNanoseconds("ini\\race.dat"), 1300000000000000250);
    EXPECT_EQ(manager.getFileTime(nullptr), -1);
    EXPECT_EQ(manager.getFileTimeNanoseconds(nullptr), -1);
}

TEST_F(FileManager, SeekFromTheEndThenTellGivesTheSize)
{
    tmp.write("ten.bin", "0123456789");
    cBinaryFile* file = manager.openBinaryFile("ten.bin", IFile::READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 10);
    // The origin comes first, the offset second. In a file of 10 bytes, end - 3 is 7, and 2 back
    // from there is 5.
    file->seek(IFile::SEEK_FROM_END, 0);
    EXPECT_EQ(file->tell(), file->getSize());
    file->seek(IFile::SEEK_FROM_END, -3);
    EXPECT_EQ(file->tell(), 7);
    file->seek(IFile::SEEK_FROM_CURRENT, -2);
    EXPECT_EQ(file->tell(), 5);
    file->seek(0, 1);
    EXPECT_EQ(file->tell(), 1);
    file->seek(99, 4);
    EXPECT_EQ(file->tell(), 4) << "any other origin seeks from the start";
    // Reading the byte at offset 4 shows that the real position agrees with what tell answers.
    char c = 0;
    EXPECT_EQ(file->read(&c, 1), 1u);
    EXPECT_EQ(c, '4');
    manager.closeFile(file);
}

TEST_F(FileManager, TypedValuesRoundTripInLittleEndianBytes)
{
    cBinaryFile* out = manager.openBinaryFile("typed.bin", IFile::WRITE);
    ASSERT_NE(out, nullptr);
    // The four bytes all differ, so a swapped order would show: 0x01020304 must be stored as 04 03
    // 02 01. The other integers are negative, have their top bit set or, like 300, need both
    // bytes, and the floats have exact binary forms, so they can be compared with equality.
    const int32_t i32 = 0x01020304;
    const uint32_t u32 = 0xA0B0C0D0u;
    const int16_t i16 = -2;
    const uint16_t u16 = 0xBEEF;
    const int8_t i8 = -5;
    const uint8_t u8 = 250;
    const float f = 1.5f;
    const int16_t i16s[3] = {1, -1, 300};
    const float fs[2] = {0.25f, -8.0f};
    // The null is written as the fourth character, which is why the text read back can be compared
    // as a string.
    const char text[4] = {'k', 'v', 'o', '\0'};
    EXPECT_EQ(out->writeInt32(&i32), 1u);
    EXPECT_EQ(out->writeUInt32(&u32), 1u);
    EXPECT_EQ(out->writeInt16(&i16), 1u);
    EXPECT_EQ(out->writeUInt16(&u16), 1u);
    EXPECT_EQ(out->writeInt8(&i8), 1u);
    EXPECT_EQ(out->writeUInt8(&u8), 1u);
    EXPECT_EQ(out->writeFloat(&f), 1u);
    EXPECT_EQ(out->writeInt16Array(i16s, 3), 3u);
    EXPECT_EQ(out->writeFloatArray(fs, 2), 2u);
    EXPECT_EQ(out->writeCharArray(text, 4), 4u);
    EXPECT_EQ(out->write("\x7f", 1), 1u);
    manager.closeFile(out);

    const std::string bytes = tmp.read("typed.bin");
    // One term for each write above, in the same order, 37 bytes in all: no padding, and no count
    // stored before an array. The reads must therefore follow the same order and sizes.
    ASSERT_EQ(bytes.size(), 4u + 4 + 2 + 2 + 1 + 1 + 4 + 6 + 8 + 4 + 1);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));

    cBinaryFile* in = manager.openBinaryFile("typed.bin", IFile::READ);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getSize(), static_cast<int64_t>(bytes.size()));
    int32_t ri32 = 0;
    uint32_t ru32 = 0;
    int16_t ri16 = 0;
    uint16_t ru16 = 0;
    int8_t ri8 = 0;
    uint8_t ru8 = 0;
    float rf = 0;
    int16_t ri16s[3] = {};
    float rfs[2] = {};
    char rtext[4] = {};
    char last = 0;
    EXPECT_EQ(in->readInt32(&ri32), 1u);
    EXPECT_EQ(in->readUInt32(&ru32), 1u);
    EXPECT_EQ(in->readInt16(&ri16), 1u);
    EXPECT_EQ(in->readUInt16(&ru16), 1u);
    EXPECT_EQ(in->readInt8(&ri8), 1u);
    EXPECT_EQ(in->readUInt8(&ru8), 1u);
    EXPECT_EQ(in->readFloat(&rf), 1u);
    EXPECT_EQ(in->readInt16Array(ri16s, 3), 3u);
    EXPECT_EQ(in->readFloatArray(rfs, 2), 2u);
    EXPECT_EQ(in->readCharArray(rtext, 4), 4u);
    EXPECT_EQ(in->read(&last, 1), 1u);
    EXPECT_EQ(ri32, i32);
    EXPECT_EQ(ru32, u32);
    EXPECT_EQ(ri16, i16);
    EXPECT_EQ(ru16, u16);
    EXPECT_EQ(ri8, i8);
    EXPECT_EQ(ru8, u8);
    EXPECT_EQ(rf, f);
    EXPECT_EQ(std::memcmp(ri16s, i16s, sizeof(i16s)), 0);
    EXPECT_EQ(std::memcmp(rfs, fs, sizeof(fs)), 0);
    EXPECT_STREQ(rtext, "kvo");
    EXPECT_EQ(last, '\x7f');
    // The reads above used up all 37 bytes, so nothing is left for even one value.
    uint32_t beyond[2] = {};
    EXPECT_EQ(in->readUInt32Array(beyond, 2), 0u) << "the answer counts what was transferred";
    EXPECT_TRUE(in->isEof());
    manager.closeFile(in);
}

TEST_F(FileManager, EveryFlagSetOpensSafely)
{
    // What each flag set does to an existing file holding "hello", after writing "XY" where the
    // mode allows it. Read with write keeps the file and updates it in place; no flag at all
    // opens nothing.
    const struct { int flags; bool opens; const char* content; } cases[] = {
        {IFile::READ, true, "hello"},
        {IFile::WRITE, true, "XY"},
        {IFile::WRITE | IFile::APPEND, true, "XY"},
        {IFile::APPEND, true, "helloXY"},
        {IFile::READ | IFile::APPEND, true, "hello"},
        {IFile::READ | IFile::WRITE, true, "XYllo"},
        {IFile::READ | IFile::WRITE | IFile::APPEND, true, "XYllo"},
        {0, false, "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Rewritten for each case, because the case before may have changed or emptied it.
        tmp.write("flags.bin", "hello");
        cBinaryFile* file = manager.openBinaryFile("flags.bin", c.flags);
        ASSERT_EQ(file != nullptr, c.opens);
        if (file) {
            // Called on the read-only files as well: there the write must leave "hello" untouched.
            // With read and write together, writing starts at offset 0 and replaces two bytes,
            // hence "XYllo"; with append alone the two bytes go after the old five.
            file->write("XY", 2);
            manager.closeFile(file);
        }
        EXPECT_EQ(tmp.read("flags.bin"), c.content);
    }
    // One warning for the whole table, so the two read-only cases cannot each have logged one for
    // their refused write.
    EXPECT_EQ(log.count("WRN"), 1) << log.all();
}

TEST_F(FileManager, ReadWithWriteMakesAMissingFileAndReadsBackWhatItWrote)
{
    // Opening for writing creates a file but not the folders leading to it.
    cBinaryFile* file = manager.openBinaryFile("Saves\\new.bin", IFile::READ | IFile::WRITE);
    EXPECT_EQ(file, nullptr) << "the folder does not exist";
    // Made in lower case while the name asks for "Saves": the folder part is matched without
    // regard to case as well.
    std::filesystem::create_directories(tmp / "saves");
    file = manager.openBinaryFile("Saves\\new.bin", IFile::READ | IFile::WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getSize(), 0);
    const int32_t value = 77;
    EXPECT_EQ(file->writeInt32(&value), 1u);
    // The write left the position at 4, the end of the file; without going back to the start the
    // read would find nothing.
    file->seek(0, 0);
    int32_t back = 0;
    EXPECT_EQ(file->readInt32(&back), 1u);
    EXPECT_EQ(back, 77);
    manager.closeFile(file);
    EXPECT_TRUE(tmp.exists("saves/new.bin"));
}

TEST_F(FileManager, PathsLongerThan255CharactersAreRefused)
{
    // The root, "/" and the name make exactly 255 characters; one more is refused.
    const std::string name(255 - tmp.path.size() - 1, 'n');
    // For a root of 20 characters the name gets 255 - 20 - 1 = 234, and 20 + 1 + 234 is 255 again.
    // The length that counts is that of the joined path, so a longer root leaves less room for
    // names.
    cBinaryFile* file = manager.openBinaryFile(name.c_str(), IFile::WRITE);
    ASSERT_NE(file, nullptr);
    manager.closeFile(file);
    EXPECT_TRUE(log.lines.empty()) << log.all();

    const std::string longer = name + "x";
    EXPECT_EQ(manager.openBinaryFile(longer.c_str(), IFile::WRITE), nullptr);
    EXPECT_EQ(manager.openTextFile(longer.c_str(), IFile::WRITE), nullptr);
    EXPECT_FALSE(tmp.exists(longer));
    // One warning from each open, binary and text; neither may create the file.
    EXPECT_EQ(log.count("WRN"), 2) << log.all();
    // Far beyond the limit, to show that the length is checked however long the name is; the time
    // query answers -1 as it does for a missing file.
    const std::string huge(5000, 'h');
    EXPECT_EQ(manager.openBinaryFile(huge.c_str(), IFile::READ), nullptr);
    EXPECT_EQ(manager.getFileTime(huge.c_str()), -1);
}

TEST_F(FileManager, FileDeletedWithoutClosingIsReportedAndStillWritten)
{
    cWin32TextFile* text = manager.openTextFile("text.txt", IFile::WRITE);
    cBinaryFile* binary = manager.openBinaryFile("binary.bin", IFile::WRITE);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    text->writeLine("kept");
    binary->write("kept", 4);
    // Deleted while still open: each destructor reports the forgotten close, then still gets the
    // pending data to disk, as the contents read below show.
    delete text;
    delete binary;
    EXPECT_TRUE(log.contains("cWin32TextFile::~cWin32TextFile ASSERT ASSERT f == NULL")) << log.all();
    EXPECT_TRUE(log.contains("cBinaryFile::~cBinaryFile ASSERT ASSERT f == NULL")) << log.all();
    EXPECT_EQ(tmp.read("text.txt"), "kept\r\n");
    EXPECT_EQ(tmp.read("binary.bin"), "kept");

    // Drops the two reports above, so that the empty log at the end speaks only for the file
    // closed properly.
    log.lines.clear();
    cBinaryFile* closed = manager.openBinaryFile("binary.bin", IFile::READ);
    ASSERT_NE(closed, nullptr);
    // close sets f to null and leaves the object alive. The destructor therefore has nothing to
    // report, a read in between answers 0, and the object still has to be deleted.
    closed->close();
    EXPECT_EQ(closed->f, nullptr);
    EXPECT_EQ(closed->read(nullptr, 0), 0u);
    delete closed;
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileManager, NullNamesAreReported)
{
    // A null root is reported and leaves an empty string behind, so getRootDirectory can still be
    // used as a string afterwards.
    manager.setRootDirectory(nullptr);
    EXPECT_TRUE(log.contains("ASSERT i_rootDir != NULL")) << log.all();
    ASSERT_NE(manager.getRootDirectory(), nullptr);
    EXPECT_STREQ(manager.getRootDirectory(), "");
    EXPECT_EQ(manager.openBinaryFile(nullptr, IFile::READ), nullptr);
    EXPECT_EQ(manager.openTextFile(nullptr, IFile::READ), nullptr);
    // One report from each kind of open.
    EXPECT_EQ(log.count("ASSERT filename != NULL"), 2) << log.all();
}

TEST_F(FileManager, RootCanBeSetFromItself)
{
    // The argument may point into the manager's own storage, so the setter must not clear the old
    // root before it has taken the new one.
    manager.setRootDirectory(manager.getRootDirectory());
    EXPECT_EQ(manager.getRootDirectory(), tmp.path);
}

TEST(FileManagerSingleton, ComesFromTheClassRegistry)
{
    // gKernel is shared by the whole test program: it is saved here and put back at the end,
    // before the local kernel is destroyed.
    cKernel* saved = gKernel;
    gKernel = nullptr;
    EXPECT_EQ(getFileManager(), nullptr);
    cKernel kernel;
    gKernel = &kernel;
    // A kernel alone is not enough: until the class is installed the lookup still answers null,
    // the same as without a kernel.
    EXPECT_EQ(getFileManager(), nullptr);
    kernel.install(ClassID::FILE_MANAGER, kernelFactory<cWin32FileManager>, true);
    IFileManager* manager = getFileManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->classId, ClassID::FILE_MANAGER);
    // A manager made by the registry starts with an empty root, not a null one.
    EXPECT_STREQ(manager->getRootDirectory(), "");
    kernel.uninstall(ClassID::FILE_MANAGER);
    gKernel = saved;
}
