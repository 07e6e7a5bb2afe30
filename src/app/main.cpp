// VX Office: the program entry. Builds the application context over the real desktop platform
// and runs it; everything else lives in the components.
#include <glib-unix.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "Version.h"
#include "app/AppDelegate.h"
#include "app/AudiencePresenter.h"
#include "app/DesktopKeys.h"
#include "app/RestorationStore.h"
#include "app/SceneDelegate.h"
#include "app/SceneManager.h"
#include "browser/BrowserViewController.h"
#include "content/LocalScheme.h"
#include "content/SourceFiles.h"
#include "core/Paths.h"
#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "platform/PipeChildProcess.h"
#include "platform/gtk/GdkPictureDecoder.h"
#include "platform/gtk/GstClipExporter.h"
#include "platform/gtk/GstVideoProbe.h"
#include "platform/gtk/GtkAppActivity.h"
#include "platform/gtk/GtkMenuBar.h"
#include "platform/gtk/GtkPanelView.h"
#include "platform/gtk/GtkPdfEngine.h"
#include "platform/gtk/GtkPlatform.h"
#include "platform/gtk/GtkPrinting.h"
#include "platform/gtk/GtkVideoPlayer.h"
#include "platform/gtk/SoupMediaServer.h"
#include "platform/speech/EspeakSynthesizer.h"
#include "platform/speech/PulseSpeechRecognizer.h"
#include "services/Audience.h"
#include "services/ExportService.h"
#include "services/OrbBridge.h"
#include "services/PrintService.h"
#include "services/SlidesPdf.h"
#include "services/UpdateCheck.h"
#include "services/VideoBridge.h"
#include "services/VideoLibraryImport.h"
#include "services/VideoStore.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"
#include "workspace/DownloadRouter.h"
#include "workspace/DownloadStore.h"
#include "workspace/PanelRouter.h"
#include "workspace/PlayerHelper.h"
#include "workspace/WebBlocks.h"

namespace {

struct Termination {
    vx::GtkPlatform& platform;
    vx::SceneManager& scenes;
    vx::AppDelegate& app;
};

// A termination asked for by the session or the user (SIGTERM, SIGINT) quits the way the menu's
// Quit does, so the windows come back at the next start; with no window to close, at once.
gboolean quitOnSignal(gpointer data) {
    auto& termination = *static_cast<Termination*>(data);
    if (termination.scenes.connectedScenes().empty()) {
        termination.platform.quit();
    } else {
        termination.app.menuQuit();
    }
    return G_SOURCE_CONTINUE;
}

// Runs the windows until the program quits; they are all gone when this returns.
int runWindows(vx::GtkPlatform& platform, vx::AppContext& context, vx::Audience& audience, int argc,
               char** argv) {
    vx::RestorationStore restoration(context.paths.stateDir);
    vx::AudiencePresenter presenter(audience);
    vx::SceneManager scenes(context, restoration, presenter);
    vx::GtkMenuBar menuBar(platform);
    vx::AppDelegate app(context, scenes, menuBar);

    Termination termination{platform, scenes, app};
    guint terminate = g_unix_signal_add(SIGTERM, quitOnSignal, &termination);
    guint interrupt = g_unix_signal_add(SIGINT, quitOnSignal, &termination);
    int status = platform.run(
        argc, argv, [&app] { app.applicationDidActivate(); },
        [&app](std::vector<std::string> files) {
            app.openFiles(std::vector<std::filesystem::path>(files.begin(), files.end()));
        });
    g_source_remove(terminate);
    g_source_remove(interrupt);
    return status;
}

// Every page, record, save and media connection takes a descriptor; a desktop session's soft
// limit (often 1024) is far below what the session allows.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    const rlim_t was = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        g_warning("The open-file limit stays at %llu", static_cast<unsigned long long>(was));
    }
}

}  // namespace

int main(int argc, char** argv) {
    raiseOpenFileLimit();
    // Made first so it goes last, after everything that might still write into it.
    vx::PrivateTempDir tempDir("vxoffice-");
    vx::GtkPlatform platform;
    vx::GtkAppActivity activity;
    vx::Paths paths = vx::Paths::forThisUser(tempDir.path());
    paths.makeUserFolders();
    vx::Settings settings(paths.configDir / "settings.json");
    vx::GdkPictureDecoder pictures;
    vx::AppContext context{platform, paths, settings};
    // The video library, for the process: the scheme server finds its files, opened videos go
    // into it.
    vx::GstVideoProbe videoProbe;
    vx::GstClipExporter clipExporter;
    auto videos = std::make_shared<vx::VideoStore>(
        vx::VideoStore::Services{platform.mainQueue(), platform.backgroundQueue(), platform.clock(),
                                 videoProbe, clipExporter},
        paths.dataRoot / "video" / "files", paths.tempDir);
    context.videos = videos;
    context.videoImport = std::make_shared<vx::VideoLibraryImport>(
        *videos, platform.backgroundQueue(), platform.mainQueue());
    // Kept downloads: served as files like the videos, and the center the pages' downloads go to.
    auto downloadStore = std::make_shared<vx::DownloadStore>(paths.dataRoot / "files" / "downloads",
                                                             paths.tempDir, platform.clock());
    context.downloads = downloadStore;
    auto downloadRouter = std::make_shared<vx::DownloadRouter>(context, downloadStore, pictures);
    downloadRouter->install(context.pageServices);
    context.downloadCenter = downloadRouter;
    // Media elements and large fetches of the pages go to the loopback media server, served by
    // a scheme server of its own (over the same videos and downloads) that finds source blobs
    // without a window's store.
    auto mediaScheme = std::make_shared<vx::LocalScheme>(
        platform.mainQueue(), platform.backgroundQueue(), paths.www, context.incomingDir(),
        context.videos, context.downloads, context.deck);
    auto mediaSources = std::make_shared<vx::SourceFiles>(paths.dataRoot);
    mediaScheme->setStore(mediaSources);
    context.mediaServer =
        std::make_shared<vx::SoupMediaServer>(platform.glibMainQueue(), mediaScheme);
    vx::FloatingPanel::Parts panelParts{
        [](const vx::PanelViewConfiguration& configuration,
           vx::PanelViewDelegate& delegate) -> std::unique_ptr<vx::PanelView> {
            return std::make_unique<vx::GtkPanelView>(configuration, delegate);
        },
        [&platform](vx::WebViewConfiguration configuration) {
            return platform.makeWebView(std::move(configuration));
        },
        {},
        [&platform, &context](std::weak_ptr<vx::WebViewController> host,
                              vx::SiteViewDelegate::Hooks hooks) {
            return std::make_unique<vx::SiteViewDelegate>(platform, *context.downloadCenter,
                                                          std::move(host), std::move(hooks));
        }};
    context.player = std::make_shared<vx::PlayerHelper>(
        context, activity, paths.player,
        [&platform](const std::filesystem::path& program, vx::ChildProcess::Events events) {
            return vx::PipeChildProcess::start(platform.mainQueue(), program, std::move(events));
        });
    context.panels = std::make_shared<vx::PanelRouter>(platform, settings, context.player,
                                                       std::move(panelParts));
    // The recognizer outlives every recognition the Orb's listening holds; the Orb outlives the
    // windows whose pages it serves.
    vx::PulseSpeechRecognizer recognizer(platform.mainQueue());
    vx::EspeakSynthesizer synthesizer;
    vx::OrbBridge orb(context, recognizer, synthesizer);
    orb.install(context.pageServices);
    // Each window's browser, made at its first opening; leaving it silences a listening Orb.
    context.browser =
        std::make_shared<vx::BrowserOpener>([&context, &orb](vx::WebViewController& host) {
            vx::BrowserViewController::Options options{
                vx::browserKeyCommands(),
                [&orb] {
                    auto& voice = orb.voice();
                    if (voice.mode() == vx::OrbVoice::Mode::command) {
                        voice.stop(true);
                    }
                },
                &orb};
            return vx::BrowserViewController::create(context, host.weak_from_this(),
                                                     std::move(options));
        });
    auto pdf = std::make_shared<vx::GtkPdfEngine>();
    vx::PrintService printing(platform, std::make_shared<vx::GtkPrinting>(platform.mainQueue()),
                              pdf);
    printing.install(context.pageServices);
    vx::SlidesPdf slides(platform, pdf, vx::kProgramName);
    slides.install(context.pageServices);
    vx::addExportOps(context.pageServices);
    vx::GtkVideoPlayer videoPlayer;
    vx::VideoBridge videoBridge(*videos, videoProbe, videoPlayer);
    videoBridge.install(context.pageServices);
    vx::addUpdateCheck(context.pageServices, platform.httpClient());
    vx::WebBlocks::install(context);
    // The presentation, for the process: the deck route and every audience screen read it.
    auto audience = std::make_shared<vx::Audience>(context);
    context.deck = audience;
    audience->install(context.pageServices);
    int status = runWindows(platform, context, *audience, argc, argv);
    // Writes that the closed windows' stores had begun get as long to end as a closing page gets
    // to keep its work safe.
    context.outstandingWork.waitUntilDone(vx::SceneDelegate::kCloseWaitSeconds);
    return status;
}
