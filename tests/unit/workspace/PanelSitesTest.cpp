/*
 * Checks the site table that PanelSite::sites builds for each panel kind and how a per-site origin
 * setting replaces a site's origin. Each test gets a fresh private temp folder holding
 * settings.json, and the fixture removes it afterwards, so every test starts with no stored
 * origins. The tests cover the exact round trip of PanelKind raw values, the order, names, desktop
 * flags and search ability of each row, which origin values are taken or fall back to the default,
 * and how ask percent-encodes a question onto a site's search address.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/PrivateTempDir.h"
#include "core/Settings.h"
#include "workspace/PanelKind.h"
#include "workspace/PanelSite.h"

namespace vx {
namespace {

class PanelSitesTest : public ::testing::Test {
protected:
    // Deletes the folder and the settings file in it after each test, so no origin setting leaks
    // into the next test.
    ~PanelSitesTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_ = makePrivateTempDir("vx-sites-");
    // Declared after folder_, so folder_ is already made when the settings path is built from it.
    Settings settings_{folder_ / "settings.json"};
};

// The parse is exact: a change of case, a leading or trailing space or an unknown word each gives
// nullopt, while every kind in kAllPanelKinds survives rawValue then panelKindFromRaw.
TEST(PanelKindTest, TakesExactlyTheFourRawValues) {
    for (auto kind : kAllPanelKinds) EXPECT_EQ(panelKindFromRaw(rawValue(kind)), kind);
    for (const char* other : {"", "AI", "Mail", " ai", "games", "ai "}) {
        EXPECT_EQ(panelKindFromRaw(other), std::nullopt) << other;
    }
}

// Each row gives, position by position, the expected site name, its desktop flag and whether ask
// yields an address, so both the table order and the table size are pinned down.
TEST_F(PanelSitesTest, TableOrderNamesAndFlags) {
    struct Row {
        PanelKind kind;
        std::vector<std::string> names;
        std::vector<bool> desktop;
        std::vector<bool> asks;
    };
    const Row rows[] = {
        {PanelKind::ai,
         {"Claude", "ChatGPT", "Perplexity"},
         {false, false, false},
         {true, true, true}},
        {PanelKind::social,
         {"WhatsApp", "Instagram", "Facebook"},
         {true, false, false},
         {false, false, false}},
        {PanelKind::watch,
         {"Netflix", "Prime Video", "JioHotstar", "YouTube"},
         {true, true, true, true},
         {false, false, false, true}},
        {PanelKind::mail,
         {"Gmail", "Outlook", "Yahoo Mail"},
         {true, true, true},
         {true, false, false}},
    };
    for (const auto& row : rows) {
        const auto sites = PanelSite::sites(row.kind, settings_);
        ASSERT_EQ(sites.size(), row.names.size());
        for (std::size_t i = 0; i < sites.size(); ++i) {
            EXPECT_EQ(sites[i].name, row.names[i]);
            EXPECT_EQ(sites[i].desktop, row.desktop[i]) << sites[i].name;
            // ask returns an optional: a site with no search address gives nullopt for any
            // question, as every social site does here.
            EXPECT_EQ(sites[i].ask("x").has_value(), row.asks[i]) << sites[i].name;
            // With no origin settings stored, every default start address is https.
            EXPECT_TRUE(sites[i].url.starts_with("https://")) << sites[i].url;
        }
    }
}

// An origin setting is keyed by kind and site name and replaces only that site's origin, keeping
// the path of its default address and of its search address.
TEST_F(PanelSitesTest, AnOriginSettingMovesStartAndAskAddresses) {
    settings_.set(PanelSite::originKey(PanelKind::ai, "Perplexity"), "http://127.0.0.1:8123/");
    settings_.set(PanelSite::originKey(PanelKind::mail, "Gmail"), "https://mail.example");
    settings_.set(PanelSite::originKey(PanelKind::watch, "Prime Video"), "http://localhost:9");

    const auto ai = PanelSite::sites(PanelKind::ai, settings_);
    EXPECT_EQ(ai[2].url, "http://127.0.0.1:8123/");
    // The space in "a b" becomes %20 and is appended after "/search?q=" on the moved origin, with
    // no doubled slash after the origin's own trailing one.
    EXPECT_EQ(ai[2].ask("a b"), "http://127.0.0.1:8123/search?q=a%20b");
    // The others keep their services.
    EXPECT_EQ(ai[0].url.find("127.0.0.1"), std::string::npos);

    const auto mail = PanelSite::sites(PanelKind::mail, settings_);
    EXPECT_EQ(mail[0].url, "https://mail.example/mail/");
    // The search lands in the fragment.
    EXPECT_EQ(mail[0].ask("from:ann"), "https://mail.example/mail/u/0/#search/from:ann");
    EXPECT_EQ(PanelSite::sites(PanelKind::watch, settings_)[1].url, "http://localhost:9/");
    EXPECT_EQ(PanelSite::originKey(PanelKind::watch, "Prime Video"),
              "vx.panel.watch.origin.Prime Video");
}

// Each refused value leaves the first ai site at its default address: plain http off loopback,
// other schemes, any path, query, fragment or user part, the empty text and non-text JSON values
// all fall back.
TEST_F(PanelSitesTest, OnlySecureOrLoopbackOriginsAreTaken) {
    const auto key = PanelSite::originKey(PanelKind::ai, "Claude");
    const auto fallback = PanelSite::sites(PanelKind::ai, settings_)[0].url;
    const Json refused[] = {"http://example.com",
                            "file:///etc",
                            "https://example.com/path",
                            "https://example.com/?q=1",
                            "https://example.com/#x",
                            "https://user@example.com",
                            "javascript:alert(1)",
                            "",
                            "http://10.0.0.1",
                            42,
                            true,
                            Json::array({"https://a.example"})};
    for (const auto& value : refused) {
        settings_.set(key, value);
        EXPECT_EQ(PanelSite::sites(PanelKind::ai, settings_)[0].url, fallback) << value.dump();
    }
    // The bracketed IPv6 loopback with a port is taken, and the site's own path "/new" follows it.
    settings_.set(key, "http://[::1]:8080");
    EXPECT_EQ(PanelSite::sites(PanelKind::ai, settings_)[0].url, "http://[::1]:8080/new");
}

// ask encodes the whole question as one query value, so characters such as &, + , = and # cannot
// add parameters or a fragment.
TEST_F(PanelSitesTest, AskEncodesTheQuestionWhole) {
    const auto youtube = PanelSite::sites(PanelKind::watch, settings_)[3];
    // Asking with the empty text yields the bare prefix that every case below is compared against.
    const auto prefix = *youtube.ask("");
    EXPECT_TRUE(prefix.ends_with("/results?search_query=")) << prefix;
    struct Case {
        std::string question;
        std::string encoded;
    };
    // Worked values: "1+1=2" becomes "1%2B1%3D2", and the UTF-8 é becomes its two bytes %C3%A9; a
    // question that is not valid UTF-8 is asked as the empty text.
    const Case cases[] = {
        {"Q&A", "Q%26A"},
        {"1+1=2", "1%2B1%3D2"},
        {"caf\u00e9 #1", "caf%C3%A9%20%231"},
        // Not UTF-8: asked with the empty text.
        {"\xff", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(youtube.ask(c.question), prefix + c.encoded);
    // The first social site has no search address, so ask gives nullopt.
    EXPECT_EQ(PanelSite::sites(PanelKind::social, settings_)[0].ask("x"), std::nullopt);
}

}  // namespace
}  // namespace vx
