// Files opened from outside: the import into the incoming folder and the open picker.
#include <iostream>
#include <utility>

#include "content/OfficeApp.h"
#include "core/Files.h"
#include "webhost/AppContext.h"
#include "webhost/IncomingFolder.h"
#include "webhost/OpenableFiles.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace fs = std::filesystem;

void WebViewController::openIncoming(const std::vector<fs::path>& files) {
    std::vector<fs::path> videos;
    std::vector<fs::path> others;
    for (const auto& file : files) {
        (videoExtensions().contains(lowerExtension(file)) ? videos : others).push_back(file);
    }
    if (!videos.empty()) {
        context_.videoImport->importVideos(std::move(videos), false,
                                           [host = weak_from_this()](std::vector<Json> stored) {
                                               if (auto self = host.lock())
                                                   self->videoImportFinished(stored);
                                           });
        if (!others.empty()) openIncoming(others);
        return;
    }

    const auto import = IncomingFolder(context_.incomingDir(), std::cerr).refill(files);
    if (import.targetApp && !import.records.empty()) {
        context_.pendingIncoming = import.records;
        const std::string path = appPagePath(*import.targetApp);
        if (docId_ && context_.windows && context_.windows->supportsMultipleWindows()) {
            // The open document keeps its page; the files open in another window.
            openWindow(context_, path, std::nullopt, scene_);
        } else if (pageLoaded_ && currentApp() == import.targetApp) {
            runScript(kIncomingScript);
        } else {
            load(path);
        }
        return;
    }
    if (pageLoaded_) runScript(kFormatsAlertScript);
}

void WebViewController::presentOpenPicker() {
    auto shownIn = scene();
    if (!shownIn || isPresenting()) return;
    openPickerShown_ = true;
    context_.platform.filePicker().chooseFilesToOpen(
        shownIn->window(), kOpenPickerTitle, openableFileFilters(),
        [host = weak_from_this()](std::vector<fs::path> chosen) {
            auto self = host.lock();
            if (!self) return;
            self->openPickerShown_ = false;
            if (!chosen.empty()) self->openIncoming(chosen);
        });
}

void WebViewController::videoImportFinished(const std::vector<Json>& videos) {
    if (videos.empty()) return;
    if (currentApp() == OfficeApp::video) {
        runScript(kVideoActivateScript);
    } else {
        load(appPagePath(OfficeApp::video));
    }
}

}  // namespace vx
