/*
 * Checks and normalizes language tags, derives a tag from the locale variables, and finds a
 * recognizer model folder for a tag. recognizerModel normalizes the tag and tries the folder of
 * exactly that name. Otherwise it scans the model folder for folders of the same language and
 * tries them in sorted order. modelIn accepts a candidate only when all three model paths exist
 * with the right types.
 */
#include "platform/speech/SpeechLanguages.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace vx {

namespace {

constexpr std::size_t kMaxTagLength = 35;

// The language is the text before the first "-", or the whole name: "en-us" and "en" both give
// "en".
std::string languageOf(const std::string& folder) {
    return folder.substr(0, folder.find('-'));
}

std::optional<RecognizerModel> modelIn(const std::filesystem::path& folder,
                                       const std::string& name) {
    const std::filesystem::path base = folder / name;
    RecognizerModel model{base / name, base / (name + ".lm.bin"),
                          base / ("cmudict-" + name + ".dict")};
    // The error_code overloads make a missing or unreadable path count as absent instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(model.acousticModel, error) ||
        !std::filesystem::is_regular_file(model.languageModel, error) ||
        !std::filesystem::is_regular_file(model.dictionary, error)) {
        return std::nullopt;
    }
    return model;
}

}  // namespace

bool isLanguageTag(const std::string& tag) {
    if (tag.empty() || tag.size() > kMaxTagLength) return false;
    return std::all_of(tag.begin(), tag.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

std::optional<std::string> normalizedTag(const std::string& tag) {
    if (!isLanguageTag(tag)) return std::nullopt;
    std::string name = tag;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return name;
}

std::string localeLanguageTag(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    // Only the first set, non-empty variable decides: when LC_ALL is "C.UTF-8", LANG is never read
    // and the result is "en-US".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = environment(name);
        if (!value || value->empty()) continue;
        // "de_DE.UTF-8@euro" is the tag "de_DE".
        std::string tag = value->substr(0, value->find_first_of(".@"));
        if (tag == "C" || tag == "POSIX") return "en-US";
        // The tag keeps its case: "de_DE" becomes "de-DE".
        std::replace(tag.begin(), tag.end(), '_', '-');
        return isLanguageTag(tag) ? tag : "en-US";
    }
    return "en-US";
}

std::optional<RecognizerModel> recognizerModel(const std::filesystem::path& modelFolder,
                                               const std::string& tag) {
    auto normalized = normalizedTag(tag);
    if (!normalized) return std::nullopt;
    const std::string& wanted = *normalized;
    if (auto model = modelIn(modelFolder, wanted)) return model;

    // Another model of the same language, the first by name so the choice is stable.
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be listed ends the scan with the names gathered so far; a missing
    // folder gives none.
    for (std::filesystem::directory_iterator entry(modelFolder, error), last;
         !error && entry != last; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        // The language match is case-sensitive. For "en_GB" (normalized "en-gb"), the folders
        // "en-us" and "en" both qualify, but "EN-us" does not.
        if (isLanguageTag(name) && languageOf(name) == languageOf(wanted)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (auto model = modelIn(modelFolder, name)) return model;
    }
    return std::nullopt;
}

}  // namespace vx
