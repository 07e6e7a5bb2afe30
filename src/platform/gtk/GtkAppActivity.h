#pragma once

#include "platform/AppActivity.h"

typedef struct _GListModel GListModel;
typedef struct _GtkWindow GtkWindow;

namespace vx {

// The program's activity over every GTK toplevel window of the process: active while one of them
// has the keyboard focus. A change is reported once the focus has stayed put for a moment, so that
// the focus going from one of our windows to another, which leaves none focused in between, is
// none. Main thread only; may be made before GTK starts, and is used after.
class GtkAppActivity final : public AppActivity {
public:
    // How long the focus stays put before a change counts.
    static constexpr unsigned kSettleMilliseconds = 100;

    GtkAppActivity();
    ~GtkAppActivity() override;
    GtkAppActivity(const GtkAppActivity&) = delete;
    GtkAppActivity& operator=(const GtkAppActivity&) = delete;

    bool isActive() const override;
    void setOnChanged(std::function<void(bool active)> changed) override;

    struct Signals;

private:
    // Follows the windows from the first use on, when GTK runs.
    void startWatching() const;
    void watchWindows() const;
    void focusMoved();
    void settle();

    mutable GListModel* toplevels_ = nullptr;
    mutable bool reported_ = false;
    unsigned settleTimer_ = 0;
    std::function<void(bool)> changed_;
};

}  // namespace vx
