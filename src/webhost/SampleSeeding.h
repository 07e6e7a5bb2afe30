#pragma once

namespace vx {

// Copies the suite's sample documents into the documents store, once per user.
class SampleSeeding {
  public:
    virtual ~SampleSeeding() = default;
    // Main thread; returns when done.
    virtual void seedSamplesIfNeeded() = 0;
};

}  // namespace vx
