/*
 * Table-driven tests for SitePolicy. forNavigation turns a URL's scheme and its new-window flag
 * into one of three outcomes: allow the load, cancel it and hand the URL outside, or cancel it and
 * load the URL again in the view. shouldDownload decides from the frame, disposition, MIME type
 * and suggested file name whether a response becomes a download. Each case runs under
 * SCOPED_TRACE, so a failure names its URL or label.
 */
#include <gtest/gtest.h>

#include "workspace/SitePolicy.h"

namespace vx {
namespace {

// One navigation row. The expected SitePolicy is compared whole with operator==. As the rows show,
// its second field holds a URL handed outside, and its third a URL loaded again in the view.
struct NavigationCase {
    const char* url;
    bool opensNewWindow;
    SitePolicy expected;
};

TEST(SitePolicyTest, NavigationsLoadLeaveOrDropByScheme) {
    const auto allow = NavigationPolicy::allow;
    const auto cancel = NavigationPolicy::cancel;
    // Scheme matching ignores case, as the HTTP and TEL rows show. A string with no colon, with a
    // digit first, or with nothing before the colon counts as having no scheme and is cancelled
    // with nothing handed on.
    const NavigationCase cases[] = {
        {"https://example.test/page", false, {allow, "", ""}},
        {"HTTP://example.test/", false, {allow, "", ""}},
        {"about:blank", false, {allow, "", ""}},
        {"data:text/html,hi", false, {allow, "", ""}},
        {"blob:https://example.test/1f", false, {allow, "", ""}},
        {"mailto:someone@example.test", false, {cancel, "mailto:someone@example.test", ""}},
        {"TEL:+123", false, {cancel, "TEL:+123", ""}},
        // The suite's own scheme, files and other desktop handlers never leave or load.
        {"vxoffice://app/writer/index.html", false, {cancel, "", ""}},
        {"file:///etc/passwd", false, {cancel, "", ""}},
        {"ssh://host", false, {cancel, "", ""}},
        {"javascript:alert(1)", false, {cancel, "", ""}},
        {"", false, {cancel, "", ""}},
        {"no scheme here", false, {cancel, "", ""}},
        {"1http://example.test/", false, {cancel, "", ""}},
        {"://example.test/", false, {cancel, "", ""}},
        // A new window loads in the same view, where this policy sees it again.
        {"https://example.test/popup", true, {cancel, "", "https://example.test/popup"}},
        {"mailto:x@example.test", true, {cancel, "", "mailto:x@example.test"}},
        {"", true, {cancel, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        NavigationAction action;
        action.url = c.url;
        action.opensNewWindow = c.opensNewWindow;
        EXPECT_EQ(SitePolicy::forNavigation(action), c.expected);
    }
}

struct ResponseCase {
    const char* what;
    NavigationResponse response;
    bool download;
};

// Builds a response for a fixed URL. The defaults describe a supported main-frame response with no
// disposition and no suggested name, so each case passes only the fields it changes.
NavigationResponse response(std::string mime, bool supported = true,
                            std::optional<std::string> disposition = std::nullopt,
                            std::string name = "", bool mainFrame = true) {
    NavigationResponse r;
    r.url = "https://example.test/x";
    r.isMainFrameMainResource = mainFrame;
    r.mimeType = std::move(mime);
    r.mimeTypeSupported = supported;
    r.contentDisposition = std::move(disposition);
    r.suggestedFileName = std::move(name);
    return r;
}

TEST(SitePolicyTest, ResponsesBecomeDownloadsInTheMainFrameOnly) {
    // A response never downloads outside the main frame. An attachment disposition in any case
    // downloads, and an inline one does not. An unshowable type downloads, and so does PDF even
    // when supported. Listed extensions match in any case but need a dot followed by text, so
    // "docx" alone or "file." does not count.
    const ResponseCase cases[] = {
        {"a page", response("text/html"), false},
        {"attachment", response("text/plain", true, "Attachment; filename=x.txt", "x.txt"), true},
        {"attachment in a frame",
         response("text/plain", true, "attachment; filename=x.txt", "x.txt", false), false},
        {"inline disposition", response("text/plain", true, "inline; filename=x.txt", "x.txt"),
         false},
        {"unshowable type", response("application/x-thing", false), true},
        {"unshowable in a frame", response("application/x-thing", false, {}, "", false), false},
        {"pdf, though shown", response("Application/PDF"), true},
        {"upper-case extension", response("application/octet-stream", true, {}, "Sheet.XLSX"),
         true},
        {"each listed extension", response("text/plain", true, {}, "a.vxl"), true},
        {"csv", response("text/plain", true, {}, "table.csv"), true},
        {"unlisted extension", response("text/plain", true, {}, "notes.txt"), false},
        {"extension only as a name", response("text/plain", true, {}, "docx"), false},
        {"trailing dot", response("text/plain", true, {}, "file."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SitePolicy::shouldDownload(c.response), c.download);
    }
}

}  // namespace
}  // namespace vx
