#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Window.h"
#include "webhost/HostScene.h"
#include "webhost/UserActivity.h"

namespace vx {

struct AppContext;
class WebViewController;

// One ordinary window: a desktop window showing one page host, with the title and activity the
// host gives it.
class ShellScene final : public HostScene, public std::enable_shared_from_this<ShellScene> {
    struct Token {
        explicit Token() = default;
    };

  public:
    static constexpr const char* kDefaultTitle = "VX Office";
    static constexpr Size kMinimumSize{720, 560};
    static constexpr Size kDefaultSize{1200, 800};

    // Makes the window and its page host on `path` (the start page when none or refused), loads
    // the page and shows the window.
    static std::shared_ptr<ShellScene> open(AppContext& context,
                                            const std::optional<std::string>& path);
    ShellScene(Token, std::unique_ptr<Window> window);
    ~ShellScene() override;

    void setTitle(const std::string& title) override;
    void setUserActivity(UserActivity activity) override;
    void activate() override;

    Window& window() { return *window_; }
    const std::shared_ptr<WebViewController>& controller() const { return controller_; }
    const std::optional<UserActivity>& userActivity() const { return userActivity_; }

  private:
    // Declared first so it goes last: the window lets go of the page before the page goes.
    std::shared_ptr<WebViewController> controller_;
    std::unique_ptr<Window> window_;
    std::optional<UserActivity> userActivity_;
};

}  // namespace vx
