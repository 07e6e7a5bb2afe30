#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentSources.h"
#include "core/Json.h"
#include "core/OutstandingWork.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/MediaServer.h"
#include "platform/Platform.h"
#include "shared/MediaMappingScript.h"
#include "webhost/BrowserOpener.h"
#include "webhost/ControllerRegistry.h"
#include "webhost/DownloadCenter.h"
#include "webhost/IncomingFiles.h"
#include "webhost/PageServices.h"
#include "webhost/PanelRequests.h"
#include "webhost/PlayerLink.h"
#include "webhost/VideoImport.h"
#include "webhost/WindowRequests.h"

namespace vx {

// What the whole application shares: main builds one over the real platform, a test over fakes.
// It must outlive every controller built with it.
struct AppContext {
    Platform& platform;
    Paths paths;
    Settings& settings;

    ControllerRegistry controllers{platform.mainQueue()};

    // What the scheme server serves besides www; empty stand-ins until those stores exist.
    std::shared_ptr<const FileLookup> videos = std::make_shared<NoFiles>();
    std::shared_ptr<const FileLookup> downloads = std::make_shared<NoFiles>();
    std::shared_ptr<const DeckSource> deck = std::make_shared<NoDeck>();
    // The loopback server of the large routes, for pages' media and big fetches; none: the pages
    // read everything over the scheme.
    std::shared_ptr<const MediaServer> mediaServer;
    // The page script that sends a page's media and large fetches to that server, for every view
    // that shows the suite's pages; none without a server.
    std::optional<UserScript> mediaMappingUserScript() const {
        if (!mediaServer) return std::nullopt;
        std::string mapping = mediaMappingScript(mediaServer->base());
        if (mapping.empty()) return std::nullopt;
        return UserScript{std::move(mapping), InjectionTime::documentStart, InjectedFrames::all,
                          {}};
    }

    // Files opened from outside that wait for their app's page to fetch them: one record each
    // ({name, url, size, mime}), in file order, shared by every window. Main thread only.
    std::vector<Json> pendingIncoming;
    // Who may fill the incoming folder now; shared with the copies still running off the main
    // thread, which may outlive the context.
    std::shared_ptr<IncomingImports> incomingImports = std::make_shared<IncomingImports>();
    // Where videos opened from outside are stored; a stand-in until the video library exists.
    std::shared_ptr<VideoImport> videoImport = std::make_shared<NoVideoImport>();

    // Services of later parts that controllers reach; each starts as a stand-in.
    std::shared_ptr<BrowserOpener> browser = std::make_shared<BrowserOpener>();
    std::shared_ptr<PanelRequests> panels = std::make_shared<PanelRequests>();
    std::shared_ptr<DownloadCenter> downloadCenter = std::make_shared<DownloadCenter>();
    std::shared_ptr<PlayerLink> player = std::make_shared<NoPlayerLink>();
    PageServices pageServices;

    // Set by whoever opens the windows (the shell); none means no window can be requested.
    WindowRequests* windows = nullptr;
    // Set by the application delegate: builds the main menu again (the Orb's key has changed).
    std::function<void()> rebuildMenu;
    // Set by the application delegate: the controller that app-wide messages go to (the front
    // window's); none without one.
    std::function<std::shared_ptr<WebViewController>()> frontmostWebViewController;

    // What closed windows left to finish (their stores' writes); the program lets it end.
    OutstandingWork outstandingWork;

    // Where files opened from outside are copied; the same for every window.
    std::filesystem::path incomingDir() const { return paths.tempDir / "incoming"; }
};

}  // namespace vx
