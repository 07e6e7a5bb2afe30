#pragma once

#include <gio/gio.h>

#include <memory>

namespace vx {

class DeliveryPacer;
class SchemePipe;

// The engine's side of a scheme answer: a GInputStream over a SchemePipe (transfer full). A read
// waits for pieces not sent yet. The engine stops an answer by cancelling a read's GCancellable
// (also when no read is waiting), or by dropping the stream before its end; either stops the pipe.
// Pieces go out no faster than `pacer` (which may be empty) lets them.
GInputStream* newSchemeStream(std::shared_ptr<SchemePipe> pipe,
                              std::shared_ptr<DeliveryPacer> pacer);

}  // namespace vx
