#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace vx::test {

// Records a source of the sound server (parec) as 16 kHz mono 16-bit samples into memory, noting
// when each piece arrived, until it goes.
class SoundRecorder {
public:
    using Clock = std::chrono::steady_clock;

    explicit SoundRecorder(const std::string& source);
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    bool running() const { return parec_ && parec_->started(); }
    // How many samples were recorded so far.
    std::size_t samples() const;
    // The loudest sample recorded from `from` on.
    int peakFrom(std::size_t from) const;
    // When the first sample from `from` on that is louder than `level` arrived; none before one
    // has.
    std::optional<Clock::time_point> firstLouderFrom(std::size_t from, int level) const;

private:
    void read();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<ChildProcess> parec_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    // Each piece as it arrived: the number of samples recorded with it, and when.
    std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_;
    std::thread reader_;
};

}  // namespace vx::test
