// Url parsing, and the scheme server's router over a small set of served folders: every request
// ends once, and a path that decodes to a NUL byte is never served.

#include "core/Url.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "ContentDoubles.h"
#include "FuzzCheck.h"
#include "content/LocalScheme.h"
#include "fakes/FakeSchemeTask.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"

namespace vx::fuzz {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first, so nested served paths can be written in one call.
void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Built once per process, because the harness keeps it in a static. Files under www and
// tmp/incoming are served, while outside.txt lies beside both, and its content "secret" must never
// come back in a response.
struct Served {
    Served() {
        write(folder.path() / "www" / "index.html", "<p>start</p>");
        write(folder.path() / "www" / "doc" / "index.html", "<p>doc</p>");
        write(folder.path() / "www" / "a.css", "p{}");
        write(folder.path() / "tmp" / "incoming" / "1_note.txt", "note");
        write(folder.path() / "outside.txt", "secret");
        // The video lookup points at a file inside www, so video routes also have something real
        // to serve.
        videos->files["v1"] = folder.path() / "www" / "a.css";
        scheme = std::make_shared<LocalScheme>(main, background, folder.path() / "www",
                                               folder.path() / "tmp" / "incoming", videos,
                                               downloads, deck);
        scheme->setStore(store);
    }

    RunFolder folder{"vx-fuzz-url-"};
    test::ManualClock clock;
    test::ManualMainQueue main{clock};
    test::InlineWorkQueue background;
    std::shared_ptr<test::MapFileLookup> videos = std::make_shared<test::MapFileLookup>();
    std::shared_ptr<test::MapFileLookup> downloads = std::make_shared<test::MapFileLookup>();
    std::shared_ptr<test::FixedDeck> deck = std::make_shared<test::FixedDeck>();
    std::shared_ptr<test::RecordingSourceLocator> store =
        std::make_shared<test::RecordingSourceLocator>();
    std::shared_ptr<LocalScheme> scheme;
};

// NUL counts here too, since it is at or below 0x20, as does DEL; a URL that parses must hold none
// of these bytes.
bool hasSpaceOrControl(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return true;
    }
    return false;
}

}  // namespace
}  // namespace vx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    static fuzz::Served served;
    FuzzedDataProvider input(data, size);
    // Up to 40 bytes go to a Range header value and the rest is the URL, so one input covers both
    // parsing and ranged serving.
    const std::string range = input.ConsumeRandomLengthString(40);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::optional<Url> url = Url::parse(text);
    // The result is unused; the call only runs the check on arbitrary text.
    isSiteAddress(text);
    const std::string scheme = urlScheme(text);
    if (url) {
        VX_FUZZ_CHECK(!fuzz::hasSpaceOrControl(text));
        VX_FUZZ_CHECK(!url->scheme.empty());
        // Both scheme readers must agree on the same text, and a parsed scheme is lower case.
        VX_FUZZ_CHECK(url->scheme == scheme);
        for (const char c : url->scheme) VX_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        url->decodedPath();
        url->queryItems();
    }

    // An empty range value means no Range header is sent at all.
    auto task = std::make_shared<test::FakeSchemeTask>(
        text, range.empty() ? HeaderFields{} : HeaderFields{{"Range", range}});
    // The store's record of lookups is cleared so it holds only this input's requests.
    served.store->asked.clear();
    served.scheme->start(task);
    // Answers queued on the main queue run before the checks below.
    served.main.drain();
    VX_FUZZ_CHECK(task->ended());
    // Once the task is stopped, the scheme must make no further calls on it.
    VX_FUZZ_CHECK(task->callsAfterStop == 0);
    // A decoded path holding NUL must end in a failure or a 404, never in a file.
    if (url && url->decodedPath().find('\0') != std::string::npos) {
        VX_FUZZ_CHECK(task->failure || task->status == 404);
    }
    if (task->status == 200 || task->status == 206) {
        // Any successful or partial response must not be the content of outside.txt.
        VX_FUZZ_CHECK(task->body() != "secret");
    }
    return 0;
}
