#pragma once

#include "webhost/SampleSeeding.h"

namespace vx {

// Stands in while there is no documents store to seed.
class NoSampleSeeding final : public SampleSeeding {
  public:
    void seedSamplesIfNeeded() override {}
};

}  // namespace vx
