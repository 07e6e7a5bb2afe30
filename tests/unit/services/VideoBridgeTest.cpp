/*
 * Tests cover VideoBridge::writeImportedFiles and VideoBridge::newUuid. Import writes each base64
 * entry into a subfolder named by its position and returns only the paths it wrote, in order. It
 * skips entries it cannot decode and makes names fit to be file names. Each test gets a fresh
 * private temp folder that is removed afterwards. The UUID test checks the version-4 form and that
 * 100 calls give 100 different values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/PrivateTempDir.h"
#include "services/VideoBridge.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ImportedFiles : public ::testing::Test {
protected:
    ImportedFiles() : folder_(makePrivateTempDir("vx-imported-files-")) {}
    // The error_code form keeps cleanup from throwing in the destructor.
    ~ImportedFiles() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

// A subfolder per position lets the two "a.txt" entries sit side by side. Entry 1 is not valid
// base64, so it writes nothing, and its folder and path are left out.
TEST_F(ImportedFiles, EachEntryGetsItsOwnFolderAndBrokenOnesAreSkipped) {
    const Json files = Json::array({{{"name", "a.txt"}, {"b64", "aGVsbG8="}},
                                    {{"name", "b.txt"}, {"b64", "not base64!"}},
                                    {{"name", "a.txt"}, {"b64", "d29ybGQ="}}});
    const auto written = VideoBridge::writeImportedFiles(files, folder_);
    ASSERT_THAT(written, ::testing::ElementsAre(folder_ / "0" / "a.txt", folder_ / "2" / "a.txt"));
    EXPECT_EQ(read(written[0]), "hello");
    EXPECT_EQ(read(written[1]), "world");
    EXPECT_FALSE(fs::exists(folder_ / "1" / "b.txt"));
}

struct NameCase {
    const char* name;
    Json entry;
    std::string file;
};

class ImportedNames : public ImportedFiles, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ImportedNames, AreMadeSafe) {
    // The entry is the third, so a name that is replaced gets the number 3.
    const Json files = Json::array({{{"b64", 1}}, {{"name", "x"}}, GetParam().entry});
    const auto written = VideoBridge::writeImportedFiles(files, folder_);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], folder_ / "2" / GetParam().file);
}

// Path separators, colons and control characters become "_", and outer spaces are trimmed. A
// missing or non-text name becomes File3, and a name starting with a dot gets File3 put before it,
// so ".." stays inside its folder. An empty b64 still writes an empty file.
INSTANTIATE_TEST_SUITE_P(
    Names, ImportedNames,
    ::testing::Values(NameCase{"Plain", {{"name", "notes.md"}, {"b64", ""}}, "notes.md"},
                      NameCase{
                          "Separators", {{"name", "a/b\\c:d.mp4"}, {"b64", ""}}, "a_b_c_d.mp4"},
                      NameCase{"Missing", {{"b64", ""}}, "File3"},
                      NameCase{"NotText", {{"name", 5}, {"b64", ""}}, "File3"},
                      NameCase{"Hidden", {{"name", ".env"}, {"b64", ""}}, "File3.env"},
                      NameCase{"Parent", {{"name", ".."}, {"b64", ""}}, "File3.."},
                      NameCase{"Spaces", {{"name", "  movie.mov  "}, {"b64", ""}}, "movie.mov"},
                      NameCase{"Controls", {{"name", "a\tb\x01.mov"}, {"b64", ""}}, "a_b_.mov"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoBridgeUuid, IsAVersionFourUuidAndNew) {
    // Upper-case hex, with version digit 4 and variant digit 8, 9, A or B.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = VideoBridge::newUuid();
        EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace vx::test
