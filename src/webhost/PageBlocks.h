#pragma once

namespace vx {

// The web blocks a window's page has laid over itself through the bridge. The window's controller
// keeps them for its life and clears them whenever its page commits a navigation, so that no block
// outlives the page that placed it.
class PageBlocks {
public:
    virtual ~PageBlocks() = default;
    // Removes every block; the next placing starts from nothing.
    virtual void clear() = 0;
};

}  // namespace vx
