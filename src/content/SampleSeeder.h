#pragma once

#include <cstdint>

#include "content/StoreLayout.h"
#include "core/Json.h"

namespace vx {

// Copies the sample records of the suite's seed file into the store. Never overwrites a stored
// record; anything in the seed that does not fit is skipped.
class SampleSeeder {
public:
    explicit SampleSeeder(const StoreLayout& layout);

    // `seed`: {app: {store: [record, ...]}}. A record's key is its "id", else its "k". Records of
    // a store "docs" get "created" and "updated" set to `nowMs`.
    void seed(const Json& seed, std::int64_t nowMs) const;

    // The store's own copy of the "seeded" mark, beside the records it is about: a settings file
    // that is lost or damaged then never brings back the samples the user deleted.
    bool seededMarkIsKept() const;
    void keepSeededMark() const;

private:
    void seedRecord(OfficeApp app, const std::string& store, Json record, std::int64_t nowMs) const;

    const StoreLayout& layout_;
};

}  // namespace vx
