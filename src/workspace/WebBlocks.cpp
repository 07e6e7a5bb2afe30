/*
 * Lays live site views over a page's own web view, as the page describes them through bridge
 * calls. handleWebCall finds or makes the controller's WebBlocks and dispatches on the message's
 * "act". sync attaches the pass-through layer, sets its clip and visibility, then makes, moves and
 * shows block views, loads changed addresses, hides views whose ids are kept, and removes the
 * rest. Each block view's url and title changes go to report, which calls a function in the host
 * page once per distinct pair. views_ and reported_ share block ids as keys, and removeView and
 * clear keep them in step.
 */
#include "workspace/WebBlocks.h"

#include <vector>

#include "content/BrowserSites.h"
#include "content/WebAddress.h"
#include "core/ScriptCall.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"
#include "workspace/FloatingPanel.h"
#include "workspace/PageFullscreen.h"

namespace vx {

namespace {

// A message's number; 0 when missing or not a number.
double numberOf(const Json& object, const char* key) {
    if (!object.is_object()) return 0;
    auto found = object.find(key);
    // Integers pass is_number too, so {"x": 3} gives 3.0; a string such as "3" gives 0.
    return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

// None when the key is missing or not a string, so a numeric block id like 5 makes sync skip that
// block.
std::optional<std::string> textOf(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// {x, y, w, h}; a negative size counts as 0.
Rect rectOf(const Json& object) {
    // For example {"x": 10, "y": 20, "w": -5, "h": 30} gives {10, 20, 0, 30}; a missing clip gives
    // all zeros.
    return {numberOf(object, "x"), numberOf(object, "y"), std::max(numberOf(object, "w"), 0.0),
            std::max(numberOf(object, "h"), 0.0)};
}

const Json& memberOf(const Json& object, const char* key) {
    // The static null value lets callers hold a reference even when the member is absent.
    static const Json none;
    if (!object.is_object()) return none;
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// The message's blocks when every entry is an object, else none at all.
std::vector<Json> blocksOf(const Json& message) {
    const Json& blocks = memberOf(message, "blocks");
    if (!blocks.is_array()) return {};
    for (const auto& block : blocks) {
        // One non-object entry drops every block, so sync then treats each view as absent: kept
        // ids are hidden and the others removed.
        if (!block.is_object()) return {};
    }
    return blocks.get<std::vector<Json>>();
}

// The ids kept while not shown: the message's "ids" when every entry is a text, else the ids of
// the blocks.
std::set<std::string> keptIdsOf(const Json& message, const std::vector<Json>& blocks) {
    std::set<std::string> kept;
    const Json& ids = memberOf(message, "ids");
    // An array such as ["a", 1] fails and falls back to the blocks' ids; an empty array passes and
    // keeps nothing.
    if (ids.is_array() &&
        std::all_of(ids.begin(), ids.end(), [](const Json& id) { return id.is_string(); })) {
        for (const auto& id : ids) kept.insert(id.get<std::string>());
        return kept;
    }
    for (const auto& block : blocks) {
        if (auto id = textOf(block, "id")) kept.insert(*id);
    }
    return kept;
}

}  // namespace

WebBlocks::WebBlocks(AppContext& context, std::weak_ptr<WebViewController> host)
    : context_(context), host_(std::move(host)), layer_(context.platform.makePassThroughView()) {}

WebBlocks::~WebBlocks() {
    for (auto& [id, block] : views_) block->view->setOnPageChanged(nullptr);
}

void WebBlocks::install(AppContext& context) {
    // The context is captured by reference, so it must outlive pageServices; the one handler
    // serves every controller.
    context.pageServices.webBlocks = [&context](BridgeCall call) {
        handleWebCall(context, std::move(call));
    };
}

void WebBlocks::handleWebCall(AppContext& context, BridgeCall call) {
    WebViewController& controller = call.controller;
    // A controller holding no blocks, or blocks of another type, gets a new WebBlocks.
    auto blocks = std::dynamic_pointer_cast<WebBlocks>(controller.webBlocks());
    if (!blocks) {
        blocks = std::make_shared<WebBlocks>(context, controller.weak_from_this());
        controller.setWebBlocks(blocks);
    }
    // A missing or non-text "act" becomes empty, matches no act and gets the error.
    const std::string act = textOf(call.body, "act").value_or("");
    if (act == "sync") {
        blocks->sync(call.body);
    } else if (act == "nav") {
        blocks->navigate(textOf(call.body, "id").value_or(""),
                         textOf(call.body, "cmd").value_or(""));
    } else if (act == "clear") {
        blocks->clear();
    } else {
        call.reply.error(kUnknownWebCallError);
        return;
    }
    // Sent even when sync found no page or nav found no view.
    call.reply.value("ok");
}

WebViewConfiguration WebBlocks::blockConfiguration(WebViewDelegate* delegate) {
    // Made as the panels' site pages are, which also keeps a page's full screen inside its block.
    WebViewConfiguration configuration = FloatingPanel::siteViewConfiguration(1);
    configuration.delegate = delegate;
    configuration.backForwardGestures = true;
    configuration.inspectable = true;
    configuration.userScripts = {PageFullscreen::script()};
    return configuration;
}

WebView* WebBlocks::view(const std::string& id) const {
    auto found = views_.find(id);
    return found == views_.end() ? nullptr : found->second->view.get();
}

std::optional<std::string> WebBlocks::addressOf(const std::string& input) const {
    // The search page is read from settings at each call, so a changed setting applies to the next
    // address.
    return urlFromInput(input, BrowserSites::read(context_.settings).searchPage);
}

void WebBlocks::sync(const Json& message) {
    auto host = host_.lock();
    WebView* page = host ? host->webView() : nullptr;
    // With the controller gone or lacking a web view, nothing changes, not even the clip.
    if (!page) return;
    // clear detaches the layer, so the next sync attaches it again.
    if (!layer_->isAttached()) layer_->attach(*page);

    // The page view's own origin is that of the layer's container, so the clip is taken as is.
    const Rect clip = rectOf(memberOf(message, "clip"));
    if (layer_->clip() != clip) layer_->setClip(clip);
    // Only JSON true hides; 1 or "true" leaves the layer shown.
    layer_->setHidden(memberOf(message, "hidden") == Json(true));

    const std::vector<Json> blocks = blocksOf(message);
    const std::set<std::string> kept = keptIdsOf(message, blocks);
    std::set<std::string> present;
    for (const auto& block : blocks) {
        const auto id = textOf(block, "id");
        if (!id) continue;
        present.insert(*id);
        const auto url = textOf(block, "url");
        WebView* view = this->view(*id);
        const bool made = !view;
        if (made) view = makeView(*id, url).view.get();
        const Rect placed = rectOf(block);
        // Frames are relative to the clip: a block at (120, 80) with the clip at (100, 50) gets
        // (20, 30).
        const Rect frame{placed.x - clip.x, placed.y - clip.y, placed.width, placed.height};
        if (layer_->frameOf(*view) != frame) layer_->setFrame(*view, frame);
        // Brings back a view hidden as kept at an earlier sync.
        if (layer_->isBlockHidden(*view)) layer_->setBlockHidden(*view, false);
        // A view just made is loading that very address already.
        if (made || memberOf(block, "load") != Json(true) || !url) continue;
        // Compared as the engine writes addresses, so that one it rewrote ("http://a" shown as
        // "http://a/") is not loaded again at every sync.
        if (auto address = addressOf(*url);
            address && engineAddress(*address) != engineAddress(view->url())) {
            view->load(*address, kLoadTimeoutSeconds);
        }
    }

    for (auto entry = views_.begin(); entry != views_.end();) {
        if (present.contains(entry->first)) {
            ++entry;
        } else if (kept.contains(entry->first)) {
            layer_->setBlockHidden(*entry->second->view, true);
            ++entry;
        } else {
            // The next iterator is taken first because erasing invalidates only the erased one.
            auto next = std::next(entry);
            removeView(entry);
            entry = next;
        }
    }
}

WebBlocks::Block& WebBlocks::makeView(const std::string& id,
                                      const std::optional<std::string>& url) {
    auto block = std::make_unique<Block>();
    // The raw pointer stays valid after the unique_ptr moves into views_, since the Block itself
    // does not move.
    Block* made = block.get();
    block->delegate = std::make_unique<SiteViewDelegate>(
        context_.platform, *context_.downloadCenter, host_,
        SiteViewDelegate::Hooks{[made]() -> WebView* { return made->view.get(); }, nullptr});
    block->view = context_.platform.makeWebView(blockConfiguration(block->delegate.get()));
    WebView& view = *block->view;
    layer_->add(view);
    // Stored before the page-change callback is set, so report can find the view by id.
    views_[id] = std::move(block);
    view.setOnPageChanged([weak = weak_from_this(), id](PageChange change) {
        // Only url and title changes are reported; the weak self makes callbacks after destruction
        // do nothing.
        if (change != PageChange::url && change != PageChange::title) return;
        if (auto self = weak.lock()) self->report(id);
    });
    const auto address = url ? addressOf(*url) : std::nullopt;
    if (address) {
        view.load(*address, kLoadTimeoutSeconds);
    } else {
        // A missing url, or one addressOf cannot resolve, shows the new-tab page.
        view.loadHtml(newTabPage(BrowserSites::read(context_.settings)));
    }
    return *made;
}

void WebBlocks::removeView(std::map<std::string, std::unique_ptr<Block>>::iterator entry) {
    WebView& view = *entry->second->view;
    view.setOnPageChanged(nullptr);
    layer_->remove(view);
    // Erased so a later block with the same id reports its first page again.
    reported_.erase(entry->first);
    views_.erase(entry);
}

void WebBlocks::navigate(const std::string& id, const std::string& cmd) {
    WebView* view = this->view(id);
    if (!view) return;
    if (cmd == "back") {
        view->goBack();
    } else if (cmd == "forward") {
        view->goForward();
    } else if (cmd == "reload") {
        view->reload();
    } else if (cmd == "browser") {
        const std::string url = view->url();
        auto host = host_.lock();
        // An empty url or a gone controller opens nothing.
        if (!url.empty() && host) host->openBrowser(url, std::nullopt, true);
    }
}

void WebBlocks::clear() {
    while (!views_.empty()) removeView(views_.begin());
    reported_.clear();
    layer_->detach();
}

void WebBlocks::report(const std::string& id) {
    WebView* view = this->view(id);
    if (!view) return;
    const std::string url = view->url();
    // The new-tab page, about:blank and data addresses are nothing to tell.
    if (!url.starts_with("http")) return;
    const std::string title = view->pageState().title;
    std::string key = url + "\n" + title;
    auto& last = reported_[id];
    // The same url with a new title makes a new key and is reported again.
    if (last == key) return;
    // Recorded before the page check, so a pair dropped for lack of a page is not sent later.
    last = std::move(key);
    auto host = host_.lock();
    WebView* page = host ? host->webView() : nullptr;
    if (!page) return;
    page->evaluate(scriptCall(kReportFunction, {Json(id), Json{{"title", title}, {"url", url}}}));
}

}  // namespace vx
