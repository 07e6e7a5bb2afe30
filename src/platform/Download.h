#pragma once

#include <string>

namespace vx {

// A download the engine has started for a page; it waits for a destination. Main thread only.
class Download {
public:
    virtual ~Download() = default;
    // The address being fetched.
    virtual std::string url() const = 0;
    // Stops it; nothing is written.
    virtual void cancel() = 0;
};

}  // namespace vx
