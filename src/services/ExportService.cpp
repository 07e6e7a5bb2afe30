/*
 * Stages the files that pages hand out. prepareExportFile decodes the base64 body into a freshly
 * emptied staging folder under a name made safe. The share and save ops then pass the path, with
 * the call's reply, to the sending window's shareFile or exportFile. When decoding or writing
 * fails, the page gets kPrepareError instead.
 */
#include "services/ExportService.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/Base64.h"
#include "core/Files.h"
#include "webhost/AppContext.h"
#include "webhost/SafeFileName.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

std::string stagedName(const Json& body, std::optional<OfficeApp> app) {
    const std::string fallback(app ? defaultFileName(*app) : kNoAppFileName);
    std::string name = safeFileName(stringMember(body, "name").value_or(""), fallback);
    // A name left as "." or ".." would stand for a folder, so it falls back: ".." from a page of
    // no app gives "File".
    return name == "." || name == ".." ? fallback : name;
}

// Hands the staged file of `call` to `present`, or answers that there is none.
void stageThen(BridgeCall call,
               void (WebViewController::*present)(const fs::path& file, Reply reply)) {
    auto& controller = call.controller;
    // Stages under the controller's temporary folder, using the sender's app for the default name.
    const auto file =
        prepareExportFile(controller.context().paths.tempDir, call.body, call.senderApp);
    if (!file) {
        call.reply.error(kPrepareError);
        return;
    }
    (controller.*present)(*file, std::move(call.reply));
}

}  // namespace

std::optional<fs::path> prepareExportFile(const fs::path& tempDir, const Json& body,
                                          std::optional<OfficeApp> app) {
    const auto b64 = stringMember(body, "b64");
    const auto bytes = b64 ? base64::decodeStrict(*b64) : std::nullopt;
    // A failed decode returns before the folder is touched.
    if (!bytes) return std::nullopt;

    // The folder holds only the latest file; a folder that cannot be emptied or made shows up as
    // a failed write.
    const fs::path folder = tempDir / kExportFolderName;
    std::error_code ignored;
    // Emptying the folder first makes each export replace the one before.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    const fs::path file = folder / stagedName(body, app);
    if (!writeFileAtomically(file, *bytes).ok()) return std::nullopt;
    return file;
}

void addExportOps(PageServices& services) {
    services.share = [](BridgeCall call) {
        stageThen(std::move(call), &WebViewController::shareFile);
    };
    services.save = [](BridgeCall call) {
        stageThen(std::move(call), &WebViewController::exportFile);
    };
}

}  // namespace vx
