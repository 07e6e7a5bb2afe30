#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/ThreadPool.h"
#include "platform/Platform.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibLogger.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/GtkAppLauncher.h"
#include "platform/gtk/GtkDialogs.h"
#include "platform/gtk/GtkFilePicker.h"
#include "platform/gtk/GtkPasteboard.h"
#include "platform/gtk/GtkShareSheet.h"
#include "platform/gtk/GtkWebsiteData.h"
#include "platform/gtk/SoupHttpClient.h"

typedef struct _GtkApplication GtkApplication;

namespace vx {

class GtkWebView;

// The desktop platform over GTK 4 and WebKitGTK, made and used on the main thread.
//
// The program runs it as a GtkApplication that is unique in the user's session: a second launch
// hands the files it was given to the running instance and exits. Without a session bus GLib
// runs it as a lone instance. Tests use it without an application instead.
class GtkPlatform final : public Platform {
public:
    static constexpr const char* kApplicationId = "com.corbanix.vxoffice";

    GtkPlatform();
    // Another application identity; `unique` false runs every launch on its own.
    GtkPlatform(std::string applicationId, bool unique);
    ~GtkPlatform() override;
    GtkPlatform(const GtkPlatform&) = delete;
    GtkPlatform& operator=(const GtkPlatform&) = delete;

    MainQueue& mainQueue() override { return mainQueue_; }
    GlibMainQueue& glibMainQueue() { return mainQueue_; }
    ThreadPool& threadPool() { return pool_; }
    Clock& clock() override { return clock_; }
    WorkQueue& backgroundQueue() override { return pool_; }
    std::unique_ptr<WebView> makeWebView(WebViewConfiguration configuration) override;
    std::unique_ptr<Window> makeWindow() override;
    std::vector<Rect> monitors() override;
    std::unique_ptr<PassThroughView> makePassThroughView() override;
    std::unique_ptr<BrowserView> makeBrowserView(BrowserViewConfiguration configuration,
                                                 BrowserViewDelegate& delegate) override;
    void openURI(const std::string& uri) override;
    Dialogs& dialogs() override { return dialogs_; }
    FilePicker& filePicker() override { return filePicker_; }
    Pasteboard& pasteboard() override { return pasteboard_; }
    ShareSheet& shareSheet() override { return shareSheet_; }
    HttpClient& httpClient() override { return httpClient_; }
    Logger& logger() override { return logger_; }
    WebsiteData& websiteData() override { return websiteData_; }
    AppLauncher& appLauncher() override { return appLauncher_; }
    void routeUntrackedDownloads(std::function<void(std::shared_ptr<Download>)> handler) override;

    using OpenFiles = std::function<void(std::vector<std::string> paths)>;
    // Runs the application until it quits and returns its exit status. `activate` runs when the
    // program is started or started again without files; `open` with the local paths of files
    // handed over by the desktop or the command line (`activate` instead when none is local or
    // there is no `open`). Both run in the primary instance only.
    int run(int argc, char** argv, std::function<void()> activate, OpenFiles open);
    void quit();
    // The running application; none before `run` and in tests without one.
    GtkApplication* application() const { return application_.get(); }

    // For tests, without an application: starts GTK on this thread; false without a display.
    bool startWithoutApplication();
    // Runs the main loop until `done` holds or `timeoutSeconds` have passed; returns done().
    bool iterateUntil(const std::function<bool()>& done, double timeoutSeconds);

    struct Signals;

private:
    std::string applicationId_;
    bool unique_;
    // The queue outlives the pool, whose workers may still wait on it while they finish.
    GlibMainQueue mainQueue_;
    SystemClock clock_;
    ThreadPool pool_;
    GtkDialogs dialogs_{mainQueue_};
    GtkFilePicker filePicker_{mainQueue_};
    GtkPasteboard pasteboard_;
    GtkShareSheet shareSheet_{mainQueue_};
    SoupHttpClient httpClient_{mainQueue_};
    GlibLogger logger_;
    GtkWebsiteData websiteData_{mainQueue_};
    GtkAppLauncher appLauncher_;
    GObjectPtr<GtkApplication> application_;
    std::function<void()> activate_;
    OpenFiles open_;
};

}  // namespace vx
