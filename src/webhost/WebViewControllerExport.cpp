// Export and share: files handed to another application or saved where the user chooses.
#include <memory>
#include <utility>

#include "core/Files.h"
#include "core/ThreadCheck.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace fs = std::filesystem;

// With no scene the reply is answered as cancelled at once; otherwise the share sheet's outcome
// decides it: an error passes through, true gives kSharedAnswer and false gives
// kShareCancelledAnswer.
void WebViewController::shareFile(const fs::path& file, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto shownIn = scene();
    if (!shownIn) {
        reply.value(kShareCancelledAnswer);
        return;
    }
    context_.platform.shareSheet().share(
        shownIn->window(), file, kShareAnchor,
        countedWhileShown(std::function<void(Result<bool>)>(
            [reply = std::make_shared<Reply>(std::move(reply))](Result<bool> outcome) {
                if (!outcome.ok()) {
                    reply->error(outcome.error());
                } else {
                    reply->value(outcome.value() ? kSharedAnswer : kShareCancelledAnswer);
                }
            })));
}

void WebViewController::exportFile(const fs::path& file, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // Only one save picker runs at a time: an earlier picker still waiting is answered as
    // cancelled and dismissed before the new one opens.
    if (pickerReply_.pending()) pickerReply_.value(kSaveCancelledAnswer);
    if (auto dismiss = std::exchange(dismissExportPicker_, nullptr)) dismiss();
    // Each call takes a new generation number: if export 3 is followed by export 4, picker 3's
    // late answer still carries 3, and exportLocationChosen drops it.
    const std::uint64_t picker = ++exportPicker_;
    auto shownIn = scene();
    if (!shownIn) {
        reply.value(kSaveCancelledAnswer);
        return;
    }
    // The reply is stored before the chooser is shown, since its callback may run inside
    // chooseSaveLocation and needs the pending reply there.
    pickerReply_ = std::move(reply);
    auto dismiss = context_.platform.filePicker().chooseSaveLocation(
        shownIn->window(), kExportPickerTitle, file.filename().string(),
        [controller = weak_from_this(), picker, file](std::optional<fs::path> chosen) {
            if (auto self = controller.lock()) {
                self->exportLocationChosen(picker, file, std::move(chosen));
            }
        });
    // A chooser that answered at once is over already.
    if (picker == exportPicker_ && pickerReply_.pending())
        dismissExportPicker_ = std::move(dismiss);
}

void WebViewController::exportLocationChosen(std::uint64_t picker, const fs::path& file,
                                             std::optional<fs::path> chosen) {
    // A chooser that was taken over has had its answer already.
    if (picker != exportPicker_ || !pickerReply_.pending()) return;
    dismissExportPicker_ = nullptr;
    auto reply = std::make_shared<Reply>(std::move(pickerReply_));
    if (!chosen) {
        reply->value(kSaveCancelledAnswer);
        return;
    }
    // The file may be large: it is copied off the main thread, and answered on it.
    MainQueue& main = context_.platform.mainQueue();
    // main is captured by reference, so the platform's main queue must outlive the background
    // copy.
    context_.platform.backgroundQueue().async([file, to = std::move(*chosen), reply, &main] {
        auto copied = std::make_shared<Result<void>>(copyFileAtomically(file, to));
        main.post([reply, copied] {
            if (copied->ok()) {
                reply->value(kSavedAnswer);
            } else {
                reply->error(kCouldNotSaveError + copied->error());
            }
        });
    });
}

}  // namespace vx
