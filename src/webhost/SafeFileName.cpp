#include "webhost/SafeFileName.h"

#include <unicode/uchar.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/Utf8.h"

namespace vx {

namespace {

constexpr std::u32string_view kReservedCharacters = U"\\/:*?\"<>|";
constexpr std::string_view kReplacement = "_";

bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isReplaced(UChar32 c) {
    return kReservedCharacters.find(static_cast<char32_t>(c)) != std::u32string_view::npos ||
           isLineBreak(c) || u_charType(c) == U_CONTROL_CHAR;
}

// Trimmed at the ends. A tab is a control character, so it is already "_" by then.
bool isBlank(UChar32 c) {
    return u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

std::string safeFileName(std::string_view name, std::string_view fallback) {
    std::string safe;
    std::optional<std::size_t> keptFrom;  // where the first character that is no blank starts
    std::size_t keptTo = 0;               // where the last one ends
    // Repaired first, so every part is a character.
    forEachUtf8Part(repairedUtf8(name), [&](std::string_view character, UChar32 c) {
        const bool blank = isBlank(c);
        if (!blank && !keptFrom) keptFrom = safe.size();
        safe += isReplaced(c) ? kReplacement : character;
        if (!blank) keptTo = safe.size();
        return true;
    });
    if (!keptFrom) return std::string(fallback);
    return safe.substr(*keptFrom, keptTo - *keptFrom);
}

std::string_view defaultFileName(OfficeApp app) {
    switch (app) {
        case OfficeApp::doc:
            return "Document.docx";
        case OfficeApp::sheets:
            return "Spreadsheet.xlsx";
        case OfficeApp::slides:
            return "Presentation.pptx";
        case OfficeApp::pdf:
            return "Document.pdf";
        case OfficeApp::lumra:
            return "Page.vxl";
        case OfficeApp::orb:
            return "Library.json";
        case OfficeApp::video:
            return "Video.mp4";
        case OfficeApp::files:
            return "Archive.zip";
    }
    return "Document.docx";
}

}  // namespace vx
