/*
 * Tests how request URLs map to files and answers. It covers the start page under any host, pages
 * under www, the incoming folder, the deck JSON route and URLs that cannot be used at all. Most
 * cases are escapes that must answer 404: dot-dot segments, encoded dots and slashes, absolute
 * paths, NUL bytes, directories, and symlinks that point out of a route's own folder. The
 * constructor lays out the served files plus secret files outside them, and expectOk and
 * expectNotFound check the exact header set, the piece shape and the end state of each answer.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "SchemeFixture.h"
#include "fakes/FileKinds.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class LocalSchemeRouterTest : public SchemeFixture {
protected:
    // The secret files sit under root but outside www, as targets for the escape tests. "a..b.txt"
    // shows that two dots inside a name are not taken as a parent step.
    LocalSchemeRouterTest() {
        writeFile(www / "index.html", "<p>home</p>");
        writeFile(www / "sheets" / "index.html", "<p>sheets</p>");
        writeFile(www / "a..b.txt", "two dots");
        writeFile(root / "secret.txt", "secret");
        writeFile(root / "www-private" / "secret.txt", "secret");
    }

    static void expectOk(const FakeSchemeTask& task, std::string_view body, std::string_view type,
                         std::string_view cache) {
        // ASSERT ends only this helper on a wrong status; the calling test goes on.
        ASSERT_EQ(task.status, 200) << task.url();
        EXPECT_EQ(task.body(), body) << task.url();
        EXPECT_EQ(task.responseHeaders,
                  (HeaderFields{{"Content-Type", std::string(type)},
                                {"Cache-Control", std::string(cache)},
                                {"Content-Length", std::to_string(body.size())}}))
            << task.url();
        // A small page comes as exactly one piece, whose length matches Content-Length.
        EXPECT_EQ(task.pieces.size(), 1u);
        EXPECT_TRUE(task.finished);
    }

    // Not found is a finished answer, not a failure, so the task's failure stays empty.
    static void expectNotFound(const FakeSchemeTask& task) {
        EXPECT_EQ(task.status, 404) << task.url();
        EXPECT_EQ(task.responseHeaders, (HeaderFields{{"Content-Type", "text/plain"}}));
        EXPECT_EQ(task.pieces, std::vector<std::string>{""});
        EXPECT_TRUE(task.finished);
        EXPECT_FALSE(task.failure);
    }
};

TEST_F(LocalSchemeRouterTest, StartPageWhateverTheHost) {
    // The host is ignored, and an empty path, with or without a slash, means index.html.
    for (const char* url : {"vxoffice://app/", "vxoffice://app", "vxoffice://elsewhere/",
                            "vxoffice://app/index.html"}) {
        expectOk(*request(url), "<p>home</p>", "text/html; charset=utf-8", "no-cache");
    }
}

TEST_F(LocalSchemeRouterTest, PagesOfAppFoldersAndNamesWithTwoDots) {
    // The query is dropped and repeated slashes are collapsed before the file is looked up.
    expectOk(*request("vxoffice://app/sheets/index.html?new=1"), "<p>sheets</p>",
             "text/html; charset=utf-8", "no-cache");
    expectOk(*request("vxoffice://app//sheets//index.html"), "<p>sheets</p>",
             "text/html; charset=utf-8", "no-cache");
    expectOk(*request("vxoffice://app/a..b.txt"), "two dots", "text/plain; charset=utf-8",
             "no-cache");
}

TEST_F(LocalSchemeRouterTest, NothingOutsideTheServedFoldersAndNothingMissing) {
    // Symlinks are made to a file outside www, to a private folder next to it, and from incoming
    // up to root itself.
    fs::create_symlink(root / "secret.txt", www / "outside.txt");
    fs::create_symlink(root / "www-private", www / "neighbour");
    fs::create_symlink(root, incoming / "up");
    const std::string absoluteSecret = (root / "secret.txt").string();
    for (const std::string& url : std::vector<std::string>{
             "vxoffice://app/../secret.txt",
             "vxoffice://app/sheets/../../secret.txt",
             "vxoffice://app/%2E%2E/secret.txt",
             "vxoffice://app/sheets/%2E%2E/index.html",
             "vxoffice://app/incoming/../../secret.txt",
             "vxoffice://app/outside.txt",
             "vxoffice://app/neighbour/secret.txt",
             "vxoffice://app/incoming/up/secret.txt",
             "vxoffice://app/" + absoluteSecret,
             "vxoffice://app/%2F" + absoluteSecret.substr(1),
             "vxoffice://app/missing.html",
             // The system would open index.html, which must not pass for an image.
             "vxoffice://app/index.html%00.png",
             "vxoffice://app/sheets/index.html%00",
             "vxoffice://app/%00",
             "vxoffice://app/sheets",
             "vxoffice://app/incoming/",
         }) {
        // Every one of these, including a request for a folder or a path with an embedded NUL,
        // must give the same plain 404.
        expectNotFound(*request(url));
    }
}

// Symlinks between www and incoming, in both directions and with both absolute and relative
// targets, are refused even though each target lies in a served folder; each route serves only
// files that resolve inside its own folder.
TEST_F(LocalSchemeRouterTest, EachRouteServesOnlyFromItsOwnFolder) {
    writeFile(incoming / "note.txt", "note");
    fs::create_directory_symlink(incoming, www / "inbox");
    fs::create_symlink(incoming / "note.txt", www / "note.txt");
    fs::create_symlink(fs::path("..") / "tmp" / "incoming" / "note.txt", www / "relative.txt");
    fs::create_directory_symlink(www, incoming / "site");
    fs::create_symlink(www / "index.html", incoming / "home.html");
    fs::create_symlink(fs::path("..") / ".." / "www" / "index.html", incoming / "up.html");
    struct Case {
        const char* url;
        std::optional<std::string> body;  // nothing: not found
    };
    for (const Case& c : {
             Case{"vxoffice://app/incoming/note.txt", "note"},
             Case{"vxoffice://app/index.html", "<p>home</p>"},
             // A page's path that leads into the incoming folder.
             Case{"vxoffice://app/inbox/note.txt", std::nullopt},
             Case{"vxoffice://app/note.txt", std::nullopt},
             Case{"vxoffice://app/relative.txt", std::nullopt},
             // An incoming file's path that leads into www.
             Case{"vxoffice://app/incoming/site/index.html", std::nullopt},
             Case{"vxoffice://app/incoming/home.html", std::nullopt},
             Case{"vxoffice://app/incoming/up.html", std::nullopt},
         }) {
        const auto task = request(c.url);
        if (c.body) {
            ASSERT_EQ(task->status, 200) << c.url;
            EXPECT_EQ(task->body(), *c.body) << c.url;
        } else {
            expectNotFound(*task);
        }
    }
}

// Incoming html and svg, in any letter case, become text/plain with no-store. Other incoming types
// keep their real type and no-cache, and the same svg under www keeps image/svg+xml.
TEST_F(LocalSchemeRouterTest, IncomingFilesAreServedWithMarkupAsPlainText) {
    writeFile(incoming / "page.html", "<script>alert(1)</script>");
    writeFile(incoming / "drawing.SVG", "<svg/>");
    writeFile(incoming / "PHOTO.PNG", "png");
    writeFile(incoming / "notes.md", "# notes");
    writeFile(www / "icon.svg", "<svg/>");

    expectOk(*request("vxoffice://app/incoming/page.html"), "<script>alert(1)</script>",
             "text/plain; charset=utf-8", "no-store");
    expectOk(*request("vxoffice://app/incoming/drawing.SVG"), "<svg/>", "text/plain; charset=utf-8",
             "no-store");
    expectOk(*request("vxoffice://app/incoming/PHOTO.PNG"), "png", "image/png", "no-cache");
    expectOk(*request("vxoffice://app/incoming/notes.md"), "# notes",
             "text/markdown; charset=utf-8", "no-cache");
    // Pages of www are never turned into plain text.
    expectOk(*request("vxoffice://app/icon.svg"), "<svg/>", "image/svg+xml", "no-cache");
}

TEST_F(LocalSchemeRouterTest, EmptyFileIsServedWithLengthZero) {
    // expectOk still requires one piece, so an empty file gives Content-Length "0" and a single
    // empty piece.
    writeFile(www / "empty.css", "");
    expectOk(*request("vxoffice://app/empty.css"), "", "text/css; charset=utf-8", "no-cache");
}

TEST_F(LocalSchemeRouterTest, OnlyRegularFilesAreServedInWwwAndTheIncomingFolder) {
    // A FIFO opened for a blocking read would hold its reader until someone writes to it.
    for (const auto& [base, folder] :
         {std::pair{std::string("vxoffice://app/kinds/"), www / "kinds"},
          std::pair{std::string("vxoffice://app/incoming/"), incoming}}) {
        // Every file kind is tried in both folders, and only the regular one is served.
        for (const FileKind kind : kAllFileKinds) {
            const std::string name = "item-" + std::to_string(static_cast<int>(kind)) + ".txt";
            makeFileOfKind(folder / name, kind, "body");
            SCOPED_TRACE(::testing::Message() << base << name << ": " << kind);
            const auto task = request(base + name);
            if (kind == FileKind::regular) {
                expectOk(*task, "body", "text/plain; charset=utf-8", "no-cache");
            } else {
                expectNotFound(*task);
            }
        }
    }
}

TEST_F(LocalSchemeRouterTest, RequestWithoutUsableUrlFails) {
    for (const char* url : {"", "not a url"}) {
        // A URL that cannot be parsed fails with badURL before any response, so there is no status
        // and no piece.
        const auto task = request(url);
        EXPECT_EQ(task->failure, SchemeError::badURL) << url;
        EXPECT_FALSE(task->status);
        EXPECT_TRUE(task->pieces.empty());
    }
}

// The deck route is matched inside any folder. With no deck the body is the four bytes "null"; the
// deck string {"slides":[1,2]} is 16 bytes long.
TEST_F(LocalSchemeRouterTest, DeckInAnyFolderIsNullUntilOneIsPresented) {
    for (const char* url :
         {"vxoffice://app/__audience/deck.json", "vxoffice://app/slides/__audience/deck.json"}) {
        deck->deck.reset();
        const auto none = request(url);
        EXPECT_EQ(none->status, 200);
        EXPECT_EQ(none->responseHeaders,
                  (HeaderFields{{"Content-Type", "application/json; charset=utf-8"},
                                {"Content-Length", "4"},
                                {"Cache-Control", "no-store"}}));
        EXPECT_EQ(none->body(), "null");
        EXPECT_TRUE(none->finished);

        deck->deck = R"({"slides":[1,2]})";
        const auto some = request(url);
        EXPECT_EQ(some->body(), *deck->deck);
        EXPECT_EQ(some->responseHeaders.at("Content-Length"), "16");
    }
}

}  // namespace
}  // namespace vx::test
