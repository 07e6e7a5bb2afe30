// The bridge dispatcher over the fake platform: any JSON body from any frame gets at most one
// answer, exactly one unless its op waits for a person, and nothing is written outside the
// program's own folders.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeWebView.h"
#include "fakes/FakeWindowRequests.h"
#include "fakes/FakeWindowScene.h"
#include "fakes/RecordingBrowser.h"
#include "fakes/ReplyCapture.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::fuzz {
namespace {

namespace fs = std::filesystem;

// Ops whose answer waits for a person (a picker, a panel, a print dialog) or another window.
constexpr std::array kWaitingOps = {"pickFile", "share", "save", "print", "printPdf", "pdf"};

struct Program {
    Program()
        : root(folder.path() / "program"),
          settings((fs::create_directories(root), root / "settings.json")),
          context{platform,
                  Paths{root / "data", root / "config", root / "state",
                        fs::path(VX_SOURCE_DIR) / "www", root / "tmp"},
                  settings} {
        context.windows = &windows;
        context.browser = browser;
        controller = WebViewController::create(context, std::nullopt);
        controller->setScene(scene);
        controller->loadView();
        controller->viewDidLoad();
        view()->setUrl("vxoffice://app/doc/index.html");
    }

    std::shared_ptr<test::FakeWebView> view() {
        return platform.webViewBehind(controller->webView());
    }

    RunFolder folder{"vx-fuzz-bridge-"};
    fs::path root;
    test::FakePlatform platform;
    Settings settings;
    AppContext context;
    test::FakeWindowRequests windows;
    std::shared_ptr<test::RecordingBrowser> browser = std::make_shared<test::RecordingBrowser>();
    std::shared_ptr<test::FakeWindowScene> scene = std::make_shared<test::FakeWindowScene>();
    std::shared_ptr<WebViewController> controller;
};

}  // namespace
}  // namespace vx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    static fuzz::Program program;
    FuzzedDataProvider input(data, size);
    FrameInfo frame;
    frame.isMainFrame = input.ConsumeBool();
    frame.url = fuzz::pickText(
        input,
        {"vxoffice://app/doc/index.html", "vxoffice://app/sheets/index.html",
         "vxoffice://app/index.html", "vxoffice://app/files/index.html", "https://site.invalid/"},
        60);
    frame.origin = fuzz::pickText(input, {"vxoffice://app", "null", "https://site.invalid"}, 60);
    const std::string text = input.ConsumeRemainingBytesAsString();
    std::optional<Json> body = parseJson(text);
    if (!body) body = Json(text);
    const auto op = body->is_object() ? stringMember(*body, "op") : std::nullopt;

    auto view = program.view();
    VX_FUZZ_CHECK(view);
    const auto answer = view->deliverMessage("vx", std::move(*body), frame);
    VX_FUZZ_CHECK(answer);
    program.platform.queue().drain();
    const bool waits = op && std::find(fuzz::kWaitingOps.begin(), fuzz::kWaitingOps.end(), *op) !=
                                 fuzz::kWaitingOps.end();
    if (!waits) program.platform.queue().runUntil([&] { return answer->answers > 0; }, 10);
    VX_FUZZ_CHECK(answer->answers <= 1);
    if (!waits) VX_FUZZ_CHECK(answer->answers == 1);
    // Only the program's own folder is in the run's folder.
    VX_FUZZ_CHECK(fuzz::entryCount(program.folder.path()) == 1);
    return 0;
}
