/*
 * Drives the documents store through db calls posted from the test page and checks both each
 * answer and the record files left on disk. SetUp opens the page before every test. expectAnswers
 * sends a list of calls as one runSteps run and compares the answers by position, and recordFiles
 * lists a store folder's file names in sorted order. The tests cover put, get, all and del;
 * refusals and which of them write nothing; which app's store a named app reaches; and records
 * long enough to cross the bridge in several parts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "core/Files.h"

namespace vx::e2e {
namespace {

// One bridge call and what the page must get back: {value} or {error}.
struct Call {
    const char* what;
    Json body;
    // The whole expected result object, {value} or {error}, compared for equality.
    Json answer;
};

// Adds op and act to the given fields, overwriting any already there; db("get", {{"key", "a"}})
// gives {"key":"a","op":"db","act":"get"}.
Json db(const std::string& act, Json fields = Json::object()) {
    fields["op"] = "db";
    fields["act"] = act;
    return fields;
}

Json ok() {
    return Json{{"value", "ok"}};
}
Json value(const std::string& text) {
    return Json{{"value", text}};
}
Json error(const std::string& text) {
    return Json{{"error", text}};
}

// A page of the test folder names no app, so the calls name theirs.
class BridgeRecordsTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        if (HasFatalFailure()) return;
        // Every test starts with the step runner defined, so expectAnswers can be called at once.
        open("test/bridge.html", "window.__vxRunSteps");
    }

    // Runs the calls through the page and checks every answer.
    void expectAnswers(const std::vector<Call>& calls) {
        Json steps = Json::array();
        for (const auto& call : calls) steps.push_back(Json{{"call", call.body}});
        // All calls go in one run, in order, so each later call sees what the earlier ones wrote.
        Json results = runSteps(steps);
        ASSERT_TRUE(results.is_array()) << results.dump();
        ASSERT_EQ(results.size(), calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(results[i], calls[i].answer) << calls[i].what;
        }
    }

    std::vector<std::string> recordFiles(const std::string& app, const std::string& store) const {
        std::vector<std::string> names;
        // The error_code form means a store folder that was never created gives an empty list
        // instead of throwing.
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(storeFolder(app, store), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration order is unspecified; sorting makes the comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(BridgeRecordsTest, PutGetListAndDeleteRecords) {
    const std::string letter = "Letter (final).docx";
    expectAnswers({
        {"put under a key that needs encoding",
         db("put",
            {{"app", "doc"}, {"store", "docs"}, {"key", letter}, {"json", R"({"name":"Letter"})"}}),
         ok()},
        {"get gives back the exact text",
         db("get", {{"app", "doc"}, {"store", "docs"}, {"key", letter}}),
         value(R"({"name":"Letter"})")},
        {"put",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", "second"}, {"json", R"({"n":2})"}}),
         ok()},
        {"put again to the same key",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", "second"}, {"json", R"({"n":3})"}}),
         ok()},
        {"the second text wins", db("get", {{"app", "doc"}, {"store", "docs"}, {"key", "second"}}),
         value(R"({"n":3})")},
        {"an empty text is stored",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", "blank"}, {"json", ""}}), ok()},
        {"and read back as empty", db("get", {{"app", "doc"}, {"store", "docs"}, {"key", "blank"}}),
         value("")},
        {"a missing record reads as empty",
         db("get", {{"app", "doc"}, {"store", "docs"}, {"key", "nothing"}}), value("")},
    });
    // A file is the percent-encoded key plus ".json". In "Letter (final).docx" the space,
    // parentheses and dot become %20, %28, %29 and %2E, while "second" stays as written. The empty
    // text still gets a file, and the missing "nothing" gets none, so a get writes nothing.
    // Upper-case L sorts before the lower-case names.
    EXPECT_EQ(recordFiles("doc", "docs"),
              (std::vector<std::string>{"Letter%20%28final%29%2Edocx.json", "blank.json",
                                        "second.json"}));
    // The second put to "second" replaced the file's whole content.
    EXPECT_EQ(readWholeFile(storeFolder("doc", "docs") / "second.json"), R"({"n":3})");

    // "all" joins the texts in no set order and leaves out the empty record.
    Json listed =
        runSteps(Json::array({Json{{"call", db("all", {{"app", "doc"}, {"store", "docs"}})}}}));
    ASSERT_TRUE(listed.is_array() && listed[0].contains("value")) << listed.dump();
    // The value of "all" is the text of a JSON array. Parsing it and dumping each record again
    // lets the comparison ignore order.
    auto records = parseJson(listed[0]["value"].get<std::string>());
    ASSERT_TRUE(records && records->is_array()) << listed.dump();
    std::vector<std::string> texts;
    for (const auto& record : *records) texts.push_back(record.dump());
    std::sort(texts.begin(), texts.end());
    // Two records, not three: the empty text of "blank" is left out of the listing.
    EXPECT_EQ(texts, (std::vector<std::string>{R"({"n":3})", R"({"name":"Letter"})"}));

    expectAnswers({
        {"del", db("del", {{"app", "doc"}, {"store", "docs"}, {"key", letter}}), ok()},
        {"a deleted record reads as empty",
         db("get", {{"app", "doc"}, {"store", "docs"}, {"key", letter}}), value("")},
        {"deleting it again is no error",
         db("del", {{"app", "doc"}, {"store", "docs"}, {"key", letter}}), ok()},
    });
    // Only the letter's file is gone; deleting a key that no longer exists still answered ok.
    EXPECT_EQ(recordFiles("doc", "docs"), (std::vector<std::string>{"blank.json", "second.json"}));
}

TEST_F(BridgeRecordsTest, RefusedCallsAnswerTheirErrorsAndWriteNothing) {
    // The key length bound: 199 characters are accepted and 200 refused. 'k' needs no encoding, so
    // the accepted file is the key plus ".json".
    const std::string longest(199, 'k');
    const std::string tooLong(200, 'k');
    expectAnswers({
        {"a store of another app",
         db("put", {{"app", "doc"}, {"store", "items"}, {"key", "a"}, {"json", "{}"}}),
         error("Bad record")},
        {"no json", db("put", {{"app", "doc"}, {"store", "docs"}, {"key", "a"}}),
         error("Bad record")},
        {"json that is no text",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", "a"}, {"json", 5}}),
         error("Bad record")},
        {"the empty key",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", ""}, {"json", "{}"}}),
         error("Bad record")},
        {"a key of 200 characters",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", tooLong}, {"json", "{}"}}),
         error("Bad record")},
        {"a key of 199 characters",
         db("put", {{"app", "doc"}, {"store", "docs"}, {"key", longest}, {"json", "{}"}}), ok()},
        {"get with a refused key", db("get", {{"app", "doc"}, {"store", "docs"}, {"key", tooLong}}),
         value("")},
        {"del with a refused key", db("del", {{"app", "doc"}, {"store", "docs"}, {"key", tooLong}}),
         ok()},
        {"a store nobody has", db("all", {{"app", "doc"}, {"store", "nope"}}),
         error("Unknown store")},
        {"a store without an app", db("all", {{"store", "docs"}}), error("Unknown store")},
        {"put without an app", db("put", {{"store", "docs"}, {"key", "a"}, {"json", "{}"}}),
         error("Bad record")},
        {"an act nobody serves", db("rename", {{"app", "doc"}, {"store", "docs"}}),
         error("Unknown action")},
        {"acts are compared exactly",
         db("PUT", {{"app", "doc"}, {"store", "docs"}, {"key", "a"}, {"json", "{}"}}),
         error("Unknown action")},
        {"no act", Json{{"op", "db"}, {"app", "doc"}, {"store", "docs"}}, error("Unknown action")},
    });
    // Only the 199-character put wrote a file; every refused put, and the get and del with the
    // refused key, left nothing else behind.
    EXPECT_EQ(recordFiles("doc", "docs"), std::vector<std::string>{longest + ".json"});
}

TEST_F(BridgeRecordsTest, CallsReachTheStoresOfTheAppTheyName) {
    expectAnswers({
        {"kv without an app", db("put", {{"store", "kv"}, {"key", "theme"}, {"json", R"("dark")"}}),
         ok()},
        {"kv read back", db("get", {{"store", "kv"}, {"key", "theme"}}), value(R"("dark")")},
        {"kv with an app is the same store",
         db("get", {{"app", "sheets"}, {"store", "kv"}, {"key", "theme"}}), value(R"("dark")")},
        {"the orb's items",
         db("put", {{"app", "orb"}, {"store", "items"}, {"key", "l1"}, {"json", R"({"id":"l1"})"}}),
         ok()},
        {"an app name that names no app keeps the page's (none)",
         db("put", {{"app", "nosuch"}, {"store", "items"}, {"key", "l2"}, {"json", "{}"}}),
         error("Bad record")},
    });
    // The kv record lies under dataRoot/kv, although one of the calls named the sheets app.
    EXPECT_EQ(readWholeFile(storeFolder("", "kv") / "theme.json"), R"("dark")");
    EXPECT_EQ(readWholeFile(storeFolder("orb", "items") / "l1.json"), R"({"id":"l1"})");
    // The refused put under "nosuch" wrote nothing beside l1.
    EXPECT_EQ(recordFiles("orb", "items"), std::vector<std::string>{"l1.json"});
}

// Long records cross in parts both ways, and the calls posted right after a long one still reach
// the store after it.
TEST_F(BridgeRecordsTest, LongRecordsAndListingsArriveWhole) {
    // Characters of one to four bytes, separators, quotes and escapes, over several parts.
    std::string text;
    // Repeats the piece until the text reaches 3 << 20 = 3,145,728 bytes, so the record spans
    // several parts in both directions.
    while (text.size() < (3u << 20)) {
        text += "\xC3\xA9 \u2028 \u2029 \xE4\xB8\xAD \xF0\x9F\x98\x80 \"quoted\" \\ \n\t x";
    }
    // Dumping as JSON escapes the quotes, backslashes, newline and tab, and put must store that
    // text byte for byte.
    const std::string record = Json{{"title", "Long"}, {"body", text}}.dump();
    const std::string shortRecord = R"("short")";
    Json listing = Json::array();
    std::vector<std::string> listed;
    // Eight records of 1 << 20 = 1,048,576 letters each, 'a' to 'h', so the "all" answer is more
    // than 8 MiB.
    for (int i = 0; i < 8; ++i) {
        listed.push_back(
            Json{{"n", i}, {"body", std::string(1u << 20, static_cast<char>('a' + i))}}.dump());
        listing.push_back(Json{{"call", db("put", {{"app", "sheets"},
                                                   {"store", "books"},
                                                   {"key", "r" + std::to_string(i)},
                                                   {"json", listed.back()}})}});
    }
    const Json doc = {{"app", "doc"}, {"store", "docs"}};
    // Merges the doc app and docs store into the given fields; update overwrites any key they
    // share.
    auto with = [&doc](Json fields) {
        fields.update(doc);
        return fields;
    };

    // The calls of a "calls" step go out one right after another. The short put after the long one
    // must still land last, and the get must see the short text.
    Json results = runSteps(Json::array({
        Json{{"call", db("put", with({{"key", "long"}, {"json", record}}))}},
        Json{{"call", db("get", with({{"key", "long"}}))}},
        Json{{"calls", Json::array({db("put", with({{"key", "order"}, {"json", record}})),
                                    db("put", with({{"key", "order"}, {"json", shortRecord}})),
                                    db("get", with({{"key", "order"}}))})}},
    }));
    ASSERT_TRUE(results.is_array() && results.size() == 3) << results.dump().substr(0, 500);
    EXPECT_EQ(results[0], ok());
    // EXPECT_TRUE instead of EXPECT_EQ, so a failure reports the message alone rather than
    // printing both multi-megabyte values.
    EXPECT_TRUE(results[1] == value(record)) << "the long record came back changed";
    // A "calls" step answers with an array holding one result per call.
    EXPECT_EQ(results[2], Json::array({ok(), ok(), value(shortRecord)}));
    EXPECT_TRUE(readWholeFile(storeFolder("doc", "docs") / "long.json") == record);
    EXPECT_EQ(readWholeFile(storeFolder("doc", "docs") / "order.json"), shortRecord);

    listing.push_back(Json{{"call", db("all", {{"app", "sheets"}, {"store", "books"}})}});
    results = runSteps(listing);
    ASSERT_TRUE(results.is_array() && results.size() == listing.size())
        << results.dump().substr(0, 500);
    const std::string all = results.back().value("value", std::string());
    // The expected length is 2 for the brackets, plus 7 commas between the 8 records, plus each
    // record's own length. This holds only if the listing joins the records with single commas and
    // no spaces.
    std::size_t expectedSize = 2 + listed.size() - 1;
    for (const auto& entry : listed) {
        expectedSize += entry.size();
        // Each record must appear in the listing as its exact text.
        EXPECT_NE(all.find(entry), std::string::npos) << "a record is missing from the listing";
    }
    EXPECT_EQ(all.size(), expectedSize);
    EXPECT_EQ(all.front(), '[');
    EXPECT_EQ(all.back(), ']');
}

}  // namespace
}  // namespace vx::e2e
