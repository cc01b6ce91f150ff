/*
 * Checks which font file the finder picks from the installed fonts, and what it reports when none
 * is usable. One test asks the real system; the others call use() first, which builds a temporary
 * folder of fonts and points fontconfig at it through FONTCONFIG_FILE, so the outcome depends on
 * the listed files alone. TearDown then undoes both.
 */
#include "engine/platform/font_finder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::gfx::findFont;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// A fontconfig of its own for the test: only the fonts in `files` (copied from
// the system's DejaVu folder, or written as given when not found there).
class OwnFonts : public ::testing::Test {
  protected:
    void use(const std::vector<std::string>& files) {
        root = fs::temp_directory_path() /
               ("scooter_font_test_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since an extra font there could change the
        // match.
        fs::remove_all(root);
        fs::create_directories(root / "fonts");
        for (const std::string& f : files) {
            if (fs::exists(kDejaVu / f))
                fs::copy_file(kDejaVu / f, root / "fonts" / f);
            else
                std::ofstream(root / "fonts" / f) << "not a font";
        }
        // The cache lives under the same root, so it stays apart from the user's and is deleted
        // with it.
        std::ofstream(root / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            << "  <dir>" << (root / "fonts").string() << "</dir>\n"
            << "  <cachedir>" << (root / "cache").string() << "</cachedir>\n</fontconfig>\n";
        setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("FONTCONFIG_FILE");
        // root is empty if the test never called use(), and then there is nothing to delete.
        if (!root.empty()) fs::remove_all(root);
    }
    fs::path root;
};

// Needs DejaVu Sans Bold installed on the machine itself.
TEST(FontFinder, TheSystemsDejaVuSansBold) {
    EXPECT_EQ(fs::path(findFont(engine::gfx::kUiFontPattern)).filename(), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(fs::path(engine::gfx::uiFont()).filename(), "DejaVuSans-Bold.ttf");
}

TEST_F(OwnFonts, PrefersTheUiFamilyOverOthersInstalled) {
    use({"DejaVuSerif-Bold.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"});
    EXPECT_EQ(fs::path(findFont(engine::gfx::kUiFontPattern)).filename(), "DejaVuSans-Bold.ttf");
}

TEST_F(OwnFonts, FallsBackToAnotherFamilyWhenItIsMissing) {
    // The only font offered is of another family, so any match at all must be a fallback.
    use({"DejaVuSerif-Bold.ttf"});
    EXPECT_EQ(fs::path(findFont(engine::gfx::kUiFontPattern)).filename(), "DejaVuSerif-Bold.ttf");
}

TEST_F(OwnFonts, NoUsableFontSaysWhatToInstall) {
    use({"broken.ttf"});  // a file named like a font that fontconfig cannot read
    try {
        findFont(engine::gfx::kUiFontPattern);
        // Reached only if findFont returns; the message checks below need the exception.
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no font found"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fonts-dejavu-core"), std::string::npos) << e.what();
    }
}

}  // namespace
