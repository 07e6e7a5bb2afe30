#include "workspace/DownloadRouter.h"

#include <ctime>
#include <system_error>

#include "content/DocStore.h"
#include "content/OfficeApp.h"
#include "content/TimeBasedId.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/Uuid.h"
#include "platform/PictureDecoder.h"
#include "webhost/AppContext.h"
#include "webhost/PageToast.h"
#include "webhost/WebViewController.h"
#include "workspace/DownloadStore.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPictureExtensions[] = {"png", "jpg", "jpeg", "gif", "webp", "heic"};

bool isPictureExtension(std::string_view ext) {
    for (const char* picture : kPictureExtensions) {
        if (ext == picture) return true;
    }
    return false;
}

// UTC, to the second: 2026-01-31T12:00:00Z.
std::string isoTime(std::int64_t nowMs) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

void answerOk(Reply& reply) {
    reply.value(Json("ok"));
}

}  // namespace

DownloadRouter::DownloadRouter(AppContext& context, std::shared_ptr<const DownloadStore> store,
                               PictureDecoder& pictures)
    : context_(context), store_(std::move(store)), pictures_(pictures) {}

DownloadRouter::~DownloadRouter() {
    if (installed_) context_.platform.routeUntrackedDownloads({});
}

void DownloadRouter::install(PageServices& services) {
    services.downloads = [this](std::string act, BridgeCall call) {
        handleDownloadCall(act, std::move(call));
    };
    context_.platform.routeUntrackedDownloads(
        [this](std::shared_ptr<Download> download) { follow(std::move(download), Pending{}); });
}

std::string DownloadRouter::destinationName(std::string_view suggested) {
    std::string name(suggested);
    for (char& c : name) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
            case '\n':
            case '\r':
                c = '_';
                break;
            default:
                break;
        }
    }
    // The Unicode line and paragraph separators, and the next-line character, end lines too.
    for (std::string_view separator : {"\u2028", "\u2029", "\u0085"}) {
        for (auto at = name.find(separator); at != std::string::npos;
             at = name.find(separator, at + 1)) {
            name.replace(at, separator.size(), "_");
        }
    }
    return name.empty() ? "Download" : name;
}

void DownloadRouter::track(std::shared_ptr<Download> download,
                           std::weak_ptr<WebViewController> host) {
    Pending entry;
    entry.known = true;
    entry.url = context_.paths.tempDir;
    entry.host = host.lock();
    entry.source = download->url();
    follow(std::move(download), std::move(entry));
}

void DownloadRouter::follow(std::shared_ptr<Download> download, Pending entry) {
    const Download* key = download.get();
    std::weak_ptr<const bool> alive = alive_;
    download->setEvents(DownloadEvents{
        [this, alive, key](const std::string& suggested, const std::string& responseURL) {
            return alive.expired() ? fs::path() : decideDestination(key, suggested, responseURL);
        },
        [this, alive, key] {
            if (!alive.expired()) finished(key);
        },
        [this, alive, key](const std::string& error) {
            if (!alive.expired()) failed(key, error);
        }});
    entry.download = std::move(download);
    pending_[key] = std::move(entry);
}

fs::path DownloadRouter::decideDestination(const Download* key, const std::string& suggested,
                                           const std::string& responseURL) {
    const fs::path folder = context_.paths.tempDir / "downloads" / randomUuid();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string name = destinationName(suggested);
    const fs::path destination = folder / name;
    auto found = pending_.find(key);
    if (found == pending_.end()) return {};
    Pending& entry = found->second;
    if (!entry.known) {
        entry.known = true;
        entry.source = responseURL;
    }
    entry.url = destination;
    toast(entry.host.get(), "Downloading " + name + "\u2026");
    return destination;
}

void DownloadRouter::finished(const Download* key) {
    auto found = pending_.find(key);
    if (found == pending_.end()) return;
    Pending entry = std::move(found->second);
    pending_.erase(found);
    finish(entry.url, hostOrFront(entry.host), entry.source);
}

void DownloadRouter::failed(const Download* key, const std::string& error) {
    auto found = pending_.find(key);
    if (found == pending_.end()) return;
    // Out first: the engine reports "finished" after a failure as well.
    Pending entry = std::move(found->second);
    pending_.erase(found);
    toast(entry.host.get(), "The download didn't finish: " + error);
}

void DownloadRouter::finish(const fs::path& file, const std::shared_ptr<WebViewController>& host,
                            const std::string& source) {
    if (!host) return;
    const std::string ext = lowerExtension(file);
    if (videoExtensions().contains(ext)) {
        context_.videoImport->importVideos(
            {file}, false, host->store(),
            // The window is held weakly: an import keeps no closed window alive (the front
            // window hears of it then).
            [this, alive = std::weak_ptr<const bool>(alive_),
             window = std::weak_ptr<WebViewController>(host)](auto videos) {
                if (alive.expired()) return;
                toast(window.lock().get(),
                      videos.empty() ? "Could not keep the video" : "Saved to Videos");
            });
        return;
    }
    const std::optional<Json> kept = keep(file, source, *host);
    if (const std::optional<OfficeApp> app = officeAppFromExtension(ext)) {
        toast(host.get(), app == OfficeApp::files ? "Opening the archive in Files\u2026"
                                                  : "Opening in VX Office\u2026");
        if (context_.browser->isShown(*host)) context_.browser->dismiss(*host);
        context_.platform.mainQueue().postAfter(
            kOpenDelaySeconds, [alive = std::weak_ptr<const bool>(alive_), host, file] {
                if (!alive.expired()) host->openIncoming({file});
            });
        return;
    }
    if (isPictureExtension(ext)) {
        if (const std::optional<std::string> png = pictures_.pngOf(file)) {
            const std::int64_t nowMs = context_.platform.clock().nowMs();
            host->store()->put(OfficeApp::orb, "items",
                               {{"id", timeBasedId("i", nowMs)},
                                {"topicId", "unclassified"},
                                {"createdAt", isoTime(nowMs)},
                                {"kind", "image"},
                                {"imageUrl", "data:image/png;base64," + base64::encode(*png)},
                                {"title", file.filename().string()},
                                {"pageUrl", source}});
            toast(host.get(), "Picture saved to the Library and Files \u203a Downloads");
            return;
        }
    }
    toast(host.get(), kept ? "Saved to Files \u203a Downloads" : "Could not keep the download");
}

std::optional<Json> DownloadRouter::keep(const fs::path& file, const std::string& source,
                                         WebViewController& host) {
    return store_->keep(file, source, *host.store());
}

void DownloadRouter::handleDownloadCall(const std::string& act, BridgeCall call) {
    const std::string id = stringMember(call.body, "id").value_or("");
    DocStore& store = *call.controller.store();
    if (act == "deleteDownload") {
        store_->remove(id, store);
        answerOk(call.reply);
        return;
    }
    const std::optional<fs::path> copy = store_->exportCopy(id, store);
    if (!copy) {
        call.reply.error("The download is missing");
        return;
    }
    if (act == "openDownload") {
        answerOk(call.reply);
        call.controller.openIncoming({*copy});
    } else if (act == "saveDownload") {
        call.controller.exportFile(*copy, std::move(call.reply));
    } else if (act == "shareDownload") {
        call.controller.shareFile(*copy, std::move(call.reply));
    } else {
        call.reply.error("Unknown files call");
    }
}

void DownloadRouter::toast(WebViewController* host, const std::string& text) {
    showPageToast(context_, host, text);
}

std::shared_ptr<WebViewController> DownloadRouter::hostOrFront(
    const std::shared_ptr<WebViewController>& host) {
    if (host || !context_.frontmostWebViewController) return host;
    return context_.frontmostWebViewController();
}

}  // namespace vx
