#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The drag of suite files a window's suite page has under way. The page names each drag by a
// token of its own making, fresh and random for every drag, and begins every key it puts on the
// drag with it ("<token>:<record>"): a site that read a drag's text once, where it was dropped,
// holds keys of a drag that is over. Only keys of the drag under way are taken.
class SuiteFileDrag {
public:
    // 32 lower-case hexadecimal digits: 128 random bits.
    static bool isToken(std::string_view text);

    // The page began a drag named `token` (a token, see isToken; anything else is ignored).
    void begin(const std::string& token);
    // The drag named `token` is over, and every drop of it has been taken; a drag begun since
    // stays.
    void end(const std::string& token);
    // Whether every one of `keys` begins with the token of the drag under way and ":".
    bool takesKeys(const std::vector<std::string>& keys) const;

private:
    std::optional<std::string> token_;
};

}  // namespace vx
