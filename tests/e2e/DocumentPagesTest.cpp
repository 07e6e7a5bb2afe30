/*
 * Drives the suite's app pages in a real web view through the fixture's controller and checks the
 * JSON records they leave in each app's store folder. Each test loads a page and waits for a
 * script condition to hold. It then acts through evaluated JavaScript or the page's vxCommand
 * hook, and polls the record file until it holds the expected values. A parameterised test runs
 * the new, type and save path once per app; the other tests cover renaming and listing, saving
 * when the page is left, and a record file that is not JSON.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "BridgeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

// The suite's own app pages over the real bridge: making, listing, editing and saving records.
class DocumentPagesTest : public BridgeFixture {
protected:
    // Loads `path` and waits for the editor of `app` to have read its document; its id.
    std::string openEditor(const std::string& app, const std::string& path) {
        // Both conditions must hold: the pathname shows that the editor page was reached, and the
        // loaded class shows that it has read its document.
        controller->loadPage(path);
        const bool ready =
            waitForScript("location.pathname === '/" + app +
                          "/editor.html' && document.body.classList.contains('loaded')");
        EXPECT_TRUE(ready) << "the editor of " << app << " never showed its document";
        // An empty id tells the caller that the editor never became ready; every caller asserts
        // against it.
        if (!ready) return {};
        auto id =
            evaluate(*controller->webView(), "new URLSearchParams(location.search).get('id')");
        // Any result that is not a string, such as null when the URL has no id, becomes an empty
        // id.
        return id.result && id.result->is_string() ? id.result->get<std::string>() : std::string();
    }

    // Types `text` into the field as a user would, which marks the document edited.
    void type(const std::string& selector, const std::string& text) {
        // Selector and text go through Json dump, so quotes and newlines reach the script as valid
        // string literals. Inputs and textareas take value, other elements innerText, and the
        // bubbling input event lets listeners on ancestors see the change.
        auto done = evaluate(*controller->webView(),
                             "(() => { const field = document.querySelector(" +
                                 Json(selector).dump() + "); const text = " + Json(text).dump() +
                                 "; if (field.tagName === 'TEXTAREA' || "
                                 "field.tagName === 'INPUT') field.value = text; "
                                 "else field.innerText = text; "
                                 "field.dispatchEvent(new Event('input', {bubbles: "
                                 "true})); return true; })()");
        // If the selector matches nothing, reading field.tagName throws, so the result is not true
        // and the script error is printed.
        EXPECT_EQ(done.result, Json(true)) << done.error.value_or("");
    }

    // The stored record, once it satisfies `holds`.
    std::optional<Json> recordOnceIt(const std::filesystem::path& file,
                                     const std::function<bool(const Json&)>& holds) {
        std::optional<Json> record;
        // The file is read and parsed again on every poll, so a missing file or text that does not
        // parse yet just counts as not yet.
        const bool held = waitFor([&] {
            auto text = readWholeFile(file);
            record = text ? parseJson(*text) : std::nullopt;
            return record && record->is_object() && holds(*record);
        });
        // On a timeout this returns nullopt even if some record was read, so callers never assert
        // on a stale one.
        return held ? record : std::nullopt;
    }
};

struct PageCase {
    const char* app;
    const char* store;
    // The data-field value is a dotted path into the record: a part starting with a digit indexes
    // an array, as in slides.0.title, and any other part is an object key, as in cells.B2.
    const char* field;  // the data-field of the editor's element
};

// Googletest uses this to print the parameter in failure messages.
void PrintTo(const PageCase& page, std::ostream* out) {
    *out << page.app << " " << page.field;
}

class DocumentPagesOfEveryAppTest : public DocumentPagesTest,
                                    public ::testing::WithParamInterface<PageCase> {};

// "New" makes a record with a fresh id and opens it; what is typed is saved by the save command.
TEST_P(DocumentPagesOfEveryAppTest, NewDocumentIsStoredAndSaved) {
    const PageCase& page = GetParam();
    const std::string id = openEditor(page.app, std::string(page.app) + "/index.html?new=1");
    ASSERT_FALSE(id.empty());
    // The orb app stores its records under items; every other app uses docs.
    const auto file = storeFolder(page.app, page.store) / (id + ".json");
    auto created = readWholeFile(file);
    ASSERT_TRUE(created) << "no record was made for " << id;
    // value_or turns text that does not parse into null, so the comparison fails instead of
    // throwing.
    EXPECT_EQ(parseJson(*created).value_or(Json())["id"], id);

    type(std::string("[data-field=\"") + page.field + "\"]", "Typed in the editor");
    evaluate(*controller->webView(), "window.vxCommand('save')");
    std::string path = page.field;
    auto saved = recordOnceIt(file, [&](const Json& record) {
        Json at = record;
        // The loop runs while begin is at most the size, so the part after the last dot is read
        // too, and end is clamped because find returns npos. For cells.B2 (8 characters), the
        // parts are cells (end 5) and then B2 (end 8), after which begin is 9 and the loop stops.
        for (std::size_t begin = 0; begin <= path.size();) {
            auto end = std::min(path.find('.', begin), path.size());
            std::string part = path.substr(begin, end - begin);
            if (at.is_array() && !part.empty() && std::isdigit(part[0])) {
                // An index past the end of the array gives null, so the record just fails the
                // check and polling continues.
                at = at.size() > std::stoul(part) ? at[std::stoul(part)] : Json();
            } else {
                // A missing key, or a value that is not an object, also gives null.
                at = at.is_object() ? at.value(part, Json()) : Json();
            }
            begin = end + 1;
        }
        return at == "Typed in the editor";
    });
    ASSERT_TRUE(saved) << "the text never reached the record";
    EXPECT_EQ((*saved)["id"], id);
    // The controller must know which document and which app are open, with the page's app name
    // mapped through officeAppFromRawValue.
    EXPECT_EQ(controller->docId(), id);
    EXPECT_EQ(controller->docApp(), officeAppFromRawValue(page.app));
}

// The last argument names each instance by its app, so a failure shows, for example,
// NewDocumentIsStoredAndSaved/sheets; app names must therefore stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Apps, DocumentPagesOfEveryAppTest,
    ::testing::Values(PageCase{"doc", "docs", "text"}, PageCase{"sheets", "docs", "cells.B2"},
                      PageCase{"slides", "docs", "slides.0.title"},
                      PageCase{"pdf", "docs", "notes"}, PageCase{"lumra", "docs", "text"},
                      PageCase{"orb", "items", "note"}, PageCase{"video", "docs", "note"},
                      PageCase{"files", "docs", "note"}),
    [](const auto& info) { return std::string(info.param.app); });

TEST_F(DocumentPagesTest, RenamedDocumentIsListedAndReopensWithItsText) {
    const std::string id = openEditor("doc", "doc/index.html?new=1");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(window->title(), "Untitled document");
    type("[data-doc-name]", "Minutes");
    type("[data-field=\"text\"]", "First line\nSecond line");
    // This clicks the page's own save button instead of sending vxCommand, so the button path is
    // covered too.
    evaluate(*controller->webView(), "document.querySelector('[data-action=\"save\"]').click()");
    const auto file = storeFolder("doc", "docs") / (id + ".json");
    ASSERT_TRUE(recordOnceIt(file, [](const Json& record) {
        return record.value("name", "") == "Minutes" &&
               record.value("text", "") == "First line\nSecond line";
    }));
    // The title follows the document name only after the save, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return window->title() == "Minutes"; })) << window->title();

    controller->loadPage("doc/index.html");
    ASSERT_TRUE(waitForScript("document.querySelectorAll('[data-doc-list] a').length === 1"));
    auto listed = evaluate(*controller->webView(),
                           "[...document.querySelectorAll('[data-doc-list] a')].map((link) => "
                           "[link.querySelector('.name').textContent, link.getAttribute('href')])");
    // The single list entry carries the name and a relative link to the editor with that id.
    EXPECT_EQ(listed.result, (Json::array({Json::array({"Minutes", "editor.html?id=" + id})})));
    // Back on the list, the window shows no document.
    ASSERT_TRUE(waitFor([&] { return window->title() == "Document"; })) << window->title();
    EXPECT_FALSE(controller->docId());

    // Reopening by id must give back the same id and show the text with its newline intact.
    ASSERT_EQ(openEditor("doc", "doc/editor.html?id=" + id), id);
    auto text =
        evaluate(*controller->webView(), "document.querySelector('[data-field=\"text\"]').value");
    EXPECT_EQ(text.result, Json("First line\nSecond line"));
}

TEST_F(DocumentPagesTest, EditsSurviveLeavingThePageThroughTheHost) {
    const std::string id = openEditor("doc", "doc/index.html?new=1");
    ASSERT_FALSE(id.empty());
    type("[data-field=\"text\"]", "Not saved by hand");
    // The controller asks the page to keep its work safe before it loads another page.
    controller->load("doc/index.html");
    ASSERT_TRUE(waitForScript("location.pathname === '/doc/index.html'"));
    // No save was asked for, so a record holding the typed text shows that the controller saved it
    // on leaving the page.
    auto record = recordOnceIt(storeFolder("doc", "docs") / (id + ".json"), [](const Json& record) {
        return record.value("text", "") == "Not saved by hand";
    });
    EXPECT_TRUE(record) << "the edit was lost";
}

TEST_F(DocumentPagesTest, RecordThatIsNoJsonHidesNoOtherAndOpensAsText) {
    const auto folder = storeFolder("doc", "docs");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(writeFileAtomically(folder / "broken.json", "plain words, not a record").ok());
    ASSERT_TRUE(
        writeFileAtomically(folder / "good.json", R"({"id":"good","name":"Good one"})").ok());

    // The store joins the texts as they are, so the list is no valid JSON as a whole.
    controller->loadPage("doc/index.html");
    // Exactly one link is expected: the good record is listed and the broken one is not.
    ASSERT_TRUE(waitForScript("document.querySelectorAll('[data-doc-list] a').length === 1"));
    auto listed = evaluate(*controller->webView(),
                           "document.querySelector('[data-doc-list] .name').textContent");
    EXPECT_EQ(listed.result, Json("Good one"));

    // The broken file still opens by its file name as the id.
    ASSERT_EQ(openEditor("doc", "doc/editor.html?id=broken"), "broken");
    auto text =
        evaluate(*controller->webView(), "document.querySelector('[data-field=\"text\"]').value");
    EXPECT_EQ(text.result, Json("plain words, not a record"));
    evaluate(*controller->webView(), "window.vxCommand('save')");
    // Saving rewrites the broken file as a proper record with its text and the id broken.
    EXPECT_TRUE(recordOnceIt(folder / "broken.json", [](const Json& record) {
        return record.value("text", "") == "plain words, not a record" &&
               record.value("id", "") == "broken";
    }));
}

}  // namespace
}  // namespace vx::e2e
