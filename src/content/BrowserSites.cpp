/*
 * Builds the browser's outside addresses from settings, falling back to built-in defaults field by
 * field, and renders the new-tab HTML page from them. read starts from defaults() and replaces the
 * search page, the quick links and the assistants separately, each only when its stored setting
 * passes; readSites turns down a whole list if any one entry is bad. newTabPage then passes every
 * value that came from settings through escaped() before it goes into element text or a
 * double-quoted attribute.
 */
#include "content/BrowserSites.h"

#include "core/Json.h"
#include "core/Settings.h"
#include "core/Url.h"

namespace vx {

namespace {

// All or nothing: an entry that is no object, lacks a text name or url, or has a url that fails
// isSiteAddress empties the whole result. For example, [{name:"A",url:good},{name:"B"}] gives {},
// not just A. A value that is not an array also gives an empty list.
std::vector<NamedSite> readSites(const Json& stored) {
    std::vector<NamedSite> sites;
    if (!stored.is_array()) return sites;
    for (const auto& entry : stored) {
        if (!entry.is_object()) return {};
        auto name = entry.find("name");
        auto url = entry.find("url");
        if (name == entry.end() || url == entry.end() || !name->is_string() || !url->is_string())
            return {};
        const auto& address = url->get_ref<const std::string&>();
        if (!isSiteAddress(address)) return {};
        sites.push_back(NamedSite{name->get<std::string>(), address});
    }
    return sites;
}

// Text for HTML, in element content and in quoted attribute values alike.
std::string escaped(const std::string& text) {
    std::string out;
    // The output is at least as long as the input, since each special character only grows it.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // The single quote is escaped as well, which LibraryItem::escapeHtml does not do.
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A fixed stylesheet, placed verbatim inside the page's <style> element; it holds no setting
// values, so it is not escaped.
constexpr const char* kPageStyle =
    ":root{color-scheme:light dark}"
    "html,body{margin:0;min-height:100%}"
    "body{font:16px system-ui,sans-serif;color:#fff;min-height:100vh;display:flex;"
    "justify-content:center;background:radial-gradient(circle at 0 0,rgba(120,170,255,.28),"
    "transparent 45%),linear-gradient(135deg,#253a63,#0f1729)}"
    "main{width:90%;max-width:640px;margin-top:14vh;text-align:center}"
    "h1{font-size:30px;margin:0 0 8px}"
    ".lead{color:#a9b8d6;font-size:14px;margin:0 0 28px}"
    "form{display:flex;gap:8px}"
    "input{flex:1;font-size:16px;padding:12px 14px;border:0;border-radius:12px;background:#fff;"
    "color:#111}"
    "button{font-size:16px;font-weight:bold;padding:0 18px;border:0;border-radius:12px;"
    "background:#6aa3ff;color:#fff}"
    "nav{display:flex;flex-wrap:wrap;justify-content:center;gap:8px;margin-top:28px}"
    "nav a{color:#fff;text-decoration:none;padding:7px 14px;border-radius:999px;"
    "background:rgba(255,255,255,.12)}"
    "nav a:hover{background:rgba(255,255,255,.22)}"
    "footer{color:#8797b8;font-size:12px;margin-top:40px}";

}  // namespace

// Fields follow BrowserSites' order: search page, quick links, assistants. read() starts from this
// value and overwrites only the fields whose settings pass.
BrowserSites BrowserSites::defaults() {
    return BrowserSites{
        "https://www.google.com/search",
        {
            {"Google", "https://www.google.com/"},
            {"YouTube", "https://www.youtube.com/"},
            {"Radiopaedia", "https://radiopaedia.org/"},
            {"PubMed", "https://pubmed.ncbi.nlm.nih.gov/"},
            {"Wikipedia", "https://www.wikipedia.org/"},
            {"✦ Claude", "https://claude.ai/new"},
            {"✦ ChatGPT", "https://chatgpt.com/"},
            {"✦ Perplexity", "https://www.perplexity.ai/"},
        },
        {
            {"Claude", "https://claude.ai/new"},
            {"ChatGPT", "https://chatgpt.com/"},
            {"Perplexity", "https://www.perplexity.ai/"},
        },
    };
}

BrowserSites BrowserSites::read(const Settings& settings) {
    auto sites = defaults();
    const auto searchPage = settings.get(kSearchPageKey);
    // The value must be text and pass isSiteAddress; a value of any other type, or an address that
    // fails, keeps the default search page.
    if (searchPage.is_string() && isSiteAddress(searchPage.get_ref<const std::string&>())) {
        sites.searchPage = searchPage.get<std::string>();
    }
    // An empty result covers both a rejected setting and a stored empty array, so both keep the
    // default list; this setting cannot clear the quick links to nothing.
    if (auto links = readSites(settings.get(kQuickLinksKey)); !links.empty()) {
        sites.quickLinks = std::move(links);
    }
    if (auto assistants = readSites(settings.get(kAssistantsKey)); !assistants.empty()) {
        sites.assistants = std::move(assistants);
    }
    return sites;
}

// The page is built by concatenation. The form's action is the search page, and the input named q
// makes a GET submission carry the query as q on that address. Setting values end up inside
// double-quoted attributes, where an unescaped quote would close the attribute early.
std::string newTabPage(const BrowserSites& sites) {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\">"
        "<title>New tab</title><style>";
    page += kPageStyle;
    page +=
        "</style></head><body><main><h1>VX Office browser</h1>"
        "<p class=\"lead\">Search, then save anything to your Library with the orb, or send "
        "it into a document.</p><form method=\"get\" action=\"";
    page += escaped(sites.searchPage);
    page +=
        "\"><input name=\"q\" placeholder=\"Search Google or type a web address\" "
        "autofocus autocomplete=\"off\"><button type=\"submit\">Search</button></form><nav>";
    for (const auto& link : sites.quickLinks) {
        // The url already passed isSiteAddress in read; escaping here only keeps the href
        // attribute and the link text well formed.
        page += "<a href=\"" + escaped(link.url) + "\">" + escaped(link.name) + "</a>";
    }
    // This fixed text does not go through escaped(), so its quotes are written as entities by
    // hand.
    page +=
        "</nav><footer>Click the orb (or press Ctrl+K) and say or type a command. "
        "&quot;help&quot; lists them all.</footer></main></body></html>";
    return page;
}

}  // namespace vx
