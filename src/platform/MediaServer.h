#pragma once

#include <string>

namespace vx {

// The loopback HTTP server that gives pages the large routes of the scheme (media elements
// cannot load the scheme, and large bodies over it hold up the bridge).
class MediaServer {
public:
    virtual ~MediaServer() = default;
    // "http://127.0.0.1:<port>/<secret prefix>/"; empty when the server could not listen.
    virtual std::string base() const = 0;
};

}  // namespace vx
