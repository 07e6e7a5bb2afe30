// Speech recognition of a web page in a browser tab of the real program: the page's recognition is
// the program's own script, over the Orb's listening, with a sound server of the test's own for
// its microphone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackReports.h"
#include "PrivateSoundServer.h"
#include "ProgramSandbox.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

// Long enough for the program's start and the page's load on a busy machine.
constexpr double kTimeoutSeconds = 60;

// A continuous recognition that the page starts on its own, without a click, in an engine that
// tells pages nothing of their user activation (the script then leaves the check to the program,
// which refuses the start). It waits for any activation to have run out first, and reports each
// event to the server, numbered, and lists it on the page.
std::string sitePage(const std::string& path) {
    if (path != "/listen") return "<!doctype html><title>Nothing</title>";
    return R"(<!doctype html><meta charset=utf-8><title>Listen</title>
<body style="font:30px sans-serif"><h1>Listening on its own</h1><ol id=seen></ol><script>
const activation = navigator.userActivation;
Object.defineProperty(navigator, 'userActivation', {value: undefined});
let count = 0;
const report = (event) => {
  event.n = ++count;
  const line = document.createElement('li');
  line.textContent = event.type + (event.error ? ': ' + event.error : '');
  document.getElementById('seen').append(line);
  fetch('/report', {method: 'POST', body: JSON.stringify(event)});
};
const recognition = new webkitSpeechRecognition();
recognition.continuous = true;
for (const type of ['start', 'audiostart', 'result', 'error', 'audioend', 'end']) {
  recognition.addEventListener(type, (event) => report({type, error: event.error}));
}
report({type: 'ready'});
const waiting = setInterval(() => {
  if (activation && activation.isActive) return;
  clearInterval(waiting);
  recognition.start();
}, 100);
</script></body>)";
}

class ProgramPageSpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(site.port(), 0);
        site.servePages(sitePage);
        fs::copy_file(sandbox.www() / "desktop" / "browser-link.html",
                      sandbox.www() / "doc" / "index.html", fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "--- page events\n"
                      << Json(events()).dump() << "\n--- program output\n"
                      << sandbox.output();
        }
    }

    std::string siteUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(site.port()) + path;
    }
    // The types of the page's events so far, in the order it fired them.
    std::vector<std::string> events() const {
        std::vector<Json> found;
        for (const auto& body : site.bodies()) {
            auto event = parseJson(body).value_or(Json());
            if (event.is_object() && event["n"].is_number()) found.push_back(std::move(event));
        }
        std::sort(found.begin(), found.end(),
                  [](const Json& a, const Json& b) { return a["n"] < b["n"]; });
        std::vector<std::string> types;
        for (const auto& event : found) types.push_back(event.value("type", std::string()));
        return types;
    }

    std::optional<test::PrivateSoundServer> sound;
    LoopbackReports site;
    ProgramSandbox sandbox;
};

// The program answers the refused start with the end at once: the recognition ends there, once,
// rather than start again (each start refused in turn, or let through by the activation the
// program's own answer carries).
TEST_F(ProgramPageSpeechTest, AContinuousRecognitionWhoseStartIsRefusedEndsOnce) {
    sound.emplace();
    ASSERT_TRUE(sound->running());
    ASSERT_TRUE(sandbox.restoreWindowOn("doc/index.html?to=" + siteUrl("/listen")));
    ASSERT_TRUE(sandbox.start());

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto seen = events();
            return std::count(seen.begin(), seen.end(), "end") > 0;
        },
        kTimeoutSeconds))
        << "the recognition never ended";
    // Nothing comes after the end: no listening starts again.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(sandbox.screenshot("page-speech-refused.png"));
    EXPECT_EQ(events(), (std::vector<std::string>{"ready", "audioend", "end"}));
}

}  // namespace
}  // namespace vx::e2e
