#include "webhost/SafeFileName.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

namespace {

constexpr std::u32string_view kReservedCharacters = U"\\/:*?\"<>|";
constexpr std::string_view kReplacement = "_";
constexpr std::string_view kUndecodable = "\xEF\xBF\xBD";  // U+FFFD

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
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    std::string safe;
    std::optional<std::size_t> keptFrom;  // where the first character that is no blank starts
    std::size_t keptTo = 0;               // where the last one ends
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        const bool blank = c >= 0 && isBlank(c);
        if (!blank && !keptFrom) keptFrom = safe.size();
        if (c < 0) {
            safe += kUndecodable;
        } else if (isReplaced(c)) {
            safe += kReplacement;
        } else {
            safe += name.substr(start, offset - start);
        }
        if (!blank) keptTo = safe.size();
    }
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
