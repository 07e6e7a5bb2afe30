/*
 * The probe gives every file the same facts and records each path under a mutex, so calls from
 * several threads are all kept. The exporter queues cuts, and finishOldest ends them in the order
 * asked.
 */
#include "fakes/FakeVideoMedia.h"

#include <fstream>
#include <stdexcept>

namespace vx::test {

VideoFacts FakeVideoProbe::probe(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    probed.push_back(file);
    return facts;
}

void FakeClipExporter::exportClip(const std::filesystem::path& source, std::int64_t startNs,
                                  std::int64_t endNs, const std::filesystem::path& output,
                                  Done done) {
    cuts.push_back({source, startNs, endNs, output, std::move(done)});
}

void FakeClipExporter::finishOldest(Result<void> result, const std::string& bytes) {
    if (cuts.empty()) throw std::logic_error("no cut is running");
    Cut cut = std::move(cuts.front());
    cuts.erase(cuts.begin());
    // The temporary stream is flushed and closed at the end of this statement, so `done` already
    // finds the bytes in the output file.
    std::ofstream(cut.output, std::ios::binary) << bytes;
    cut.done(std::move(result));
}

}  // namespace vx::test
