#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MainQueue.h"

namespace vx {

// Long texts that cross between the program and a web view's pages in parts, so that no single
// hand-over holds the main thread for long: bodies gathered as their parts come in, and answers
// handed out a part at a time as the page pulls them. A text left untouched for kIdleSeconds is
// dropped, so that a page that went away midway leaves nothing behind. Main thread only.
class PartedTexts {
public:
    // Answers go out in parts of at most this many bytes, each of whole UTF-8 characters.
    static constexpr std::size_t kPartBytes = 512 * 1024;
    static constexpr double kIdleSeconds = 60;

    explicit PartedTexts(MainQueue& main);
    ~PartedTexts();
    PartedTexts(const PartedTexts&) = delete;
    PartedTexts& operator=(const PartedTexts&) = delete;

    // A text held by whatever owns its bytes (a string, the engine's buffer), so that handing it
    // on copies nothing.
    struct Part {
        static Part of(std::string text);

        std::shared_ptr<const void> owner;
        std::string_view text;
    };

    // Adds `part` to the body gathered under `token` (a page's name for it). With the last part,
    // gives the body's parts in order and forgets them; until then, nothing.
    std::optional<std::vector<Part>> gather(const std::string& token, Part part, bool last);

    struct Kept {
        std::string token;
        std::size_t parts;
    };
    // Keeps an answer, valid UTF-8, to be pulled in parts.
    Kept keep(std::string text);
    // The next part of the answer kept under `token`; nothing when there is none (all pulled, or
    // dropped). The answer is let go with its last part, which still holds it.
    std::optional<Part> pull(const std::string& token);

    // Texts gathered or kept and not done yet.
    std::size_t size() const { return gathering_.size() + kept_.size(); }

private:
    struct Gathering {
        std::vector<Part> parts;
        MainQueue::TimerId timer = 0;
    };
    struct Answer {
        std::shared_ptr<const std::string> text;
        std::vector<std::size_t> ends;  // where each part ends
        std::size_t pulled = 0;
        MainQueue::TimerId timer = 0;
    };

    // (Re)starts the wait after which the text under `token` in `texts` is dropped.
    template <typename Texts>
    void touch(Texts& texts, typename Texts::iterator text);

    MainQueue& main_;
    std::map<std::string, Gathering> gathering_;
    std::map<std::string, Answer> kept_;
    std::size_t nextToken_ = 1;
};

}  // namespace vx
