#include "core/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

namespace vx {

void requireMainThread(const MainQueue& queue, const char* function) {
    if (queue.isMainThread()) return;
    // A wrong thread is a programming error: stop where it happened, before it corrupts anything.
    std::fprintf(stderr, "%s: called off the main thread\n", function);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vx
