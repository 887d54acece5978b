/*
 * Feeds files with intact, absent and broken trailers to readStartupTrailerFile and checks the
 * status, command and directory it returns. Byte strings come from buildTrailerFile, whose
 * recorded header positions let a case overwrite a chosen word before the file goes to a temporary
 * folder. Each header holds a data offset counted from the file's start, a size and a
 * NUL-terminated name; after the data come the total length and the magic. The first entry's data
 * offset doubles as the directory's end, so several cases damage the directory through headers[0].
 */
#include "engine/kernel/startupTrailer.h"

#include "startupFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace startupFixtures;

namespace {

const std::string IMAGE(100, 'x');

// "readme", "init", "notes", "init": the second "init" is the one that counts.
tTrailerFile severalEntries()
{
    // With 100 image bytes the headers start at 100, 115, 128 and 142, the data at 155, the length
    // word at 183, and the file has 191 bytes.
    return buildTrailerFile(IMAGE, {{"readme", "hello"}, {"init", "initVosk"}, {"notes", ""}, {"init", "initBrastel2();"}});
}

struct tTrailerCase {
    const char* what;
    // Called inside the test loop, so the bytes are built anew for the case being run.
    std::function<std::string()> bytes;
    tStartupTrailerStatus status;
    const char* command;   // NULL: no "init" entry taken
};

const tTrailerCase trailerCases[] = {
    {"several entries, the last init wins", [] { return severalEntries().bytes; }, STARTUP_TRAILER_READ, "initBrastel2();"},
    {"no init entry", [] { return buildTrailerFile(IMAGE, {{"readme", "hello"}}).bytes; }, STARTUP_TRAILER_READ, nullptr},
    {"empty init command", [] { return buildTrailerFile(IMAGE, {{"init", ""}}).bytes; }, STARTUP_TRAILER_READ, ""},
    {"name of 63 characters", [] { return buildTrailerFile(IMAGE, {{std::string(63, 'n'), "a"}, {"init", "editor"}}).bytes; },
     STARTUP_TRAILER_READ, "editor"},
    {"no magic", [] { return IMAGE; }, STARTUP_TRAILER_NONE, nullptr},
    {"magic in another case", [] { std::string b = buildTrailerFile(IMAGE, {{"init", "editor"}}).bytes; b.back() = 'a'; return b; },
     STARTUP_TRAILER_NONE, nullptr},
    {"file shorter than the magic", [] { return std::string("KVR"); }, STARTUP_TRAILER_NONE, nullptr},
    {"empty file", [] { return std::string(); }, STARTUP_TRAILER_NONE, nullptr},
    {"only the magic", [] { return std::string("KVRA"); }, STARTUP_TRAILER_DAMAGED, nullptr},
    // A trailer that starts at the file's first byte has an empty directory.
    {"total length equals the file size", [] {
         tTrailerFile f = buildTrailerFile("", {{"init", "editor"}});
         return f.bytes;
     }, STARTUP_TRAILER_READ, nullptr},
    {"total length past the file's start", [] {
         std::string b = severalEntries().bytes;
         // The length word sits 8 bytes before the end, ahead of the magic. 192 in a 191-byte file
         // would put the trailer's start at -1.
         setWord(b, b.size() - 8, static_cast<uint32_t>(b.size() + 1));
         return b;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"total length huge", [] {
         std::string b = severalEntries().bytes;
         setWord(b, b.size() - 8, 0xFFFFFFFFu);
         return b;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"total length smaller than length and magic", [] {
         std::string b = severalEntries().bytes;
         // Length word and magic alone take 8 bytes.
         setWord(b, b.size() - 8, 7);
         return b;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"header past the trailer's end", [] {
         std::string b = severalEntries().bytes;
         // 12 leaves 4 bytes ahead of the length word, too few for a header's two words.
         setWord(b, b.size() - 8, 12);
         return b;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"directory end past the trailer", [] {
         tTrailerFile f = severalEntries();
         setWord(f.bytes, f.headers[0], static_cast<uint32_t>(f.bytes.size() - 4));
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"directory end before the first name", [] {
         tTrailerFile f = severalEntries();
         // 108 is where the first name begins, so the directory would end before it.
         setWord(f.bytes, f.headers[0], static_cast<uint32_t>(f.trailerStart + 8));
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"name without its NUL inside the directory", [] {
         tTrailerFile f = buildTrailerFile(IMAGE, {{"init", "editor"}});
         f.bytes[f.headers[0] + 8 + 4] = 'z';   // the NUL becomes a letter; data follows directly
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"walk passes the directory's end inside a name", [] {
         tTrailerFile f = severalEntries();
         // The second name starts at 123, so an end of 125 cuts "init" after two letters.
         setWord(f.bytes, f.headers[0], static_cast<uint32_t>(f.headers[1] + 10));
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"walk passes the directory's end inside a header", [] {
         tTrailerFile f = severalEntries();
         setWord(f.bytes, f.headers[0], static_cast<uint32_t>(f.headers[1] + 3));
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"data past the file's end", [] {
         tTrailerFile f = severalEntries();
         // The last data starts at 168, and 168 + 1000 lies far past byte 191.
         setWord(f.bytes, f.headers[3] + 4, 1000);
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"data offset that wraps around", [] {
         tTrailerFile f = severalEntries();
         // In 32 bits 0xFFFFFFF0 + 0x20 gives 0x10, which would look like an end inside the file.
         // The second header is used because changing the first offset would also move the
         // directory's end.
         setWord(f.bytes, f.headers[1], 0xFFFFFFF0u);
         setWord(f.bytes, f.headers[1] + 4, 0x20);
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"data past the end of an entry that is not init", [] {
         tTrailerFile f = severalEntries();
         setWord(f.bytes, f.headers[0] + 4, 0x7FFFFFFF);
         return f.bytes;
     }, STARTUP_TRAILER_DAMAGED, nullptr},
    {"name of 64 characters", [] { return buildTrailerFile(IMAGE, {{std::string(64, 'n'), "a"}, {"init", "editor"}}).bytes; },
     STARTUP_TRAILER_BAD_NAME, nullptr},
};

} // namespace

TEST(StartupTrailer, CasesOfIntactAndDamagedTrailers)
{
    cTempFolder folder;
    for (const tTrailerCase& c : trailerCases) {
        SCOPED_TRACE(c.what);
        const tStartupTrailer trailer = readStartupTrailerFile(folder.write("program", c.bytes()).c_str());
        EXPECT_EQ(trailer.status, c.status) << trailer.damage;
        // hasCommand keeps an empty "init" entry, a command of "", apart from no entry at all.
        EXPECT_EQ(trailer.hasCommand, c.command != nullptr);
        if (c.command) {
            EXPECT_EQ(trailer.command, c.command);
        }
        if (c.status == STARTUP_TRAILER_DAMAGED) {
            EXPECT_STRNE(trailer.damage, "");
            EXPECT_TRUE(trailer.entries.empty()) << "nothing of a damaged trailer is used";
        }
    }
}

TEST(StartupTrailer, DirectoryListsEveryEntryWithItsDataPlace)
{
    cTempFolder folder;
    const tTrailerFile file = severalEntries();
    const tStartupTrailer trailer = readStartupTrailerFile(folder.write("program", file.bytes).c_str());
    // Stops here on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(trailer.entries.size(), 4u);
    const char* names[] = {"readme", "init", "notes", "init"};
    const uint32_t sizes[] = {5, 8, 0, 15};
    // 142 + 8 + 5 = 155; the expected offsets are then 155, 160, 168 and 168, as the empty "notes"
    // takes no room.
    uint32_t offset = static_cast<uint32_t>(file.headers[3] + 8 + 5);   // the data follows the last name
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(trailer.entries[i].name, names[i]);
        EXPECT_EQ(trailer.entries[i].size, sizes[i]);
        EXPECT_EQ(trailer.entries[i].dataOffset, offset);
        offset += sizes[i];
    }
}

TEST(StartupTrailer, MissingFileHasNoTrailer)
{
    cTempFolder folder;
    // An absent file gives the same status as one without the magic, not damage.
    EXPECT_EQ(readStartupTrailerFile((folder / "absent").c_str()).status, STARTUP_TRAILER_NONE);
}
