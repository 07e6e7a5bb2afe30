// The real program started with files, as the desktop starts it for files the user opens with it:
// the app that opens them comes up, and its page finds them waiting and fetches them whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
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

// The same program, with a document app page that reads what it is given as it flows, keeps the
// bridge busy all along and reports how long its longest wait for an answer was.
class ProgramStreamsOpenedFilesTest : public ProgramOpensFilesTest {
protected:
    void SetUp() override {
        ProgramOpensFilesTest::SetUp();
        if (IsSkipped()) return;
        useStreamedPage(sandbox);
    }

    static void useStreamedPage(const ProgramSandbox& program) {
        fs::copy_file(program.www() / "desktop" / "opened-files-streamed.html",
                      program.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
    }

    static std::uint32_t fnv1a(std::string_view bytes) {
        std::uint32_t sum = 0x811c9dc5;
        for (const unsigned char byte : bytes) sum = (sum ^ byte) * 0x01000193;
        return sum;
    }

    // Each call made while the file flowed was answered before it had all arrived.
    static void expectAnsweredWhileFlowing(const Json& fetched, std::uint64_t size) {
        ASSERT_FALSE(fetched["answers"].empty()) << "the file arrived in one piece";
        for (const auto& answer : fetched["answers"]) {
            EXPECT_EQ(answer["value"], fetched["answers"][0]["value"]) << answer.dump();
            EXPECT_EQ(answer["ended"], false) << answer.dump();
            EXPECT_LT(answer["receivedAtAnswer"].get<std::uint64_t>(), size) << answer.dump();
        }
    }
};

// A file far larger than the program should ever hold is copied in and served through small
// buffers off the main thread: the program's peak memory stays well below the file's size, and
// the bridge answers all the while.
TEST_F(ProgramStreamsOpenedFilesTest, ALargeFileOpensWithMemoryBoundedWhileTheBridgeAnswers) {
    constexpr std::uint64_t kSize = 256ull << 20;
    std::string bytes(kSize, '\0');
    for (std::uint64_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251));
    const auto document = makeFile("Large report.docx", bytes);
    const std::uint32_t sum = fnv1a(bytes);
    bytes = std::string();
    const Json plan = {{"expectFiles", true}};

    // What the program holds whatever the file (libraries, the engine, the page): the same run
    // with a small file.
    std::uint64_t baseline = 0;
    {
        ProgramSandbox small;
        useStreamedPage(small);
        const KvRecords smallRecords(small.storeRoot());
        ASSERT_TRUE(smallRecords.put("plan", plan));
        ASSERT_TRUE(small.start({makeFile("Small report.docx", documentBytes()).string()}));
        ASSERT_TRUE(smallRecords.waitFor("openedFiles", kPageTimeoutSeconds)) << small.output();
        baseline = small.peakResidentBytes().value_or(0);
    }

    ASSERT_TRUE(records.put("plan", plan));
    ASSERT_TRUE(sandbox.start({document.string()}));

    auto seen = records.waitFor("openedFiles", 100);
    ASSERT_TRUE(seen) << pageError();
    const auto peak = sandbox.peakResidentBytes();
    ASSERT_TRUE(peak);
    ASSERT_EQ((*seen)["fetched"].size(), 1u) << seen->dump();
    const Json& fetched = (*seen)["fetched"][0];
    std::cout << "peak resident memory " << (*peak >> 20) << " MiB, against " << (baseline >> 20)
              << " MiB with a small file; file read in " << fetched["seconds"]
              << " s; longest bridge wait " << (*seen)["longestPingMs"] << " ms over "
              << (*seen)["pings"] << " calls\n";

    EXPECT_EQ((*seen)["href"], "vxoffice://app/doc/index.html");
    EXPECT_EQ(fetched["status"], 200);
    EXPECT_EQ(fetched["type"], kDocxType);
    EXPECT_EQ(fetched["length"], std::to_string(kSize));
    EXPECT_EQ(fetched["size"], kSize);
    EXPECT_EQ(fetched["sum"], sum) << "not byte for byte";
    expectAnsweredWhileFlowing(fetched, kSize);
    EXPECT_LT(*peak, baseline + kSize / 2) << "the program held the file";
}

// A FIFO opened for a blocking read would hold the main thread, and every window's bridge, until
// some process wrote to it: the scheme answers 404 without waiting.
TEST_F(ProgramStreamsOpenedFilesTest, AFifoFetchedFromTheIncomingFolderOrWwwIsNotFound) {
    ASSERT_EQ(::mkfifo((sandbox.www() / "test" / "pipe.txt").c_str(), 0600), 0);
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html"));
    ASSERT_TRUE(sandbox.start());

    // The program's private temporary folder, once it has made it.
    fs::path temporary;
    for (int tries = 0; tries < 300 && temporary.empty(); ++tries) {
        for (const auto& entry : fs::directory_iterator(sandbox.tempRoot()))
            temporary = entry.path();
        if (temporary.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(temporary.empty()) << "the program made no temporary folder";
    const fs::path incoming = temporary / "incoming";
    fs::create_directories(incoming);
    ASSERT_EQ(::mkfifo((incoming / "pipe.txt").c_str(), 0600), 0);
    fs::create_symlink(incoming / "pipe.txt", incoming / "link.txt");
    const std::vector<std::string> urls = {"/incoming/pipe.txt", "/incoming/link.txt",
                                           "/test/pipe.txt"};
    ASSERT_TRUE(records.put("plan", Json{{"probeUrls", urls}}));

    auto seen = records.waitFor("openedFiles", kPageTimeoutSeconds);
    ASSERT_TRUE(seen) << pageError();
    ASSERT_EQ((*seen)["probes"].size(), urls.size()) << seen->dump();
    for (const auto& probe : (*seen)["probes"]) {
        EXPECT_EQ(probe["status"], 404) << probe.dump();
        EXPECT_EQ(probe["size"], 0) << probe.dump();
    }
    EXPECT_GT((*seen)["pings"].get<int>(), 0);
}

// A FIFO handed over at start is never opened for a blocking read: it counts as a failed copy and
// the document after it opens.
TEST_F(ProgramStreamsOpenedFilesTest, AFifoGivenAtStartIsAFailedCopyAndTheRestOpens) {
    const auto pipe = folder / "pipe.docx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string bytes = documentBytes();
    const auto document = makeFile("notes.docx", bytes);
    ASSERT_TRUE(records.put("plan", Json{{"expectFiles", true},
                                         {"probeUrls", Json::array({"/incoming/1_pipe.docx"})}}));
    ASSERT_TRUE(sandbox.start({pipe.string(), document.string()}));

    auto seen = records.waitFor("openedFiles", kPageTimeoutSeconds);
    ASSERT_TRUE(seen) << pageError();
    ASSERT_EQ((*seen)["records"].size(), 1u) << seen->dump();
    EXPECT_EQ((*seen)["records"][0]["url"], "/incoming/2_notes.docx");
    ASSERT_EQ((*seen)["fetched"].size(), 1u) << seen->dump();
    EXPECT_EQ((*seen)["fetched"][0]["size"], bytes.size());
    EXPECT_EQ((*seen)["fetched"][0]["sum"], fnv1a(bytes));
    ASSERT_EQ((*seen)["probes"].size(), 1u) << seen->dump();
    EXPECT_EQ((*seen)["probes"][0]["status"], 404);
    EXPECT_NE(sandbox.output().find("VXOffice: could not copy file://" + pipe.string() +
                                    ": Not a regular file\n"),
              std::string::npos)
        << sandbox.output();
}

}  // namespace
}  // namespace vx::e2e
