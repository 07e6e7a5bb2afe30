#pragma once

#include <string>
#include <string_view>

namespace vx {

// A source blob file is the JSON object {"k":"<key>","b64":"<chunks>"} written byte for byte:
// the scheme server finds the "b64" value by its marker near the start and streams it decoded,
// so the layout is fixed, not left to a JSON writer.

// `{"k":"`, the key with every backslash doubled and then every double quote escaped, and
// `","b64":"`.
std::string sourceBlobHeader(std::string_view key);

// Closes the "b64" value and the object.
inline constexpr std::string_view kSourceBlobFooter = "\"}";

}  // namespace vx
