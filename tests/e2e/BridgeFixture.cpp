/*
 * Sets up, for each test, a real web-view controller in its own GTK window over a new private
 * folder. It also gives tests ways to load a page, poll a script condition, drive the page's step
 * runner and find store files on disk. SetUp runs after PlatformFixture, lays the Paths out under
 * the folder and builds Settings and then the AppContext. It calls prepareContext before the
 * controller exists, then loads the view and attaches window and scene. TearDown undoes this in
 * reverse: controller, scene and window first, then a wait for outstanding work, and only then the
 * context, settings and folder.
 */
#include "BridgeFixture.h"

#include <chrono>

#include "core/PrivateTempDir.h"

namespace vx::e2e {

void BridgeFixture::SetUp() {
    PlatformFixture::SetUp();
    // When the platform could not start, SetUp stops here, so TearDown finds an empty folder and
    // no context and skips both.
    if (HasFatalFailure()) return;
    folder = makePrivateTempDir("vx-e2e-bridge-");
    Paths paths;
    paths.dataRoot = folder / "data" / "VXOffice";
    paths.configDir = folder / "config";
    paths.stateDir = folder / "state";
    paths.www = wwwRoot();
    paths.tempDir = folder / "tmp";
    std::filesystem::create_directories(paths.tempDir);
    settings = std::make_unique<Settings>(paths.configDir / "settings.json");
    context = std::make_unique<AppContext>(AppContext{platform, paths, *settings});
    context->videos = videos;
    // The hook runs after the video table is set and before WebViewController::create, so any
    // service a subclass puts into the context is there when the controller is made.
    prepareContext();

    controller = WebViewController::create(*context, std::nullopt);
    controller->loadView();
    window = std::make_unique<GtkDesktopWindow>(nullptr, platform.mainQueue());
    window->setDefaultSize({900, 700});
    window->setTitle(kWindowTitle);
    window->setContent(*controller->webView());
    window->present();
    // The scene wraps the window and is handed to the controller; tests read its activity to see
    // what a call changed.
    scene = std::make_shared<DesktopWindowScene>(*window);
    controller->setScene(scene);
}

void BridgeFixture::TearDown() {
    // The controller, scene and window go first, so no page is left that could post into the
    // context once it is gone.
    controller.reset();
    scene.reset();
    window.reset();
    // The closed page's store may still be writing into the folder.
    if (context) context->outstandingWork.waitUntilDone(kPageTimeoutSeconds);
    context.reset();
    settings.reset();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown; the folder is
    // empty when SetUp stopped early.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

void BridgeFixture::open(const std::string& path, const std::string& ready) {
    controller->loadPage(path);
    // Three conditions must hold together: the URL equals the page's URL, loading is complete, and
    // `ready` is truthy. Dumping the URL as JSON turns it into a quoted script string literal.
    ASSERT_TRUE(waitForScript("location.href === " + Json(pageUrl(path)).dump() +
                              " && document.readyState === 'complete' && !!(" + ready + ")"))
        << "the page " << path << " never got ready";
}

bool BridgeFixture::waitForScript(const std::string& expression, double timeoutSeconds) {
    // For example, a timeout of 2.5 seconds gives a 2500 ms deadline, and with a 50 ms pause
    // between tries that is about fifty evaluations.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        // The double negation turns any truthy value into a real true, which is the only result
        // compared as success; an evaluation error simply means another try.
        if (evaluate(*controller->webView(), "!!(" + expression + ")").result == Json(true))
            return true;
        pause(0.05);
    }
    return false;
}

Json BridgeFixture::runSteps(const Json& steps) {
    // The global is cleared before the runner starts, so a value left by an earlier run is gone.
    // The trailing `true` gives evaluate a plain value, whatever __vxRunSteps returns.
    auto started = evaluate(*controller->webView(),
                            "window.__vxTestResult = undefined; "
                            "window.__vxRunSteps(" +
                                steps.dump() + "); true");
    // A script error comes back as a single {error} object rather than an array, so callers that
    // check is_array fail and print it.
    if (started.error) return Json{{"error", *started.error}};
    auto result = pageResult(*controller->webView());
    return result ? *result : Json{{"error", "the page never reported"}};
}

std::filesystem::path BridgeFixture::storeFolder(const std::string& app,
                                                 const std::string& store) const {
    // The kv store is shared: it sits under dataRoot/kv whatever app is named. Every other store
    // sits under dataRoot/app/store, e.g. ("sheets", "books") gives dataRoot/sheets/books.
    if (store == "kv") return context->paths.dataRoot / "kv";
    return context->paths.dataRoot / app / store;
}

}  // namespace vx::e2e
