// The base64 stream decoder and the source blob server's marker search. Split anywhere, a text
// decodes as it does whole; a blob file of any content is answered once, with the decoded bytes
// of its "b64" value when it has one.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "ContentDoubles.h"
#include "FuzzCheck.h"
#include "content/Base64StreamDecoder.h"
#include "content/LocalScheme.h"
#include "fakes/FakeSchemeTask.h"
#include "fakes/ManualClock.h"
#include "fakes/ManualMainQueue.h"

namespace vx::fuzz {
namespace {

struct Served {
    Served() {
        std::filesystem::create_directories(folder.path() / "www");
        store->file = folder.path() / "blob.json";
        scheme =
            std::make_shared<LocalScheme>(main, background, folder.path() / "www",
                                          folder.path() / "incoming", nullptr, nullptr, nullptr);
        scheme->setStore(store);
    }

    RunFolder folder{"vx-fuzz-blob-"};
    test::ManualClock clock;
    test::ManualMainQueue main{clock};
    test::InlineWorkQueue background;
    std::shared_ptr<test::RecordingSourceLocator> store =
        std::make_shared<test::RecordingSourceLocator>();
    std::shared_ptr<LocalScheme> scheme;
};

}  // namespace

bool isBase64Text(std::string_view text) {
    const std::size_t padding = text.find('=');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '\\';
        if (!alphabet && !(c == '=' && i >= padding)) return false;
        if (alphabet && padding != std::string_view::npos && i > padding) return false;
    }
    return true;
}

}  // namespace vx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    static fuzz::Served served;
    FuzzedDataProvider input(data, size);
    const auto cuts = input.ConsumeIntegralInRange<int>(0, 8);
    std::vector<std::size_t> lengths;
    for (int i = 0; i < cuts; ++i)
        lengths.push_back(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::optional<std::string> whole = Base64StreamDecoder().decode(text, true);
    Base64StreamDecoder pieces;
    std::string joined;
    bool failed = false;
    std::size_t offset = 0;
    for (const std::size_t length : lengths) {
        const std::size_t taken = std::min(length, text.size() - offset);
        const auto piece = pieces.decode(std::string_view(text).substr(offset, taken), false);
        offset += taken;
        if (!piece) {
            failed = true;
            break;
        }
        joined += *piece;
    }
    if (!failed) {
        const auto last = pieces.decode(std::string_view(text).substr(offset), true);
        if (last) joined += *last;
        failed = !last;
    }
    // Pieces are decoded in multiples of four characters as they stand (only backslashes are
    // dropped first), so text with other characters outside the alphabet, or with padding inside,
    // may decode differently at another cut; the store writes neither.
    if (whole && fuzz::isBase64Text(text)) VX_FUZZ_CHECK(!failed && joined == *whole);

    // The same text as a blob file's content.
    std::ofstream(*served.store->file, std::ios::binary | std::ios::trunc) << text;
    served.store->asked.clear();
    auto task = std::make_shared<test::FakeSchemeTask>("vxoffice://app/__vx/src?app=doc&key=k");
    served.scheme->start(task);
    served.main.drain();
    VX_FUZZ_CHECK(task->ended());
    const std::size_t marker = text.substr(0, LocalScheme::kBlobMarkerWindow).find("\"b64\":\"");
    if (marker == std::string::npos) {
        VX_FUZZ_CHECK(task->status == 404);
    } else if (task->finished) {
        VX_FUZZ_CHECK(task->status == 200);
        const std::string value = text.substr(marker + 7, text.find('"', marker + 7) - marker - 7);
        const auto expected = Base64StreamDecoder().decode(value, true);
        if (expected && fuzz::isBase64Text(value)) VX_FUZZ_CHECK(task->body() == *expected);
    }
    return 0;
}
