#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Reads one ini file of key-value text and answers typed look-ups with the caller's defaults.
// There are no sections and no lines: a key is found at its first occurrence anywhere in the
// comment-free text, also inside another key or a value, and must be followed by "="; its value
// runs to the next blank. Content relies on these quirks, so they stay.
//
// Beside every plain "x.ini" that it reads whole the reader keeps a scrambled twin "x.dat"
// ("KVR_INI" and the text XORed with a 15-byte key). The twin is read only where the plain file
// is missing: beside it, whatever the times say, the plain file is the configuration.
//
// Single use: one load per reader. A reader whose load failed answers every default.
class cConfigReader : public IBase {
public:
    static constexpr char SCRAMBLED_HEADER[] = "KVR_INI";
    static constexpr size_t SCRAMBLED_HEADER_LENGTH = sizeof(SCRAMBLED_HEADER) - 1;
    // Fourteen letters and the terminating zero: every fifteenth body byte is stored as it is.
    static constexpr char SCRAMBLE_KEY[] = "TORMALE_PRESET";
    static constexpr size_t SCRAMBLE_KEY_LENGTH = sizeof(SCRAMBLE_KEY);
    // Longest value or block operand kept, in characters.
    static constexpr size_t MAX_VALUE_LENGTH = 255;

    cConfigReader();
    ~cConfigReader() override;

    // With directFile the path is read as given; otherwise the path names the ".ini" file, which
    // is read, or its ".dat" twin when the ".ini" file is missing. Either way a plain text that
    // is whole (no damage, read to its end) gets its twin written.
    virtual void load(const char* path, bool directFile);
    // The leading numeric part of the value (0 when there is none), else the default; also the
    // default, with a warning, for a value that is no finite float ("nan", "inf", 1e99).
    virtual float getFloat(const char* key, float defaultValue);
    // A heap copy of the value, else of the default (NULL for NULL). Free it with std::free.
    virtual char* getString(const char* key, const char* defaultValue);
    // getString as a string ("" for NULL), its heap copy freed.
    std::string getText(const char* key, const char* defaultValue)
    {
        char* value = getString(key, defaultValue);
        std::string text = value ? value : "";
        std::free(value);
        return text;
    }
    // The leading decimal part of the value (0 when there is none), else the default.
    virtual int getInt(const char* key, int defaultValue);
    // Number of "left = right" lines in the named "{ ... }" block; 0 when missing or malformed.
    // The block is parsed on the first call and kept.
    virtual uint32_t getNumStringOpernadPair(const char* stringAssignmentName);
    // Copies the index-th pair of a block read before into the caller's buffers.
    virtual void getStringOpernadPair(const char* stringAssignmentName, uint32_t index, char* left, size_t leftSize,
                                      char* right, size_t rightSize);

    // The file the load read (the path, or its ".dat" twin); NULL when none could be read.
    const char* getReadFileName() const { return content ? filename : nullptr; }

    // Leaves the key's value in keyData; false when it is missing or malformed.
    bool findDataForKey(const char* key);
    // Why the last load wrote no twin ("<ini/x.dat.writing> cannot be made (Permission
    // denied)"); empty when it wrote one or had none to write.
    const std::string& getTwinFault() const { return twinFault; }

    // XORs the bytes with the key, from key position 0: the same call scrambles and descrambles.
    static void scramble(char* bytes, size_t count);
    // Removes "/*" to "*/", then "//" to the line feed, then "#" to the line feed, each through
    // its closing marker (so the next line joins this one), or to the end when it has none.
    static void removeComments(std::string& text);
    // The path up to its first ".ini" followed by ".dat"; false when there is no ".ini".
    static bool makeTwinPath(const char* path, std::string& twin);
    // What keeps the bytes from being a configuration (a byte that is no text, a line that is no
    // key with a value, a block not closed, no key at all; in a plain file also a zero byte with
    // text after it, or a last line without its line end), as the reader reports it; empty when
    // they are one. A scrambled body is given descrambled (plain false).
    static std::string damageOfText(std::string bytes, bool plain);

private:
    struct tOperandPair {
        std::string left;
        std::string right;
    };
    struct tStringAssignment {
        std::string name;
        std::vector<tOperandPair> pairs;
    };

    // Reads the chosen file into content, naming its damage; false when it cannot be opened.
    // whole: no damage was found and every byte was read.
    bool readFile(bool& scrambled, bool& whole, size_t& sourceLength);
    void writeTwin(const char* path, size_t sourceLength);
    // One block line scanned as "%s = %s"; false when it does not scan.
    bool scanOperandPair(const char* line, size_t length, const char* blockName, tOperandPair& pair);

    // The comment-free text, NULL until a load succeeds.
    char* content = nullptr;
    // The path actually opened, for messages.
    char* filename = nullptr;
    char keyData[MAX_VALUE_LENGTH + 1];
    std::vector<tStringAssignment> assignmentArrays;
    std::string twinFault;
};
