// Files opened from outside: the import into the incoming folder and the open picker.
#include <memory>
#include <optional>
#include <utility>

#include "content/OfficeApp.h"
#include "core/Files.h"
#include "core/ThreadCheck.h"
#include "webhost/AppContext.h"
#include "webhost/IncomingFiles.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace fs = std::filesystem;

void WebViewController::openIncoming(const std::vector<fs::path>& files) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    std::vector<fs::path> videos;
    std::vector<fs::path> others;
    for (const auto& file : files) {
        (videoExtensions().contains(lowerExtension(file)) ? videos : others).push_back(file);
    }
    if (!videos.empty()) {
        context_.videoImport->importVideos(
            std::move(videos), false, store_,
            [controller = weak_from_this()](std::vector<Json> stored) {
                if (auto self = controller.lock()) self->videoImportFinished(stored);
            });
        if (!others.empty()) openIncoming(others);
        return;
    }

    // The copies are made off the main thread, so a large file holds up no window meanwhile; the
    // files are recorded and their page comes up only once every copy is made.
    const IncomingFolder folder(context_.incomingDir(), context_.platform.logger());
    const std::shared_ptr<IncomingImports> imports = context_.incomingImports;
    const IncomingImports::Ticket ticket = imports->begin();
    MainQueue& main = context_.platform.mainQueue();
    context_.platform.backgroundQueue().async([folder, files, imports, ticket,
                                               controller = weak_from_this(), &main] {
        // Only checked here: a controller is never locked (and so never dropped) off the main
        // thread.
        const auto overtaken = [&] { return !imports->isLatest(ticket) || controller.expired(); };
        std::optional<IncomingFolder::Import> import;
        {
            const auto turn = imports->holdFolder();
            if (overtaken()) return;
            import = folder.refill(files, overtaken);
        }
        if (!import) return;
        main.post([controller, imports, ticket, import = std::move(*import)]() mutable {
            if (!imports->isLatest(ticket)) return;
            if (auto self = controller.lock()) {
                self->openCopiedFiles(import.targetApp, std::move(import.records));
            }
        });
    });
}

void WebViewController::openCopiedFiles(std::optional<OfficeApp> targetApp,
                                        std::vector<Json> records) {
    if (targetApp && !records.empty()) {
        context_.pendingIncoming = std::move(records);
        const std::string path = appPagePath(*targetApp);
        if (docId_ && context_.windows && context_.windows->supportsMultipleWindows()) {
            // The open document keeps its page; the files open in another window.
            openWindow(context_, path, std::nullopt, scene_);
        } else if (pageLoaded_ && currentApp() == targetApp) {
            runScript(kIncomingScript);
        } else {
            load(path);
        }
        return;
    }
    if (pageLoaded_) runScript(kFormatsAlertScript);
}

void WebViewController::presentOpenPicker() {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto shownIn = scene();
    if (!shownIn || isPresenting()) return;
    openPickerShown_ = true;
    context_.platform.filePicker().chooseFilesToOpen(
        shownIn->window(), kOpenPickerTitle, openableFileFilters(),
        [controller = weak_from_this()](std::vector<fs::path> chosen) {
            auto self = controller.lock();
            if (!self) return;
            self->openPickerShown_ = false;
            if (!chosen.empty()) self->openIncoming(chosen);
        });
}

void WebViewController::videoImportFinished(const std::vector<Json>& videos) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    if (videos.empty()) return;
    if (currentApp() == OfficeApp::video) {
        runScript(kVideoActivateScript);
    } else {
        load(appPagePath(OfficeApp::video));
    }
}

}  // namespace vx
