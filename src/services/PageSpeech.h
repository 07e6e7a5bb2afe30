#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Json.h"
#include "platform/WebView.h"

namespace vx {

class OrbVoice;
class Settings;

// Web Speech recognition for pages that lack it: a script at document start (the page world, top
// frame; src/pagescripts/page-speech.js) gives them a SpeechRecognition that posts to
// "vxSpeech", and this side runs each recognition on the Orb's listening and calls the page's
// __vxSpeech(id, event) with its events. One per browser, shared by its tabs; the latest start
// of any tab is the listening one. Main thread only.
//
//   act     keys                 what happens
//   start   id, lang ("")        listens (lang, else the Orb's language, else the locale)
//   stop    id                   the listening tab's recognition ends gracefully: the final
//                                text still comes; other tabs: nothing
//   abort   id                   the listening tab's recognition is silenced; the page is told
//                                {state: 'end'} at once in every case
//
// Messages of inner frames, bodies that are no object, without a numeric id, or with another
// act are ignored.
class PageSpeech {
public:
    static constexpr const char* kHandlerName = "vxSpeech";

    // The page of the tab a message came from, while the tab is open; none after.
    using Page = std::function<WebView*()>;

    PageSpeech(OrbVoice& voice, const Settings& settings) : voice_(voice), settings_(settings) {}
    PageSpeech(const PageSpeech&) = delete;
    PageSpeech& operator=(const PageSpeech&) = delete;

    // Adds the script and a "vxSpeech" handler for the tab whose page `page` finds; `speech`
    // is held weakly (the browser owns it). `tab` stands for the tab: it expires with it.
    static void install(WebViewConfiguration& configuration, std::weak_ptr<PageSpeech> speech,
                        std::weak_ptr<const void> tab, Page page);

    // Handles one message of `tab`.
    void handle(const ScriptMessage& message, const std::weak_ptr<const void>& tab,
                const Page& page);

    // The call that gives the page of recognition `id` its `event`.
    static std::string deliveryScript(std::int64_t id, const Json& event);

private:
    bool isListening(const std::weak_ptr<const void>& tab) const;

    OrbVoice& voice_;
    const Settings& settings_;
    std::weak_ptr<const void> listening_;
};

}  // namespace vx
