#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Json.h"
#include "core/MainQueue.h"
#include "platform/WebView.h"

namespace vx {

class OrbVoice;
class Settings;

// Web Speech recognition for pages that lack it: a script at document start (the page world, top
// frame; src/pagescripts/page-speech.js) gives them a SpeechRecognition that posts to
// "vxSpeech", and this side runs each recognition on the Orb's listening and calls the page's
// __vxSpeech(id, event) with its events. One per browser, shared by its tabs; the latest start
// of any tab is the listening one. Main thread only; owned by a shared_ptr, so that events of a
// listening that outlives it find it gone.
//
//   act     keys                 what happens
//   start   id, lang ("")        listens (lang, else the Orb's language, else the locale), when
//                                the frame posted it in a user activation, or when the listening
//                                tab starts again within kRestartSeconds of its recognition's end
//                                (a continuous recognition goes on); else the page is told
//                                {state: 'end'} at once, as for abort, and its script ends that
//                                recognition rather than start it again
//   stop    id                   the listening tab's recognition ends gracefully: the final
//                                text still comes; other tabs: nothing
//   abort   id                   the listening tab's recognition is silenced; the page is told
//                                {state: 'end'} at once in every case
//
// Messages of inner frames, bodies that are no object, without a numeric id, or with another
// act are ignored.
class PageSpeech : public std::enable_shared_from_this<PageSpeech> {
public:
    static constexpr const char* kHandlerName = "vxSpeech";
    // The page's script starts again as soon as it hears the end; this covers a busy machine.
    static constexpr double kRestartSeconds = 5;

    // The page of the tab a message came from, while the tab is open; none after.
    using Page = std::function<WebView*()>;

    PageSpeech(OrbVoice& voice, const Settings& settings, MainQueue& queue)
        : voice_(voice), settings_(settings), queue_(queue) {}
    ~PageSpeech();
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
    // Whether `tab` may start without a user activation; a restart is taken once.
    bool takeRestart(const std::weak_ptr<const void>& tab);
    // The listening tab's recognition has ended, not by the page's stop: it may start again for a
    // moment.
    void ended(const std::weak_ptr<const void>& tab);
    void closeRestart();

    OrbVoice& voice_;
    const Settings& settings_;
    MainQueue& queue_;
    std::weak_ptr<const void> listening_;
    bool stopAsked_ = false;  // the listening page asked its recognition to end
    std::weak_ptr<const void> restarting_;
    std::optional<MainQueue::TimerId> restartTimer_;
};

}  // namespace vx
