/*
 * Builds the fixed opening of a source blob file up to the start of its "b64" value, escaping only
 * backslashes and double quotes in the key.
 */
#include "content/SourceBlob.h"

namespace vx {

std::string sourceBlobHeader(std::string_view key) {
    std::string header = "{\"k\":\"";
    for (char c : key) {
        if (c == '\\') {
            header += "\\\\";
        } else if (c == '"') {
            header += "\\\"";
        } else {
            header += c;
        }
    }
    header += "\",\"b64\":\"";
    return header;
}

}  // namespace vx
