/*
 * Builds the Orb bridge over the speech recognizer and synthesizer on the base fixture's context,
 * installs it into the page services and opens the acts page. Tests then run single Orb acts
 * through the page's step runner, or ask an outside probe program how the clipboard reads.
 * TearDown undoes SetUp in reverse order.
 */
#include "OrbFixture.h"

#include <gio/gio.h>

#include <string>

#include "BuildPaths.h"

namespace vx::e2e {

void OrbFixture::SetUp() {
    BridgeFixture::SetUp();
    // Nothing here is built when the base setup failed fatally, so TearDown then resets empty
    // pointers.
    if (HasFatalFailure()) return;
    recognizer = std::make_unique<PulseSpeechRecognizer>(platform.mainQueue());
    orb = std::make_unique<OrbBridge>(*context, *recognizer, synthesizer);
    orb->install(context->pageServices);
    // The page counts as open once it defines window.__vxRunSteps, which runSteps needs.
    ASSERT_NO_FATAL_FAILURE(open(kPage, "window.__vxRunSteps"));
}

void OrbFixture::TearDown() {
    // The windows go before the Orb that serves them, the Orb before its recognizer.
    BridgeFixture::TearDown();
    orb.reset();
    recognizer.reset();
}

Json OrbFixture::act(Json body) {
    body["op"] = "orb";
    auto results = runSteps(Json::array({Json{{"call", body}}}));
    // The single step's result is unwrapped; anything that is not a non-empty array is passed back
    // as it came.
    return results.is_array() && !results.empty() ? results[0] : results;
}

std::optional<Json> OrbFixture::clipboardAsAnotherProgramReadsIt(const char* mode) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSubprocess) probe = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error,
                                                    clipboardProbeProgram().c_str(), mode, nullptr);
    if (!probe) {
        ADD_FAILURE() << "the clipboard probe did not start: " << error->message;
        return std::nullopt;
    }
    struct Output {
        bool done = false;
        std::string text;
    } output;
    // This process serves the clipboard it owns: the main loop runs while the probe reads.
    g_subprocess_communicate_utf8_async(
        probe, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& output = *static_cast<Output*>(data);
            g_autofree char* text = nullptr;
            g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &text, nullptr,
                                                 nullptr);
            output.text = text ? text : "";
            output.done = true;
        },
        &output);
    if (!waitFor([&] { return output.done; }, kPageTimeoutSeconds)) {
        g_subprocess_force_exit(probe);
        // The callback writes into output on this stack frame, so after a forced exit this wait
        // lets it finish before returning.
        waitFor([&] { return output.done; }, 5);
        return std::nullopt;
    }
    return parseJson(output.text);
}

}  // namespace vx::e2e
