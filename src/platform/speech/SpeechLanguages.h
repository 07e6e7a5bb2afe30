#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vx {

// A language tag as pages give it: ASCII letters, digits, "-" and "_", 1 to 35 characters. Only
// such a tag may name a model folder.
bool isLanguageTag(const std::string& tag);
// A tag as the engines name languages: lower case, "-" between its parts ("en_GB" is "en-gb");
// none when it is no tag.
std::optional<std::string> normalizedTag(const std::string& tag);

// The tag of the user's locale, from LC_ALL, LC_MESSAGES and LANG in that order ("C" and "POSIX"
// are en-US); `environment` reads a variable (none when unset).
std::string localeLanguageTag(
    const std::function<std::optional<std::string>(const char*)>& environment);

// The files of one recognizer model.
struct RecognizerModel {
    std::filesystem::path acousticModel;
    std::filesystem::path languageModel;
    std::filesystem::path dictionary;
    bool operator==(const RecognizerModel&) const = default;
};

// The installed model for a tag under `modelFolder`, else one of the same language ("en-GB" takes
// "en-us"); none for anything else. Each model is a folder named after its tag in lower case,
// e.g. "en-us" with the acoustic model "en-us", "en-us.lm.bin" and "cmudict-en-us.dict".
std::optional<RecognizerModel> recognizerModel(const std::filesystem::path& modelFolder,
                                               const std::string& tag);

}  // namespace vx
