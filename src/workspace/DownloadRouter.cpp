/*
 * Follows each web-view download from its destination to its final place, and answers the pages'
 * requests about kept downloads. track, or the platform's untracked-download hook, hands a
 * download to follow, which registers its events in pending_, keyed by the Download pointer.
 * decideDestination picks a fresh folder under tempDir/downloads, progressed rechecks free disk
 * space, and failed or finished take the entry out. finish sends videos to the video import, suite
 * files to their app after a short delay, and other files to the store, with decodable pictures
 * also stored as orb image items. The event callbacks check alive_ first, as do finish's follow-up
 * callbacks that use the router.
 */
#include "workspace/DownloadRouter.h"

#include <sys/stat.h>

#include <algorithm>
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
    // Milliseconds truncate to whole seconds, so 1999 ms gives 1 s; the 32-byte buffer holds the
    // 20-character stamp and its terminator.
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

// If either stat fails, the paths count as on different disks, so spaceShortfall then checks each
// disk on its own.
bool sameDevice(const fs::path& one, const fs::path& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

std::string noSpaceText(std::uint64_t needed, std::uint64_t available) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // Needed is rounded up and available rounded down to whole MiB: needed of 1 MiB plus 1 byte
    // shows 2, and available of 1.9 MiB shows 1.
    return "Not enough free disk space: it needs " + std::to_string((needed + kMiB - 1) / kMiB) +
           " MB free, and " + std::to_string(available / kMiB) + " MB are";
}

}  // namespace

DownloadRouter::DownloadRouter(AppContext& context, std::shared_ptr<const DownloadStore> store,
                               PictureDecoder& pictures)
    : context_(context), store_(std::move(store)), pictures_(pictures) {}

DownloadRouter::~DownloadRouter() {
    // When installed_ is set, the hook is replaced by an empty one so no untracked download
    // reaches the destroyed router.
    if (installed_) context_.platform.routeUntrackedDownloads({});
}

void DownloadRouter::install(PageServices& services) {
    services.downloads = [this](std::string act, BridgeCall call) {
        handleDownloadCall(act, std::move(call));
    };
    // Untracked downloads get a default Pending with known false and no host, so decideDestination
    // takes the response URL as source and finished falls back to the front window.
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
        // Each separator is several bytes in UTF-8 and becomes one '_', so "a", U+2028, "b" gives
        // "a_b"; the search resumes just after the replacement.
        for (auto at = name.find(separator); at != std::string::npos;
             at = name.find(separator, at + 1)) {
            name.replace(at, separator.size(), "_");
        }
    }
    // Replacement never empties a name, so only an empty suggestion reaches this check; the result
    // is then cut to the engine's byte limit.
    if (name.empty()) return "Download";
    return fitFileName(name, Download::kMaxFileNameBytes);
}

void DownloadRouter::track(std::shared_ptr<Download> download,
                           std::weak_ptr<WebViewController> host) {
    Pending entry;
    entry.known = true;
    // tempDir is a placeholder until decideDestination sets the real path; removeDownloadFolder
    // never deletes it, since its parent is not tempDir/downloads.
    entry.url = context_.paths.tempDir;
    // The host is held strongly, so its controller stays alive until the download finishes, fails
    // or is stopped.
    entry.host = host.lock();
    // With known set and the request's URL as source, decideDestination keeps this source rather
    // than the response URL.
    entry.source = download->url();
    follow(std::move(download), std::move(entry));
}

void DownloadRouter::follow(std::shared_ptr<Download> download, Pending entry) {
    // The raw pointer is the key; pending_'s shared_ptr keeps it valid while the entry exists, and
    // after the erase the events find nothing and return.
    const Download* key = download.get();
    std::weak_ptr<const bool> alive = alive_;
    download->setEvents(DownloadEvents{
        [this, alive, key](const std::string& suggested, const std::string& responseURL,
                           std::uint64_t announced) {
            return alive.expired() ? fs::path()
                                   : decideDestination(key, suggested, responseURL, announced);
        },
        [this, alive, key] {
            if (!alive.expired()) finished(key);
        },
        [this, alive, key](const std::string& error) {
            if (!alive.expired()) failed(key, error);
        },
        [this, alive, key](std::uint64_t received, std::uint64_t announced) {
            if (!alive.expired()) progressed(key, received, announced);
        }});
    entry.download = std::move(download);
    pending_[key] = std::move(entry);
}

fs::path DownloadRouter::decideDestination(const Download* key, const std::string& suggested,
                                           const std::string& responseURL,
                                           std::uint64_t announced) {
    // Each download gets a fresh UUID folder, so two files with the same suggested name never
    // collide; a failure to create the folder is ignored.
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
    // Space is checked before any byte arrives, with nothing received yet; a download that cannot
    // fit is stopped and answered with an empty path.
    if (const auto shortfall = spaceShortfall(0, announced)) {
        stopForSpace(found, *shortfall);
        return {};
    }
    return destination;
}

void DownloadRouter::progressed(const Download* key, std::uint64_t received,
                                std::uint64_t announced) {
    auto found = pending_.find(key);
    // nextSpaceCheck starts at 0, so the first progress event checks; after a check at 3 MiB, the
    // next waits until 11 MiB.
    if (found == pending_.end() || received < found->second.nextSpaceCheck) return;
    found->second.nextSpaceCheck = received + kSpaceCheckStepBytes;
    // The Download is copied out before stopForSpace erases the entry, so it is still held when
    // cancel runs.
    if (const auto shortfall = spaceShortfall(received, announced)) {
        // The engine's failure that follows the cancel finds nothing left to report.
        std::shared_ptr<Download> download = found->second.download;
        stopForSpace(found, *shortfall);
        download->cancel();
    }
}

std::optional<std::string> DownloadRouter::spaceShortfall(std::uint64_t received,
                                                          std::uint64_t announced) const {
    const fs::path downloads = context_.paths.tempDir / "downloads";
    std::error_code error;
    const fs::space_info here = fs::space(downloads, error);
    // If free space cannot be read, no shortfall is reported, so an unreadable disk never stops a
    // download.
    if (error) return std::nullopt;
    const fs::space_info kept = fs::space(store_->dir(), error);
    if (error) return std::nullopt;
    // The file as it will be once whole, and what is still to come of it.
    const std::uint64_t whole = std::max(received, announced);
    // With announced 0 (unknown), whole equals received and toCome is 0. For 30 of 100 MiB on one
    // disk, neededHere is 70 + 100 + margin; on two disks it is 70 + margin here and 100 + margin
    // on the store's disk.
    const std::uint64_t toCome = whole - received;
    const std::uint64_t margin = DownloadStore::kFreeSpaceMarginBytes;
    // On one disk the kept copy is made beside the download; both must fit with the margin.
    const bool oneDisk = sameDevice(downloads, store_->dir());
    const std::uint64_t neededHere = toCome + (oneDisk ? whole : 0) + margin;
    if (here.available < neededHere) return noSpaceText(neededHere, here.available);
    if (!oneDisk && kept.available < whole + margin) {
        return noSpaceText(whole + margin, kept.available);
    }
    return std::nullopt;
}

void DownloadRouter::stopForSpace(std::map<const Download*, Pending>::iterator found,
                                  const std::string& shortfall) {
    // The entry is moved out before the erase, so its host and path outlive it for the toast and
    // the folder removal.
    Pending entry = std::move(found->second);
    pending_.erase(found);
    toast(entry.host.get(), "The download didn't finish: " + shortfall);
    removeDownloadFolder(entry.url);
}

void DownloadRouter::removeDownloadFolder(const fs::path& file) const {
    // Only a folder this router made for one download: never the placeholder, never a file that
    // came from elsewhere.
    const fs::path folder = file.parent_path();
    // tempDir/downloads/<uuid>/a.pdf passes; the tracked placeholder tempDir and any file outside
    // these folders fail.
    if (folder.parent_path() != context_.paths.tempDir / "downloads") return;
    // Freeing a large file's blocks takes long enough to be felt: never on the main thread.
    context_.platform.backgroundQueue().async([folder] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });
}

void DownloadRouter::finished(const Download* key) {
    auto found = pending_.find(key);
    if (found == pending_.end()) return;
    Pending entry = std::move(found->second);
    pending_.erase(found);
    // An untracked download has no host; hostOrFront then gives the front controller, or none, in
    // which case finish leaves the file where it is.
    finish(entry.url, hostOrFront(entry.host), entry.source);
}

void DownloadRouter::failed(const Download* key, const std::string& error) {
    auto found = pending_.find(key);
    if (found == pending_.end()) return;
    // Out first: the engine reports "finished" after a failure as well.
    Pending entry = std::move(found->second);
    pending_.erase(found);
    toast(entry.host.get(), "The download didn't finish: " + error);
    removeDownloadFolder(entry.url);
}

void DownloadRouter::finish(const fs::path& file, const std::shared_ptr<WebViewController>& host,
                            const std::string& source) {
    if (!host) return;
    const std::string ext = lowerExtension(file);
    // A video's folder is removed once the import ends, whatever its result.
    if (videoExtensions().contains(ext)) {
        context_.videoImport->importVideos(
            {file}, false, host->store(),
            // The window is held weakly: an import keeps no closed window alive (the front
            // window hears of it then).
            [this, alive = std::weak_ptr<const bool>(alive_),
             window = std::weak_ptr<WebViewController>(host), file](auto videos) {
                if (alive.expired()) return;
                toast(window.lock().get(),
                      videos.empty() ? "Could not keep the video" : "Saved to Videos");
                removeDownloadFolder(file);
            });
        return;
    }
    // A suite file's folder is not removed, because openIncoming opens the downloaded file itself
    // after kOpenDelaySeconds (0.3 s); the in-app browser over the host, if shown, is dismissed
    // first.
    if (const std::optional<OfficeApp> app = officeAppFromExtension(ext)) {
        // No message tells of the kept copy; the app is given the downloaded file itself.
        keep(file, source, *host, [](std::optional<Json>) {});
        toast(host.get(), app == OfficeApp::files ? "Opening the archive in Files\u2026"
                                                  : "Opening in VX Office\u2026");
        if (context_.browser->isShown(*host)) context_.browser->dismiss(*host);
        context_.platform.mainQueue().postAfter(
            kOpenDelaySeconds, [alive = std::weak_ptr<const bool>(alive_), host, file] {
                if (!alive.expired()) host->openIncoming({file});
            });
        return;
    }
    // What is said of the file waits for its copy: the record is written first.
    keep(file, source, *host,
         [this, alive = std::weak_ptr<const bool>(alive_), host, file,
          source](std::optional<Json> kept) {
             if (alive.expired()) return;
             // The folder is removed only after keptFinished, once the store's copy has ended.
             keptFinished(file, host, source, kept.has_value());
             removeDownloadFolder(file);
         });
}

void DownloadRouter::keptFinished(const fs::path& file,
                                  const std::shared_ptr<WebViewController>& host,
                                  const std::string& source, bool kept) {
    // A picture that decodes to PNG is also stored as an orb image item and gets the Library toast
    // whether or not the store kept it; one that fails to decode falls back to the general toast.
    if (isPictureExtension(lowerExtension(file))) {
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

void DownloadRouter::keep(const fs::path& file, const std::string& source, WebViewController& host,
                          std::function<void(std::optional<Json>)> done) {
    store_->keep(file, source, host.store(), context_.platform.backgroundQueue(),
                 context_.platform.mainQueue(), std::move(done));
}

void DownloadRouter::handleDownloadCall(const std::string& act, BridgeCall call) {
    const std::string id = stringMember(call.body, "id").value_or("");
    DocStore& store = *call.controller.store();
    if (act == "deleteDownload") {
        // Deletion is answered ok without checking what the store did.
        store_->remove(id, store);
        answerOk(call.reply);
        return;
    }
    // Every other act needs a copy first, so an unknown act whose download is missing is answered
    // "The download is missing", not "Unknown files call".
    const std::optional<fs::path> copy = store_->exportCopy(id, store);
    if (!copy) {
        call.reply.error("The download is missing");
        return;
    }
    if (act == "openDownload") {
        answerOk(call.reply);
        call.controller.openIncoming({*copy});
    } else if (act == "saveDownload") {
        // The reply moves to the controller, which answers it when the picker or share sheet ends.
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
    // A given host wins; with no host and no frontmost callback, the result is null.
    if (host || !context_.frontmostWebViewController) return host;
    return context_.frontmostWebViewController();
}

}  // namespace vx
