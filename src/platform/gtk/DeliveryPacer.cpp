/*
 * Paces a web view's scheme answers: `delivered` counts the bytes sent, and evaluating a trivial
 * script in the page confirms every byte sent before it. `mayDeliver` lets a sender go on while
 * less than kWindowBytes is unconfirmed, else parks its wake; `confirmed` wakes parked senders
 * once the backlog drops below the window. At most one confirmation is in flight.
 */
#include "platform/gtk/DeliveryPacer.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/ThreadCheck.h"

namespace vx {

namespace {

// Travels through the async call; the weak pointer lets a pacer that is gone before the answer
// come back be skipped.
struct Confirmation {
    std::weak_ptr<DeliveryPacer> pacer;
    std::uint64_t upTo;
};

}  // namespace

DeliveryPacer::DeliveryPacer(WebKitWebView* view, const MainQueue& queue)
    : view_(view), queue_(queue) {}

bool DeliveryPacer::mayDeliver(std::function<void()> wake) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!view_ || unconfirmed() < kWindowBytes) return true;
    waiting_.push_back(std::move(wake));
    confirmDelivery();
    return false;
}

void DeliveryPacer::delivered(std::size_t bytes) {
    VX_MAIN_THREAD_ONLY(queue_);
    if (!view_) return;
    delivered_ += bytes;
    // Asked for halfway, so that the answer is usually back before the window is full.
    if (unconfirmed() >= kWindowBytes / 2) confirmDelivery();
}

void DeliveryPacer::detach() {
    VX_MAIN_THREAD_ONLY(queue_);
    view_ = nullptr;
    for (auto& wake : std::exchange(waiting_, {})) wake();
}

void DeliveryPacer::confirmDelivery() {
    if (confirming_ || !view_) return;
    confirming_ = true;
    // `upTo` snapshots the count now, so bytes sent while the script is pending stay unconfirmed.
    auto* confirmation = new Confirmation{weak_from_this(), delivered_};
    webkit_web_view_evaluate_javascript(
        view_, "0", -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Confirmation> confirmation(static_cast<Confirmation*>(data));
            // Failed or not, the page has taken what came before the script.
            g_autoptr(JSCValue) ignored =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            if (auto pacer = confirmation->pacer.lock()) pacer->confirmed(confirmation->upTo);
        },
        confirmation);
}

void DeliveryPacer::confirmed(std::uint64_t upTo) {
    confirming_ = false;
    // With 5 MiB delivered and a confirmation up to 3 MiB, 2 MiB stays unconfirmed: that is at
    // least half the window, so another confirmation goes out, but it is below the full window, so
    // the parked senders wake.
    confirmed_ = std::max(confirmed_, upTo);
    if (unconfirmed() >= kWindowBytes / 2) confirmDelivery();
    if (unconfirmed() >= kWindowBytes) return;
    for (auto& wake : std::exchange(waiting_, {})) wake();
}

}  // namespace vx
