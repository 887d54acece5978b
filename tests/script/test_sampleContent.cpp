// The minimal game's and the menu demo's content under data/ is what tools/sample-content.py
// writes: run into a fresh folder (with the font generator) it writes those files again byte for
// byte, so a file edited by hand, or a generator changed without running it, shows here.

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string readWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleContent, TheGeneratorWritesTheRepositorysContentAgainByteForByte)
{
    const char* sourceDir = std::getenv("KV_SOURCE_DIR");
    const char* binaryDir = std::getenv("KV_BINARY_DIR");
    ASSERT_NE(sourceDir, nullptr) << "KV_SOURCE_DIR";
    ASSERT_NE(binaryDir, nullptr) << "KV_BINARY_DIR";
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0 ||
        !fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "no python3 or no free font";
    const fs::path source = sourceDir;

    cTempFolder out;
    const std::string command = "python3 '" + (source / "tools" / "sample-content.py").string() + "' --out '" +
                                out.path + "' '" + binaryDir + "/kovrane-fontgen' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(out.path))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), out.path).string());
    // What the two games read, the font among it.
    for (const char* needed : {"init", "textures/box.tga", "ini/material/box.ini", "shaders/box.shader",
                               "ini/environment/environment_01_thinlayer.ini", "ini/options.ini", "menus/demo/menu.xml",
                               "menus/demo/main.xml", "menus/demo/options.xml", "levels/menudemo.kvl",
                               "objects/menudemo/button.kvo", "objects/menudemo/backdrop.kvo",
                               "ini/material/menu_button.ini", "ini/material/menu_backdrop.ini", "shaders/menu.shader",
                               "languages/english.txt", "fonts/dejavusans.xml", "textures/font_dejavusans.tga",
                               "objects/fonts/dejavusans/c065.kvo"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed << " not written";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path kept = source / "data" / name;
        ASSERT_TRUE(fs::exists(kept)) << "written but not in data/";
        EXPECT_TRUE(readWholeFile(out / name) == readWholeFile(kept)) << "differs from " << kept;
    }
}

} // namespace
