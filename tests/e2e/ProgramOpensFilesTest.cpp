// The real program started with files, as the desktop starts it for files the user opens with it:
// the app that opens them comes up, and its page finds them waiting and fetches them whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "KvRecords.h"
#include "ProgramSandbox.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/PrivateTempDir.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kPageTimeoutSeconds = 60;
constexpr const char* kDocxType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// Every byte value, over several of the scheme's 8 KiB reads and a short last one.
std::string documentBytes() {
    std::string bytes = "PK\x03\x04";
    for (int i = 0; bytes.size() < 3 * 8192 + 123; ++i) {
        bytes.push_back(static_cast<char>((i * 131 + i / 256) & 0xff));
    }
    return bytes;
}

class ProgramOpensFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        // The document app's start page is the test's own.
        fs::copy_file(sandbox.www() / "desktop" / "opened-files.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
        folder = makePrivateTempDir("vx-e2e-opened-");
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox.output();
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    fs::path makeFile(const std::string& name, const std::string& bytes) {
        auto file = folder / name;
        EXPECT_TRUE(writeFileAtomically(file, bytes).ok());
        return file;
    }

    // What the page saw, once it has reported.
    std::optional<Json> openedFiles() const {
        return records.waitFor("openedFiles", kPageTimeoutSeconds);
    }
    std::string pageError() const {
        return "the document page never reported; its error: " +
               records.get("openedFilesError").value_or(Json()).dump();
    }

    ProgramSandbox sandbox;
    KvRecords records{sandbox.storeRoot()};
    fs::path folder;
};

TEST_F(ProgramOpensFilesTest, ADocumentGivenAtStartReachesTheDocumentPageWhole) {
    const std::string bytes = documentBytes();
    const auto document = makeFile("Café plan #1.docx", bytes);
    ASSERT_TRUE(sandbox.start({document.string()}));

    auto seen = openedFiles();
    ASSERT_TRUE(seen) << pageError();
    EXPECT_EQ((*seen)["href"], "vxoffice://app/doc/index.html");
    // The record as the page gets it: the bridge answers with JSON text.
    auto pending = parseJson(seen->value("pending", ""));
    ASSERT_TRUE(pending);
    const std::string url = "/incoming/1_Caf%C3%A9%20plan%20%231.docx";
    EXPECT_EQ(*pending, Json::array({Json{{"name", "Café plan #1.docx"},
                                          {"url", url},
                                          {"size", bytes.size()},
                                          {"mime", kDocxType}}}));

    ASSERT_EQ((*seen)["fetched"].size(), 1u) << seen->dump();
    const Json& fetched = (*seen)["fetched"][0];
    EXPECT_EQ(fetched["status"], 200);
    EXPECT_EQ(fetched["type"], kDocxType);
    EXPECT_EQ(base64::decodeStrict(fetched.value("b64", "")), bytes) << "not byte for byte";
    // The user's own file is left where it was, as it was.
    EXPECT_EQ(readWholeFile(document), bytes);
}

TEST_F(ProgramOpensFilesTest, AFileNoAppOpensIsSkippedButKeepsItsPlace) {
    const auto skipped = makeFile("Minutes 2019.doc", "an older word-processor file");
    const auto document = makeFile("notes.docx", documentBytes());
    ASSERT_TRUE(records.put("probeUrls", Json::array({"/incoming/1_Minutes%202019.doc"})));
    ASSERT_TRUE(sandbox.start({skipped.string(), document.string()}));

    auto seen = openedFiles();
    ASSERT_TRUE(seen) << pageError();
    EXPECT_EQ((*seen)["href"], "vxoffice://app/doc/index.html");
    auto pending = parseJson(seen->value("pending", ""));
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1u) << pending->dump();
    EXPECT_EQ((*pending)[0]["name"], "notes.docx");
    EXPECT_EQ((*pending)[0]["url"], "/incoming/2_notes.docx");
    ASSERT_EQ((*seen)["fetched"].size(), 1u) << seen->dump();
    EXPECT_EQ((*seen)["fetched"][0]["status"], 200);
    EXPECT_EQ(base64::decodeStrict((*seen)["fetched"][0].value("b64", "")), documentBytes());
    // The skipped file was never copied, and is not touched where it lies.
    ASSERT_EQ((*seen)["probes"].size(), 1u) << seen->dump();
    EXPECT_EQ((*seen)["probes"][0]["status"], 404) << (*seen)["probes"][0].dump();
    EXPECT_TRUE(fs::exists(skipped));
}

}  // namespace
}  // namespace vx::e2e
