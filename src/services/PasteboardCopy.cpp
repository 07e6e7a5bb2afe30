/*
 * Puts what the Orb's copy asks for on the pasteboard, and decodes the data: URLs that image
 * copies carry. copyToPasteboard calls dataFromDataURL to get a picture's bytes.
 */
#include "services/PasteboardCopy.h"

#include "core/Base64.h"
#include "core/PercentEncoding.h"
#include "platform/Pasteboard.h"

namespace vx {

void copyToPasteboard(Pasteboard& pasteboard, const Json& body) {
    const auto kind = stringMember(body, "kind").value_or("text");
    if (kind == "image") {
        if (auto dataUrl = stringMember(body, "dataUrl")) {
            auto bytes = dataFromDataURL(*dataUrl);
            // A data URL that does not decode, or bytes the pasteboard refuses as an image, fall
            // through to the url text.
            if (bytes && pasteboard.setImage(*bytes)) return;
        }
        if (auto url = stringMember(body, "url")) pasteboard.setText(*url);
        return;
    }
    if (kind == "link" || kind == "page") {
        auto url = stringMember(body, "url");
        if (!url) url = stringMember(body, "pageUrl");
        pasteboard.setText(url.value_or(""));
        return;
    }
    pasteboard.setText(stringMember(body, "text").value_or(""));
}

std::optional<std::string> dataFromDataURL(std::string_view text) {
    constexpr std::string_view kScheme = "data:";
    constexpr std::string_view kBase64Marker = ";base64";
    if (!text.starts_with(kScheme)) return std::nullopt;
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // For "data:image/png;base64,abc" the header is "image/png;base64" and the payload is "abc".
    const auto header = text.substr(kScheme.size(), comma - kScheme.size());
    const auto payload = text.substr(comma + 1);
    if (header.ends_with(kBase64Marker)) return base64::decodeLenient(payload);
    return percentDecodeUtf8(payload);
}

}  // namespace vx
