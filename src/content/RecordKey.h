#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A record key that passed the key rule: 1 to 199 user-perceived characters, percent-encoded so
// that only ASCII letters, digits, "-" and "_" stay. The encoded form is a single path component
// that cannot leave its folder, and every file name made from it fits the file system's limit.
class RecordKey {
public:
    static constexpr std::size_t kMaxCharacters = 199;
    // Length of the token that tells one store's part files from another's.
    static constexpr std::size_t kStoreTokenLength = 16;
    // NAME_MAX of the file systems we run on.
    static constexpr std::size_t kMaxFileNameBytes = 255;

    // Nothing when the key is empty, longer than 199 characters, not valid UTF-8, or so long once
    // encoded that one of its file names would not fit.
    static std::optional<RecordKey> make(std::string_view key);

    const std::string& text() const { return text_; }
    const std::string& encoded() const { return encoded_; }
    // The record's file: the encoded key followed by ".json".
    std::string fileName() const;
    // The file a source blob is written to before it takes the record's place: the record's file
    // name, "." and the writing store's token, then ".part" (so "all" never lists it).
    std::string partFileName(std::string_view storeToken) const;

private:
    RecordKey(std::string text, std::string encoded);

    std::string text_;
    std::string encoded_;
};

}  // namespace vx
