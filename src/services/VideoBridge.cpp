/*
 * Routes the page's "video" and "files" ops by the body's "act". Library work goes to the
 * VideoStore. Imports go through the platform file chooser and the window context's video import.
 * Playback probes the file on the background queue and then starts the player on the main queue.
 * Any act that brings up a chooser or player marks the window as presenting first, and the
 * callbacks that close that UI call presentationEnded. They reach the window through a weak
 * pointer, so a window closed in the meantime is skipped. "files" writes the files handed over
 * into a fresh temp folder and opens them as incoming on a later main-queue turn.
 */
#include "services/VideoBridge.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "content/DocStore.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "platform/Platform.h"
#include "webhost/AppContext.h"
#include "webhost/PageServices.h"
#include "webhost/SafeFileName.h"
#include "webhost/WebViewController.h"
#include "webhost/WindowScene.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// A missing or non-string member reads as empty text, so a body with no "act" falls through to the
// unknown-call error.
std::string textMember(const Json& body, const char* key) {
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A missing or non-numeric member reads as 0; a "trim" with neither bound thus asks for 0 to 0,
// which the store refuses.
double numberMember(const Json& body, const char* key) {
    const auto found = body.find(key);
    return found != body.end() && found->is_number() ? found->get<double>() : 0;
}

}  // namespace

void VideoBridge::install(PageServices& services) {
    services.video = [this](BridgeCall call) { handleVideo(std::move(call)); };
    services.files = [this](BridgeCall call) { handleFiles(std::move(call)); };
}

void VideoBridge::handleVideo(BridgeCall call) {
    const std::string act = textMember(call.body, "act");
    const std::string id = textMember(call.body, "id");
    // Each branch below answers the reply once: with a value, with an error, or by handing the
    // reply on to a callback that answers it.
    auto& controller = call.controller;
    if (act == "import") {
        importVideos(std::move(call));
    } else if (act == "trim") {
        // The reply is shared into the store's callback, which answers it later with either the
        // new clip's record or an error text.
        videos_.trim(id, numberMember(call.body, "start"), numberMember(call.body, "end"),
                     controller.store(),
                     [reply = std::make_shared<Reply>(std::move(call.reply))](
                         std::optional<Json> record, std::optional<std::string> error) {
                         reply->answer(std::move(record), std::move(error));
                     });
    } else if (act == "delete") {
        // Deleting answers "ok" whether or not the id had a file or a record.
        videos_.remove(id, *controller.store());
        call.reply.value("ok");
    } else if (act == "play") {
        play(std::move(call), id);
    } else if (act == "share" || act == "save") {
        // exportCopy gives nothing both when the id has no file and when the copy fails; both
        // cases answer kMissing.
        const auto copy = videos_.exportCopy(id, *controller.store());
        if (!copy) {
            call.reply.error(VideoStore::kMissing);
        } else if (act == "share") {
            controller.shareFile(*copy, std::move(call.reply));
        } else {
            controller.exportFile(*copy, std::move(call.reply));
        }
    } else {
        call.reply.error(kUnknownVideoCall);
    }
}

void VideoBridge::importVideos(BridgeCall call) {
    auto& controller = call.controller;
    auto scene = controller.scene();
    // A window already showing a chooser or a player answers Busy rather than opening a second
    // one.
    if (controller.isPresenting()) {
        call.reply.error(kBusy);
        return;
    }
    // With no scene there is no window to hang the chooser on, so the call answers an empty list,
    // as a cancelled choice does.
    if (!scene) {
        call.reply.value(Json::array());
        return;
    }
    AppContext& context = controller.context();
    std::vector<std::string> extensions(videoExtensions().begin(), videoExtensions().end());
    // The window is marked presenting before the chooser opens, so a second import arriving
    // meanwhile gets Busy.
    controller.presentationBegan();
    // The chooser gives the user's own files, not copies: they are copied, never moved.
    context.platform.filePicker().chooseFilesToOpen(
        scene->window(), kPickerTitle, {FileFilter{"Videos", extensions}},
        [weak = controller.weak_from_this(),
         reply = std::make_shared<Reply>(std::move(call.reply))](std::vector<fs::path> chosen) {
            auto self = weak.lock();
            // If the window closed while the chooser was up, nothing is imported.
            if (!self) return;
            self->presentationEnded();
            if (chosen.empty()) {
                reply->value(Json::array());
                return;
            }
            // Passing false copies the chosen files instead of moving them. The records that were
            // stored come back as one JSON array; files that fail to import are left out.
            self->context().videoImport->importVideos(
                std::move(chosen), false, self->store(),
                [reply](std::vector<Json> stored) { reply->value(Json(std::move(stored))); });
        });
}

void VideoBridge::play(BridgeCall call, const std::string& id) {
    // fileURL gives nothing for an id that is not valid and for an id with no file under any video
    // extension.
    const auto file = videos_.fileURL(id);
    if (!file) {
        call.reply.error(VideoStore::kMissing);
        return;
    }
    auto& controller = call.controller;
    const double at = numberMember(call.body, "at");
    // Answered at once; the player comes up once the picture's turn is known, read off the main
    // thread. It counts as presented from now on.
    call.reply.value("ok");
    controller.presentationBegan();
    Platform& platform = controller.context().platform;
    platform.backgroundQueue().async(
        [this, weak = controller.weak_from_this(), file = *file, at, &main = platform.mainQueue()] {
            const int turn = probe_.probe(file).turnDegrees;
            main.post([this, weak, file, at, turn] {
                auto self = weak.lock();
                if (!self) return;
                auto scene = self->scene();
                // When the window's scene is gone, the presentation is ended here, so that the
                // window does not keep answering Busy.
                if (!scene) {
                    self->presentationEnded();
                    return;
                }
                // The player's finishing callback ends the presentation only if the window still
                // exists.
                player_.play(scene->window(), file, at, turn, [weak] {
                    if (auto self = weak.lock()) self->presentationEnded();
                });
            });
        });
}

void VideoBridge::handleFiles(BridgeCall call) {
    const auto files = call.body.find("files");
    // The body must carry a non-empty array holding only objects; anything else, or an act other
    // than "import", is an unknown files call.
    const bool listOfObjects = files != call.body.end() && files->is_array() && !files->empty() &&
                               std::all_of(files->begin(), files->end(),
                                           [](const Json& entry) { return entry.is_object(); });
    if (textMember(call.body, "act") != "import" || !listOfObjects) {
        call.reply.error(kUnknownFilesCall);
        return;
    }
    AppContext& context = call.controller.context();
    // Each call writes into its own folder under the temp dir, named by a new UUID, so two imports
    // never share files. A failure to create it is ignored; the writes then fail and the call
    // answers kNothingToImport.
    const fs::path folder = context.paths.tempDir / ("import-" + newUuid());
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::vector<fs::path> written = writeImportedFiles(*files, folder);
    if (written.empty()) {
        call.reply.error(kNothingToImport);
        return;
    }
    // The answer is the number of files written and goes out before they are opened; opening waits
    // for a later main-queue turn.
    call.reply.value(static_cast<std::int64_t>(written.size()));
    context.platform.mainQueue().post(
        [weak = call.controller.weak_from_this(), written = std::move(written)] {
            if (auto self = weak.lock()) self->openIncoming(written);
        });
}

std::vector<fs::path> VideoBridge::writeImportedFiles(const Json& files, const fs::path& folder) {
    std::vector<fs::path> written;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Json& entry = files[i];
        const auto b64 = entry.find("b64");
        // Skipped entries still use up their index, so folder names and fallback numbers follow
        // each entry's place in the list.
        if (b64 == entry.end() || !b64->is_string()) continue;
        const auto bytes = base64::decodeStrict(b64->get<std::string>());
        if (!bytes) continue;
        std::string name = safeFileName(textMember(entry, "name"), "");
        // An empty or dot-leading name gets "File" and the 1-based place in front: entry 2 named
        // ".mov" becomes "File3.mov", and entry 2 with no name becomes "File3".
        if (name.empty() || name.starts_with(".")) name = "File" + std::to_string(i + 1) + name;
        // A folder per entry keeps two entries with the same name from replacing each other.
        const fs::path place = folder / std::to_string(i);
        std::error_code ignored;
        fs::create_directories(place, ignored);
        const fs::path file = place / name;
        if (writeFileAtomically(file, *bytes).ok()) written.push_back(file);
    }
    return written;
}

std::string VideoBridge::newUuid() {
    std::random_device device;
    unsigned char bytes[16];
    // Each byte keeps the low 8 bits of one random_device draw.
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // the standard variant
    char text[37];
    // The 32 hex digits, in upper case and in groups of 8-4-4-4-12 with four dashes, make 36
    // characters; with the terminator they fill text[37].
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace vx
