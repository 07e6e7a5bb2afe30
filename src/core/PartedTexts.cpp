/*
 * Keeps texts in two maps keyed by token, each entry with a timer that touch restarts on every use
 * and that erases it after kIdleSeconds idle. gather appends parts until the last arrives, then
 * hands back the list; keep splits an answer with partEnds under a counter token, and pull serves
 * one slice per call, sharing the text so the slice outlives the entry.
 */
#include "core/PartedTexts.h"

#include <algorithm>
#include <utility>

#include "core/ThreadCheck.h"

namespace vx {

namespace {

// Where the parts of `text` end: at most kPartBytes each, never inside a UTF-8 character.
std::vector<std::size_t> partEnds(const std::string& text) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(at + PartedTexts::kPartBytes, text.size());
        std::size_t whole = end;
        // Steps back over continuation bytes (10xxxxxx): a cut at 524288 landing on the second
        // byte of a two-byte character moves to 524287.
        while (whole > at && whole < text.size() &&
               (static_cast<unsigned char>(text[whole]) & 0xC0) == 0x80) {
            --whole;
        }
        // When only continuation bytes lie between `at` and the cut, the plain byte cut stays
        // rather than making an empty part.
        end = whole > at ? whole : end;
        ends.push_back(end);
        at = end;
    }
    // An empty text still has one part ending at 0, so pull gives one empty part.
    if (ends.empty()) ends.push_back(0);
    return ends;
}

}  // namespace

PartedTexts::Part PartedTexts::Part::of(std::string text) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    return {owned, *owned};
}

PartedTexts::PartedTexts(MainQueue& main) : main_(main) {}

PartedTexts::~PartedTexts() {
    for (const auto& [token, text] : gathering_) main_.cancel(text.timer);
    for (const auto& [token, text] : kept_) main_.cancel(text.timer);
}

template <typename Texts>
void PartedTexts::touch(Texts& texts, typename Texts::iterator text) {
    if (text->second.timer) main_.cancel(text->second.timer);
    // The timer captures the map by reference and the token by value; the destructor cancels these
    // timers.
    text->second.timer =
        main_.postAfter(kIdleSeconds, [this, &texts, token = text->first] { texts.erase(token); });
}

std::optional<std::vector<PartedTexts::Part>> PartedTexts::gather(const std::string& token,
                                                                  Part part, bool last) {
    VX_MAIN_THREAD_ONLY(main_);
    auto text = gathering_.try_emplace(token).first;
    text->second.parts.push_back(std::move(part));
    if (!last) {
        touch(gathering_, text);
        return std::nullopt;
    }
    main_.cancel(text->second.timer);
    std::vector<Part> parts = std::move(text->second.parts);
    gathering_.erase(text);
    return parts;
}

PartedTexts::Kept PartedTexts::keep(std::string text) {
    VX_MAIN_THREAD_ONLY(main_);
    std::string token = std::to_string(nextToken_++);
    std::vector<std::size_t> ends = partEnds(text);
    const std::size_t parts = ends.size();
    auto kept = kept_
                    .try_emplace(token, Answer{std::make_shared<const std::string>(std::move(text)),
                                               std::move(ends)})
                    .first;
    touch(kept_, kept);
    return {std::move(token), parts};
}

std::optional<PartedTexts::Part> PartedTexts::pull(const std::string& token) {
    VX_MAIN_THREAD_ONLY(main_);
    auto kept = kept_.find(token);
    if (kept == kept_.end()) return std::nullopt;
    Answer& answer = kept->second;
    // Part n spans ends[n-1] to ends[n]: with ends {524288, 600000}, the second pull gives bytes
    // 524288 to 600000.
    const std::size_t from = answer.pulled == 0 ? 0 : answer.ends[answer.pulled - 1];
    const std::size_t to = answer.ends[answer.pulled++];
    Part part{answer.text, std::string_view(*answer.text).substr(from, to - from)};
    if (answer.pulled == answer.ends.size()) {
        main_.cancel(answer.timer);
        kept_.erase(kept);
    } else {
        touch(kept_, kept);
    }
    return part;
}

}  // namespace vx
