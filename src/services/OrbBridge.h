#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Json.h"
#include "core/Reply.h"
#include "services/OrbSpeaker.h"
#include "services/OrbVoice.h"

namespace vx {

struct AppContext;
struct PageServices;
class SpeechRecognizer;
class SpeechSynthesizer;
class WebViewController;

// The native side of the Orb, the assistant every suite page carries: the op "orb" of the page
// bridge (and of the browser's bridge, for the same controller). It owns the program's one
// listening service, its speech output and the pending command. Main thread only; it must outlive
// every controller it serves, and `recognizer` must outlive it.
//
//   act              keys (default)                            answer
//   listen           lang (none)                               "ok"; events go to vxOrbVoice
//   stopListening                                              "ok"; the final text still comes
//   settings         set                                       the settings (OrbSettings.h)
//   speak            text (""), rate (none), lang (none)       "ok"
//   stopSpeaking                                               "ok"
//   pending                                                    the pending command, once; else ""
//   go               path ("index.html"), then (none)          "ok", or "Not a page of the app"
//   newFile          app                                       "ok"
//   browser          url (none), query (none), newTab (false)  "ok"
//   pasteClipboard                                             "ok"
//   assistant, panel the panel request                         "ok"
//   ai               url (the AI page setting)                 "ok"
//   copy, paste      kind, dataUrl, url, pageUrl, text         "ok"
//   newWindow        path ("index.html")                       "ok"
//   fullscreen, openFile                                       "ok"
//   anything else                                              "Unknown orb call"
//
// A missing or mistyped key takes its default.
class OrbBridge {
public:
    static constexpr const char* kUnknownActError = "Unknown orb call";
    static constexpr const char* kNotAnAppPageError = "Not a page of the app";
    // The AI assistant's page: a setting, else a new chat of an outside service.
    static constexpr const char* kAiPageKey = "vx.orb.aiPage";
    static constexpr const char* kDefaultAiPage = "https://chatgpt.com/";
    // "paste" puts the body on the clipboard and pastes this much later, once the desktop has it.
    static constexpr double kPasteDelaySeconds = 0.08;

    OrbBridge(AppContext& context, SpeechRecognizer& recognizer, SpeechSynthesizer& synthesizer);
    OrbBridge(const OrbBridge&) = delete;
    OrbBridge& operator=(const OrbBridge&) = delete;

    // Serves the op "orb" of `services` from now on.
    void install(PageServices& services);
    // Answers `body` (an object with "act") from `controller`'s page, exactly once.
    void handleOrb(WebViewController& controller, const Json& body, Reply reply);

    OrbVoice& voice() { return *voice_; }
    OrbSpeaker& speaker() { return speaker_; }
    // The command a page left for the next page that asks, if any.
    const std::optional<std::string>& pendingCommand() const { return pending_; }

    // The AI assistant's page: the setting when it is a site address, else the default.
    static std::string aiPage(const AppContext& context);

private:
    void go(WebViewController& controller, const Json& body, Reply reply);

    AppContext& context_;
    std::shared_ptr<OrbVoice> voice_;
    OrbSpeaker speaker_;
    std::optional<std::string> pending_;
};

}  // namespace vx
