#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ShellScene.h"
#include "webhost/WindowRequests.h"

namespace vx {

struct AppContext;

// The application's windows: opens the first one and every window a page host asks for, and
// forgets a window once it has closed. Installs itself as the context's window requests for as
// long as it lives. Main thread only.
class OfficeShell final : public WindowRequests {
  public:
    explicit OfficeShell(AppContext& context);
    ~OfficeShell() override;
    OfficeShell(const OfficeShell&) = delete;
    OfficeShell& operator=(const OfficeShell&) = delete;

    // Opens a window on the start page.
    void start();

    bool supportsMultipleWindows() const override { return true; }
    void activate(std::weak_ptr<HostScene> scene) override;
    void requestScene(UserActivity activity, std::weak_ptr<HostScene> requester) override;

    // The open windows, oldest first.
    const std::vector<std::shared_ptr<ShellScene>>& scenes() const { return scenes_; }

  private:
    void openScene(const std::optional<std::string>& path);
    void forget(const std::weak_ptr<ShellScene>& scene);

    AppContext& context_;
    std::vector<std::shared_ptr<ShellScene>> scenes_;
    // Work posted to the main queue checks this, so none runs after the shell is gone.
    std::shared_ptr<OfficeShell*> self_;
};

}  // namespace vx
