#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/Json.h"
#include "core/Paths.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "platform/WebView.h"
#include "platform/gtk/GtkPlatform.h"
#include "webhost/AppContext.h"

namespace vx::bench {

// What a benchmark's pages run in: the real platform without an application, and an application
// context whose data, settings and temporary files are in a private folder for the run, with the
// benchmark's pages as its `www`. The engine keeps IndexedDB and its caches under the XDG folders,
// so those are private to the run too. Made on the main thread, first thing.
class BenchContext {
public:
    BenchContext(const char* folderPrefix, const std::filesystem::path& www)
        : folder(engineFolders(folderPrefix)),
          paths(pathsIn(folder, www)),
          settings(paths.configDir / "settings.json") {}
    ~BenchContext() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    const std::filesystem::path folder;
    GtkPlatform platform{"com.corbanix.vxoffice.bench", false};
    const Paths paths;
    Settings settings;
    AppContext context{platform, paths, settings};

private:
    static std::filesystem::path engineFolders(const char* prefix) {
        auto folder = makePrivateTempDir(prefix);
        setenv("XDG_DATA_HOME", (folder / "engine-data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder / "engine-cache").c_str(), 1);
        return folder;
    }

    static Paths pathsIn(const std::filesystem::path& folder, const std::filesystem::path& www) {
        Paths paths;
        paths.dataRoot = folder / "data" / "VXOffice";
        paths.configDir = folder / "config";
        paths.stateDir = folder / "state";
        paths.www = www;
        paths.tempDir = folder / "tmp";
        std::filesystem::create_directories(paths.tempDir);
        return paths;
    }
};

// Waits for a bench page's samples: the page sets `window.__vxBenchResult` when it is done. Asks
// every `pollSeconds`; empty when nothing came within `giveUpSeconds`.
inline std::optional<Json> pageBenchResult(GtkPlatform& platform, WebView& view,
                                           double giveUpSeconds, double pollSeconds) {
    std::optional<Json> result;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(giveUpSeconds * 1000));
    while (!result && std::chrono::steady_clock::now() < deadline) {
        bool answered = false;
        view.evaluate("window.__vxBenchResult === undefined ? null : window.__vxBenchResult", {},
                      [&](ScriptResult answer) {
                          if (answer.ok() && answer.value() && !answer.value()->is_null()) {
                              result = std::move(answer).value();
                          }
                          answered = true;
                      });
        platform.iterateUntil([&] { return answered; }, 10);
        if (!result) platform.iterateUntil([] { return false; }, pollSeconds);
    }
    return result;
}

}  // namespace vx::bench
