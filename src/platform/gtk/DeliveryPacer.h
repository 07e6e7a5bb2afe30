#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/MainQueue.h"

namespace vx {

// Keeps a web view's scheme answers from running far ahead of its page.
//
// The engine hands every piece of a scheme answer to the page's content process as a message of
// its own, and that process takes its messages in order: once megabytes of pieces wait there, a
// reply to one of the page's bridge calls waits behind all of them, for seconds. So no more than
// a window of bytes goes out unconfirmed; a trivial script evaluated in the page is the
// confirmation, since it is taken in order after the pieces sent before it. Main thread only.
class DeliveryPacer : public std::enable_shared_from_this<DeliveryPacer> {
public:
    static constexpr std::uint64_t kWindowBytes = 4u << 20;

    DeliveryPacer(WebKitWebView* view, const MainQueue& queue);
    DeliveryPacer(const DeliveryPacer&) = delete;
    DeliveryPacer& operator=(const DeliveryPacer&) = delete;

    // Whether more may go out now; when not, `wake` runs once there is room again.
    bool mayDeliver(std::function<void()> wake);
    void delivered(std::size_t bytes);

    // The view is going: from now on everything goes out at once.
    void detach();

private:
    void confirmDelivery();
    void confirmed(std::uint64_t upTo);
    std::uint64_t unconfirmed() const { return delivered_ - confirmed_; }

    WebKitWebView* view_;
    const MainQueue& queue_;
    std::uint64_t delivered_ = 0;
    std::uint64_t confirmed_ = 0;
    bool confirming_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace vx
