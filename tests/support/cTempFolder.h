#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends. Tests run in parallel, so each gets its own.
class cTempFolder {
public:
    cTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovrane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~cTempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the folder a second time.
    cTempFolder(const cTempFolder&) = delete;
    cTempFolder& operator=(const cTempFolder&) = delete;

    // The folder joined with a relative name ("a/b.txt").
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // Writes the bytes to the relative name, making the folders above it; answers the file's path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

    std::string path;
};
