/*
 * Checks how bridge calls for printing, files and update checks reach the page services. The
 * fixture replaces each service in the context with a lambda that stores what it was given in a
 * member and replies with a fixed value. Each test sends a JSON body through BridgeFixture's send,
 * then reads the reply and those members. Printing fills printed_, the files and downloads
 * services fill filesAct_, and the update check fills updatePage_. A member left empty means the
 * call never reached that service.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BridgeFixture.h"
#include "webhost/DownloadPage.h"

namespace vx::test {
namespace {

// What the print and update services were handed.
struct PrintRequest {
    // Which print service was called: "pdf", "layout" or "page", as set by the lambdas in the
    // fixture.
    std::string kind;
    std::string title;
    // Only the pdf service fills this. The layout and page services leave it empty, just as the
    // fields below stay empty for services that don't take them.
    std::optional<std::string> pdf;
    std::optional<Json> layout;
    std::optional<Json> margins;
    std::optional<Json> size;
};

class ServiceHandOffTest : public BridgeFixture {
protected:
    // Each lambda answers its BridgeCall, so the fixed value comes back as send's result, which
    // the tests compare.
    ServiceHandOffTest() {
        auto& services = context_.pageServices;
        services.printPdf = [this](std::string pdf, std::string title, BridgeCall call) {
            printed_ = PrintRequest{"pdf", std::move(title), std::move(pdf), {}, {}, {}};
            call.reply.value("printed");
        };
        services.printLayout = [this](std::string title, Json layout, BridgeCall call) {
            printed_ = PrintRequest{"layout", std::move(title), {}, std::move(layout), {}, {}};
            call.reply.value("printed");
        };
        services.printPage = [this](std::string title, std::optional<Json> margins,
                                    std::optional<Json> size, BridgeCall call) {
            printed_ =
                PrintRequest{"page", std::move(title), {}, {}, std::move(margins), std::move(size)};
            call.reply.value("printed");
        };
        // The plain files service and the downloads service both write filesAct_, the latter
        // prefixed with "downloads:" and the act, so FilesActTest can tell which one took a body.
        services.files = [this](BridgeCall call) {
            filesAct_ = "files";
            call.reply.value("ok");
        };
        services.downloads = [this](std::string act, BridgeCall call) {
            filesAct_ = "downloads:" + act;
            call.reply.value("ok");
        };
        services.checkForUpdate = [this](std::string page, BridgeCall call) {
            updatePage_ = std::move(page);
            call.reply.value("checked");
        };
    }

    // Stays empty unless a print service ran, which is what NoPdfTest checks.
    std::optional<PrintRequest> printed_;
    std::string filesAct_;
    std::optional<std::string> updatePage_;
};

// --- printPdf ---------------------------------------------------------------------------------

TEST_F(ServiceHandOffTest, PrintPdfHandsOnTheDecodedBytesAndTheTitle) {
    // The b64 field is base64 text, and the service receives the decoded bytes checked below, not
    // the text.
    auto titled = send(Json{{"op", "printPdf"}, {"b64", "JVBERi0xLjQ="}, {"title", "Deck"}});
    ASSERT_TRUE(printed_);
    EXPECT_EQ(titled->value, Json("printed"));
    EXPECT_EQ(printed_->pdf, "%PDF-1.4");
    EXPECT_EQ(printed_->title, "Deck");

    // A title that is not a string is replaced by "PDF" rather than failing the call.
    send(Json{{"op", "printPdf"}, {"b64", "JVBERi0xLjQ="}, {"title", 7}});
    EXPECT_EQ(printed_->title, "PDF");
}

class NoPdfTest : public ServiceHandOffTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoPdfTest, AnswersNoPdfToPrintAndPrintsNothing) {
    auto answer = send(Json::parse(GetParam()));

    EXPECT_EQ(answer->error, "No PDF to print") << GetParam();
    EXPECT_FALSE(printed_);
}

// The bodies have no b64, a number, a space inside, a character outside the base64 alphabet, a
// length that isn't a multiple of four, and a trailing newline. Each is refused as a whole, with
// no lenient decoding of the valid part.
INSTANTIATE_TEST_SUITE_P(Bodies, NoPdfTest,
                         ::testing::Values(R"({"op":"printPdf"})", R"({"op":"printPdf","b64":5})",
                                           R"({"op":"printPdf","b64":"JVBER i0="})",
                                           R"({"op":"printPdf","b64":"JVBERi0*"})",
                                           R"({"op":"printPdf","b64":"JVBERi0"})",
                                           R"({"op":"printPdf","b64":"JVBERi0=\n"})"));

// --- print ------------------------------------------------------------------------------------

struct PrintTitleCase {
    std::string pageUrl;
    Json body;
    std::string title;
};

class PrintTitleTest : public ServiceHandOffTest,
                       public ::testing::WithParamInterface<PrintTitleCase> {};

TEST_P(PrintTitleTest, IsTheBodysTitleElseTheSenderAppsElseDocument) {
    // The fallback title is taken from the sender's app, which is read from the page URL set here.
    viewOf(*shown_.controller).setUrl(GetParam().pageUrl);

    send(GetParam().body);

    ASSERT_TRUE(printed_);
    EXPECT_EQ(printed_->title, GetParam().title);
}

// A string title wins even when it is empty. A missing or non-string title falls back to the app's
// name: sheets gives Spreadsheet, slides gives Presentation, and a URL with no app path gives
// Document.
INSTANTIATE_TEST_SUITE_P(
    Titles, PrintTitleTest,
    ::testing::Values(
        PrintTitleCase{
            "vxoffice://app/sheets/index.html", {{"op", "print"}, {"title", "Q1"}}, "Q1"},
        PrintTitleCase{"vxoffice://app/sheets/index.html", {{"op", "print"}, {"title", ""}}, ""},
        PrintTitleCase{"vxoffice://app/sheets/index.html", {{"op", "print"}}, "Spreadsheet"},
        PrintTitleCase{
            "vxoffice://app/slides/index.html", {{"op", "print"}, {"title", 1}}, "Presentation"},
        PrintTitleCase{"vxoffice://app/index.html", {{"op", "print"}}, "Document"}));

TEST_F(ServiceHandOffTest, PrintWithALayoutObjectPrintsTheLayout) {
    // A layout that is an object selects printLayout, and the margins sent alongside are not part
    // of what that service receives.
    send(Json{{"op", "print"}, {"layout", {{"pages", 2}}}, {"margins", {{"top", 1}}}});

    ASSERT_TRUE(printed_);
    EXPECT_EQ(printed_->kind, "layout");
    EXPECT_EQ(printed_->layout, Json({{"pages", 2}}));
}

TEST_F(ServiceHandOffTest, PrintWithoutALayoutPrintsThePageWithObjectMarginsAndSizeOnly) {
    // A layout that is not an object falls through to printPage, which passes on margins and size
    // only when they are objects. The margins object arrives, while the string size becomes
    // nullopt.
    send(Json{{"op", "print"}, {"layout", "a4"}, {"margins", {{"top", 1}}}, {"size", "a4"}});

    ASSERT_TRUE(printed_);
    EXPECT_EQ(printed_->kind, "page");
    EXPECT_EQ(printed_->margins, Json({{"top", 1}}));
    EXPECT_EQ(printed_->size, std::nullopt);
}

// --- files ------------------------------------------------------------------------------------

struct FilesActCase {
    Json act;
    std::string servedBy;
};

class FilesActTest : public ServiceHandOffTest,
                     public ::testing::WithParamInterface<FilesActCase> {};

TEST_P(FilesActTest, ActsEndingWithDownloadGoToTheDownloads) {
    Json body{{"op", "files"}};
    // A null act leaves the key out of the body, so this case tests a body with no act at all.
    if (!GetParam().act.is_null()) body["act"] = GetParam().act;

    send(body);

    EXPECT_EQ(filesAct_, GetParam().servedBy) << GetParam().act;
}

// Only a case-sensitive suffix "Download" routes to downloads: "listDownload" and "Download" do,
// while "download" and "Downloads" don't. An absent or numeric act goes to the plain files
// service.
INSTANTIATE_TEST_SUITE_P(Acts, FilesActTest,
                         ::testing::Values(FilesActCase{"listDownload", "downloads:listDownload"},
                                           FilesActCase{"Download", "downloads:Download"},
                                           FilesActCase{"download", "files"},
                                           FilesActCase{"Downloads", "files"},
                                           FilesActCase{"list", "files"},
                                           FilesActCase{nullptr, "files"},
                                           FilesActCase{5, "files"}));

// --- update -----------------------------------------------------------------------------------

TEST_F(ServiceHandOffTest, UpdateChecksAgainstTheDownloadPageSetting) {
    // With no setting stored, the built-in download page is the one checked.
    send(Json{{"op", "update"}});
    EXPECT_EQ(updatePage_, "https://vxoffice.app/download/");

    // A stored page replaces the built-in one, and the act field doesn't change the route.
    settings_.set(DownloadPage::kSettingKey, "https://downloads.example.org/vx/");
    auto answer = send(Json{{"op", "update"}, {"act", "check"}});
    EXPECT_EQ(updatePage_, "https://downloads.example.org/vx/");
    EXPECT_EQ(answer->value, Json("checked"));
    // The check only hands the page to the service, and nothing is opened on the platform.
    EXPECT_TRUE(platform_.openedURIs().empty());
}

}  // namespace
}  // namespace vx::test
