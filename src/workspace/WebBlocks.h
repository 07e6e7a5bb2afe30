#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/Json.h"
#include "platform/PassThroughView.h"
#include "platform/Rect.h"
#include "platform/WebView.h"
#include "webhost/BridgeCall.h"
#include "webhost/PageBlocks.h"
#include "workspace/SiteViewDelegate.h"

namespace vx {

struct AppContext;
class WebViewController;

// The live web sites a window's page shows inside itself: block views laid over the page's web
// view at the places the page gives, moved, hidden or removed at each new description, and the
// page told what each one shows. One per controller, made by the page's first "web" call and
// kept by the controller. Always held by a std::shared_ptr. Main thread only.
class WebBlocks final : public PageBlocks, public std::enable_shared_from_this<WebBlocks> {
public:
    static constexpr const char* kReportFunction = "vxWebBlock";
    static constexpr const char* kUnknownWebCallError = "Unknown web call";
    static constexpr double kLoadTimeoutSeconds = 60;

    WebBlocks(AppContext& context, std::weak_ptr<WebViewController> host);
    ~WebBlocks() override;
    WebBlocks(const WebBlocks&) = delete;
    WebBlocks& operator=(const WebBlocks&) = delete;

    // Serves the op "web" for every window of `context`.
    static void install(AppContext& context);
    // The op "web": "sync", "nav" and "clear" answer "ok" whatever they could do; any other act
    // an error. The controller's blocks are made first when it has none.
    static void handleWebCall(AppContext& context, BridgeCall call);

    // Places, moves, hides and removes the block views as the page describes them now: {clip,
    // hidden, blocks: [{id, url, x, y, w, h, load}], ids}. Missing or mistyped parts take the
    // defaults: a zero clip, shown, no blocks, the blocks' ids kept.
    void sync(const Json& message);
    // "back", "forward", "reload", or "browser" (the block's page in a new browser tab).
    void navigate(const std::string& id, const std::string& cmd);
    // Removes every block view and takes the layer off the page.
    void clear() override;

    // What every block view is built with, for `delegate`.
    static WebViewConfiguration blockConfiguration(WebViewDelegate* delegate);
    // The block view of `id`; none when there is none.
    WebView* view(const std::string& id) const;
    std::size_t count() const { return views_.size(); }
    const PassThroughView& layer() const { return *layer_; }

private:
    struct Block {
        std::unique_ptr<SiteViewDelegate> delegate;
        // After the delegate, so that it goes first.
        std::unique_ptr<WebView> view;
    };

    Block& makeView(const std::string& id, const std::optional<std::string>& url);
    void removeView(std::map<std::string, std::unique_ptr<Block>>::iterator entry);
    void report(const std::string& id);
    std::optional<std::string> addressOf(const std::string& input) const;

    AppContext& context_;
    const std::weak_ptr<WebViewController> host_;
    const std::unique_ptr<PassThroughView> layer_;
    std::map<std::string, std::unique_ptr<Block>> views_;
    // The last "url" + line feed + "title" told to the page, by block id.
    std::map<std::string, std::string> reported_;
};

}  // namespace vx
