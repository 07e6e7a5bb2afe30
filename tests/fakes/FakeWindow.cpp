#include "fakes/FakeWindow.h"

namespace vx::test {

void FakeWindow::close() {
    if (closed_) return;
    closed_ = true;
    if (onClosed_) onClosed_();
}

}  // namespace vx::test
