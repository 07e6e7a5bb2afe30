// The browser's captures into the Library: links, screenshots of the current tab, documents made
// of clippings, and pictures fetched for the Orb script. Each holds the browser weakly while it
// waits and skips its browser-side steps when the browser has gone; the page still gets its
// answer.
#include <random>
#include <utility>

#include "browser/BrowserTab.h"
#include "browser/BrowserViewController.h"
#include "content/DocStore.h"
#include "content/LibraryItem.h"
#include "core/Base64.h"
#include "core/PageScripts.h"
#include "core/PercentEncoding.h"
#include "core/ThreadCheck.h"
#include "core/Url.h"
#include "webhost/AppContext.h"
#include "webhost/BrowserOpener.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace {

constexpr const char* kLinkSavedToast = "Link saved to the Library";
constexpr const char* kScreenshotSavedToast = "Screenshot saved to the Library and copied";
constexpr const char* kNoPageError = "No page";
constexpr const char* kNoScreenshotError = "Could not take the screenshot";
// The store's error text is appended to this prefix: a failed write reporting "disk full" is shown
// as "Could not save: disk full".
constexpr const char* kCouldNotSaveError = "Could not save: ";
// The new document's id is appended to this, percent-encoded, to make the address the host loads.
constexpr const char* kEditorPage = "doc/editor.html?id=";
constexpr const char* kNotAPictureLinkError = "Not a picture link";
constexpr const char* kNotAPictureError = "Not a picture";
constexpr const char* kTooBigError = "Too big";

// Both bounds are inclusive. Every caller shares one generator, seeded from random_device on its
// first call.
int randomBetween(int low, int high) {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(generator);
}

// The part of the document in view, as the scroll script reports it.
std::optional<Rect> visibleArea(const ScriptResult& result) {
    // A script error, a null result or a non-object all yield nothing, so the caller answers with
    // an error instead of capturing.
    if (!result.ok() || !result.value() || !result.value()->is_object()) return std::nullopt;
    const Json& facts = *result.value();
    // All four keys must be present and numeric; one missing or textual rejects the whole result.
    for (const char* key : {"x", "y", "w", "h"}) {
        if (!facts.contains(key) || !facts[key].is_number()) return std::nullopt;
    }
    Rect area{facts["x"].get<double>(), facts["y"].get<double>(), facts["w"].get<double>(),
              facts["h"].get<double>()};
    // The negated form also rejects NaN, since NaN > 0 is false. A width of 0 with a height of 300
    // gives nothing.
    if (!(area.width > 0 && area.height > 0)) return std::nullopt;
    return area;
}

// The address of the page a tab shows; empty for none and for the new-tab page.
std::string pageAddress(const WebView& page) {
    auto url = page.url();
    return url == "about:blank" ? std::string() : url;
}

}  // namespace

void BrowserViewController::saveLinkToLibrary(const std::string& url, const WebView& page) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto host = host_.lock();
    // Without a host or a store the link is dropped silently, with no toast.
    if (!host || !host->store()) return;
    const auto written = host->store()->put(
        OfficeApp::orb, LibraryItem::kStore,
        LibraryItem::link(url, pageAddress(page), context_.platform.clock().nowMs()));
    toast(written.ok() ? kLinkSavedToast : kCouldNotSaveError + written.error());
}

void BrowserViewController::takeScreenshot(const std::string& topic, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // With no current tab the page is answered at once and no script runs.
    if (!current_) {
        reply.error(kNoPageError);
        return;
    }
    // The visible area, as the document places it, then a picture of exactly that.
    auto shared = std::make_shared<Reply>(std::move(reply));
    // The tab is held weakly, so the picture is always taken of the tab that reported the area,
    // even if another tab becomes current meanwhile.
    std::weak_ptr<BrowserTab> weakTab = current_;
    current_->webView().evaluate(
        composePageScript(page_scripts::kViewScroll), BrowserOpener::kOrbWorld,
        [weak = weak_from_this(), weakTab, topic, shared](ScriptResult result) {
            auto self = weak.lock();
            auto tab = weakTab.lock();
            auto area = visibleArea(result);
            if (!self || !tab || !area) {
                // If the script failed, its own error is passed on. If the script succeeded but
                // the area was unusable or the browser or tab has gone, the generic screenshot
                // error is sent.
                shared->error(result.ok() ? kNoScreenshotError : result.error());
                return;
            }
            tab->webView().capture(*area, [weak, weakTab, topic, shared](auto picture) {
                auto self = weak.lock();
                auto tab = weakTab.lock();
                // A capture failure is reported before checking whether the browser or tab still
                // exists.
                if (!picture.ok()) {
                    shared->error(picture.error());
                } else if (!self || !tab || !picture.value()) {
                    shared->error(kNoScreenshotError);
                } else {
                    // The Reply is moved out of the shared holder here. That is safe because this
                    // is the last use of it.
                    self->saveScreenshot(*picture.value(), tab->webView(), topic,
                                         std::move(*shared));
                }
            });
        });
}

void BrowserViewController::saveScreenshot(const PagePicture& picture, const WebView& page,
                                           const std::string& topic, Reply reply) {
    auto png = picture.png();
    auto host = host_.lock();
    // PNG encoding can fail, and that is reported with the same error as a missing host or store.
    if (!png || !host || !host->store()) {
        reply.error(kNoScreenshotError);
        return;
    }
    // The picture is copied to the pasteboard before the store write, so the clipboard holds it
    // even when saving fails.
    context_.platform.pasteboard().setImage(*png);
    auto item = LibraryItem::screenshot(*png, page.pageState().title, pageAddress(page), topic,
                                        context_.platform.clock().nowMs(), randomBetween(100, 999));
    const auto written = host->store()->put(OfficeApp::orb, LibraryItem::kStore, item);
    if (!written.ok()) {
        reply.error(kCouldNotSaveError + written.error());
        return;
    }
    toast(kScreenshotSavedToast);
    // On success the page gets the new item's id.
    reply.value(item["id"]);
}

void BrowserViewController::fetchPicture(const std::string& url, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    // A picture already inline as a data:image URL is returned unchanged, without any fetch.
    if (url.starts_with("data:image/")) {
        reply.value(url);
        return;
    }
    auto parsed = Url::parse(url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
        reply.error(kNotAPictureLinkError);
        return;
    }
    HttpRequest request{url, kPictureTimeoutSeconds, {}, kPictureMaxBytes};
    if (current_) {
        // The current tab's address is sent as Referer only when it parses as a URL.
        if (auto referer = current_->webView().url(); Url::parse(referer)) {
            request.headers.emplace_back("Referer", referer);
        }
    }
    auto& http = context_.platform.httpClient();
    auto shared = std::make_shared<Reply>(std::move(reply));
    // The callback touches only the HTTP client and the reply, so it needs no weak hold on the
    // browser.
    http.fetch(std::move(request), [&http, shared](Result<HttpResponse> answer) {
        if (!answer.ok()) {
            shared->error(answer.error());
            return;
        }
        const auto& response = answer.value();
        if (response.tooBig) {
            shared->error(kTooBigError);
            return;
        }
        // The type as the server wrote it, up to its parameters.
        auto type = response.contentType.substr(0, response.contentType.find(';'));
        if (!type.starts_with("image/")) {
            // A body that the client recognises as a picture is accepted despite a non-image type,
            // and is labelled image/png.
            if (!http.isPicture(response.body)) {
                shared->error(kNotAPictureError);
                return;
            }
            type = "image/png";
        }
        shared->value("data:" + type + ";base64," + base64::encode(response.body));
    });
}

void BrowserViewController::makeClippingDoc(const Json& body, Reply reply) {
    VX_MAIN_THREAD_ONLY(context_.platform.mainQueue());
    auto host = host_.lock();
    if (!host || !host->store()) {
        reply.error(kWindowClosingError);
        return;
    }
    const auto document = LibraryItem::clippingDocument(body, context_.platform.clock().nowMs(),
                                                        randomBetween(10000, 99999));
    const auto id = document["id"].get<std::string>();
    // The document is written through the store's handler as the doc app, under its own id.
    Json request{{"act", "put"},
                 {"store", "docs"},
                 {"key", id},
                 {"json", compactJson(document)},
                 {"app", "doc"}};
    auto shared = std::make_shared<Reply>(std::move(reply));
    host->store()->handle(
        std::move(request), OfficeApp::doc,
        Reply([weak = weak_from_this(), id, shared](std::optional<Json>,
                                                    std::optional<std::string> error) {
            if (error) {
                shared->error(*error);
                return;
            }
            if (auto self = weak.lock()) {
                // The browser leaves before the host loads the editor, and only if the controller
                // still exists.
                self->leave();
                if (auto shownHost = self->host_.lock()) {
                    // If percent-encoding fails, the raw id is used.
                    shownHost->load(kEditorPage + percentEncodeAlphanumerics(id).value_or(id));
                }
            }
            // The page is answered "ok" once the write succeeds, even if the browser has gone and
            // nothing was opened.
            shared->value("ok");
        }));
}

}  // namespace vx
