// The font generator turns a free font into a font the engine loads: the font XML, one object
// per character and the glyph texture.

#include "script/menuTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace menutest;

constexpr char FREE_FONT[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The generator's exit code for the arguments, its output kept in `output`.
int runGenerator(const std::string& arguments, std::string& output)
{
    const std::string command = std::string(std::getenv("KV_BINARY_DIR")) + "/kovrane-fontgen " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    output.clear();
    while (fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FontGenerator : public MenuTest {
protected:
    FontGenerator() { loadsMenu = false; }
    void SetUp() override
    {
        if (!std::getenv("KV_BINARY_DIR") || !std::filesystem::exists(FREE_FONT))
            GTEST_SKIP() << "no generator or no free font";
        MenuTest::SetUp();
    }
};

TEST_F(FontGenerator, ItsFontLoadsWithOneEmToAUnit)
{
    std::string output;
    ASSERT_EQ(runGenerator(std::string(FREE_FONT) + " 32 Hi " + folder.path + " gen", output), 0) << output;
    EXPECT_TRUE(folder.exists("objects/fonts/gen/c072.kvo"));
    EXPECT_TRUE(folder.exists("ini/material/font_gen.ini"));
    EXPECT_TRUE(folder.exists("shaders/font.shader"));
    // A run-length 32-bit TGA, 512 wide.
    const std::string tga = folder.read("textures/font_gen.tga");
    ASSERT_GT(tga.size(), 18u);
    EXPECT_EQ(tga[2], 10);
    EXPECT_EQ(uint8_t(tga[12]) | uint8_t(tga[13]) << 8, 512);
    EXPECT_EQ(tga[16], 32);

    fonts->loadFont("gen");
    ASSERT_EQ(fonts->getNumFonts(), 2u);
    const cFontManager::tCharacter* h = fonts->getFontCharacter(1, 'H');
    const cFontManager::tCharacter* i = fonts->getFontCharacter(1, 'i');
    ASSERT_NE(h, nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_NE(h->templateId, cFontManager::NO_TEMPLATE);
    // One em is one unit: H is wider than i, both as high as the font's line.
    EXPECT_GT(h->sizeX, i->sizeX);
    EXPECT_GT(i->sizeX, 0.1f);
    EXPECT_EQ(h->sizeY, i->sizeY);
    EXPECT_GT(h->sizeY, 1.0f);
    EXPECT_LT(h->sizeY, 1.5f);
    EXPECT_FALSE(log.contains("WRN")) << log.all();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(FontGenerator, RefusesBadArgumentsAndUnreadableFonts)
{
    std::string output;
    EXPECT_EQ(runGenerator("", output), 2);
    EXPECT_NE(output.find("usage: kovrane-fontgen"), std::string::npos) << output;
    EXPECT_EQ(runGenerator(std::string(FREE_FONT) + " 1 ascii " + folder.path + " gen", output), 2);
    EXPECT_EQ(runGenerator(std::string(FREE_FONT) + " 32 ascii " + folder.path + " a/b", output), 2);
    folder.write("not-a-font.ttf", "hello");
    EXPECT_EQ(runGenerator(folder / "not-a-font.ttf" + " 32 ascii " + folder.path + " gen", output), 1);
    EXPECT_NE(output.find("cannot read the font"), std::string::npos) << output;
    EXPECT_FALSE(folder.exists("fonts/gen.xml"));
}

} // namespace
