// Long answers whose reader stops reading: a video the engine has buffered enough of, an answer a
// client leaves unread. Such an answer waits for room on no thread, so the few background workers
// stay free for page files and other answers, and it goes on once its reader reads again.
#include <gtest/gtest.h>

#include <string>

#include "SchemeFixture.h"
#include "content/SourceBlobWriter.h"
#include "core/Base64.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;

std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    return bytes;
}

enum class Route { video, download, incoming, source };

struct UnreadCase {
    const char* name;
    const char* url;
    Route route;
};

class LocalSchemeUnreadTest : public SchemeFixture,
                              public ::testing::WithParamInterface<UnreadCase> {
protected:
    LocalSchemeUnreadTest()
        : content(patternBytes(7 * kMiB + 11)),
          file(place(GetParam().route)),
          server(std::make_shared<LocalScheme>(main, held, www, incoming, videos, downloads,
                                               deck)) {
        server->setStore(store);
        writeFile(www / "page.css", "body { color: black }");
    }

    // Puts `content` where the route finds it; the file the route reads.
    fs::path place(Route route) {
        switch (route) {
            case Route::video:
                return videos->files["big"] = writeFile(root / "video" / "big.mp4", content);
            case Route::download:
                return downloads->files["big"] = writeFile(root / "downloads" / "big.bin", content);
            case Route::incoming:
                return writeFile(incoming / "big.bin", content);
            case Route::source:
                return *(store->file = writeFile(root / "store" / "sheets" / "src" / "k1.json",
                                                 sourceBlobHeader("k1") + base64::encode(content) +
                                                     std::string(kSourceBlobFooter)));
        }
        return {};
    }

    // Starts a request and runs whatever background work it leads to.
    std::shared_ptr<FakeSchemeTask> startHeld(const std::string& url) {
        auto task = std::make_shared<FakeSchemeTask>(url);
        server->start(task);
        held.runAll();
        return task;
    }

    // The answer of the route under test, its reader reading nothing after the first piece.
    std::shared_ptr<FakeSchemeTask> startUnread() {
        auto task = std::make_shared<FakeSchemeTask>(GetParam().url);
        task->holdRoom();
        server->start(task);
        held.runAll();
        return task;
    }

    HeldWorkQueue held;
    const std::string content;
    const fs::path file;
    std::shared_ptr<LocalScheme> server;
};

TEST_P(LocalSchemeUnreadTest, AnAnswerLeftUnreadHoldsNoWorkerAndGoesOnOnceRead) {
    const auto unread = startUnread();
    ASSERT_EQ(unread->status, 200);
    EXPECT_EQ(unread->pieces.size(), 1u);
    EXPECT_TRUE(unread->waitingForRoom());
    EXPECT_FALSE(unread->ended());
    // Nothing of it is queued or running: no worker is taken while it waits.
    EXPECT_TRUE(held.held.empty());

    // A page file meanwhile, and a second answer of the same route read as it comes.
    const auto page = startHeld("vxoffice://app/page.css");
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body(), "body { color: black }");
    EXPECT_TRUE(page->finished);
    const auto read = startHeld(GetParam().url);
    EXPECT_TRUE(read->finished);
    EXPECT_TRUE(read->body() == content);

    // Its reader reads again: the rest comes, whole and in order.
    unread->makeRoom();
    held.runAll();
    EXPECT_TRUE(unread->finished);
    EXPECT_TRUE(unread->body() == content) << unread->body().size() << " bytes";
    EXPECT_FALSE(isOpenInThisProcess(file));
}

TEST_P(LocalSchemeUnreadTest, AStopWhileWaitingEndsTheAnswerAndLetsItsFileGo) {
    const auto unread = startUnread();
    ASSERT_TRUE(unread->waitingForRoom());
    EXPECT_TRUE(isOpenInThisProcess(file));
    unread->stop();
    server->stop(unread);
    held.runAll();
    main.drain();
    EXPECT_FALSE(unread->waitingForRoom());
    EXPECT_EQ(unread->pieces.size(), 1u);
    EXPECT_FALSE(unread->ended());
    EXPECT_EQ(unread->callsAfterStop, 0);
    EXPECT_FALSE(isOpenInThisProcess(file));
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LocalSchemeUnreadTest,
    ::testing::Values(UnreadCase{"video", "vxoffice://app/__vx/video/big", Route::video},
                      UnreadCase{"download", "vxoffice://app/__vx/download/big", Route::download},
                      UnreadCase{"incoming file", "vxoffice://app/incoming/big.bin",
                                 Route::incoming},
                      UnreadCase{"source blob", "vxoffice://app/__vx/src?app=sheets&key=k1",
                                 Route::source}),
    [](const ::testing::TestParamInfo<UnreadCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

}  // namespace
}  // namespace vx::test
