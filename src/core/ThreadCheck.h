#pragma once

#include "core/MainQueue.h"

namespace vx {

// Whether this build checks that the main thread's entry points run on it: debug and sanitizer
// builds do (VX_THREAD_CHECKS), others leave the check out.
#ifdef VX_THREAD_CHECKS
inline constexpr bool kThreadChecks = true;
#else
inline constexpr bool kThreadChecks = false;
#endif

// Aborts the program, naming `function`, unless it is running on `queue`'s main thread.
void requireMainThread(const MainQueue& queue, const char* function);

}  // namespace vx

// The first line of an entry point that only the main thread may call; `queue` is the main queue
// the component holds. A call from another thread aborts with the function's name.
#define VX_MAIN_THREAD_ONLY(queue)                                                                \
    do {                                                                                          \
        if constexpr (::vx::kThreadChecks) ::vx::requireMainThread((queue), __PRETTY_FUNCTION__); \
    } while (false)
