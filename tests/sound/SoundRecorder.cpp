/*
 * Records a sound source by running parec with its standard output on a pipe, while a thread reads
 * the pipe into memory. read turns each chunk of little-endian bytes into samples and appends an
 * arrival entry with the running sample count and the time. Both steps happen under the mutex that
 * the query methods also take. The destructor ends parec first; the pipe then reaches its end,
 * read returns, and the thread can be joined.
 */
#include "SoundRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vx::test {

SoundRecorder::SoundRecorder(const std::string& source) {
    // The descriptors are close-on-exec, so parec keeps only its standard output on the pipe. If
    // the pipe fails, parec_ stays empty and running() is false.
    if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
    // A short latency, so that a sound shows up about when it played.
    parec_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"parec", "--device=" + source, "--raw", "--format=s16le",
                                 "--rate=16000", "--channels=1", "--latency-msec=10"},
        pipe_[1]);
    ::close(pipe_[1]);
    // Only parec holds the write end now, so read sees end of file once parec ends.
    pipe_[1] = -1;
    reader_ = std::thread([this] { read(); });
}

SoundRecorder::~SoundRecorder() {
    // parec ends, the pipe closes, the reader sees its end.
    parec_.reset();
    // Joining before parec_.reset() would block forever, since read only returns at end of file.
    if (reader_.joinable()) reader_.join();
    if (pipe_[0] >= 0) ::close(pipe_[0]);
}

void SoundRecorder::read() {
    std::vector<char> buffer(4096);
    std::size_t carried = 0;  // a byte of a sample split between two reads
    for (;;) {
        // Reads after any byte carried from the last read, so a split sample is joined again.
        const ssize_t got = ::read(pipe_[0], buffer.data() + carried, buffer.size() - carried);
        if (got < 0 && errno == EINTR) continue;
        // 0 is end of file; any other failure also ends the thread.
        if (got <= 0) return;
        // The time is taken before the lock, so waiting for a query does not delay the recorded
        // arrival.
        const auto now = Clock::now();
        const std::size_t bytes = carried + static_cast<std::size_t>(got);
        // For example, carried 0 and got 7 give 3 samples with 1 byte carried; carried 1 and got 5
        // give 3 samples with none carried.
        const std::size_t whole = bytes / sizeof(std::int16_t);
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < whole; ++i) {
            const auto low = static_cast<unsigned char>(buffer[2 * i]);
            const auto high = static_cast<unsigned char>(buffer[2 * i + 1]);
            samples_.push_back(static_cast<std::int16_t>(low | (high << 8)));
        }
        // The count is cumulative, so entries never decrease and the last one always equals
        // samples_.size().
        arrivals_.emplace_back(samples_.size(), now);
        carried = bytes % sizeof(std::int16_t);
        // The odd byte moves to the front, where it becomes the low byte of the next sample.
        if (carried != 0) buffer[0] = buffer[bytes - 1];
    }
}

std::size_t SoundRecorder::samples() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

int SoundRecorder::peakFrom(std::size_t from) const {
    std::lock_guard lock(mutex_);
    int peak = 0;
    for (std::size_t i = from; i < samples_.size(); ++i) {
        // Taking abs as int lets -32768 give 32768 without overflow.
        peak = std::max(peak, std::abs(static_cast<int>(samples_[i])));
    }
    return peak;
}

std::optional<SoundRecorder::Clock::time_point> SoundRecorder::firstLouderFrom(std::size_t from,
                                                                               int level) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = from; i < samples_.size(); ++i) {
        if (std::abs(static_cast<int>(samples_[i])) <= level) continue;
        // This finds the first piece whose cumulative count exceeds i, which is the piece that
        // brought sample i. For example, with entries (100, t1) and (250, t2), i = 150 gives t2.
        // Because i is below the last count, a piece is always found.
        auto arrival = std::upper_bound(
            arrivals_.begin(), arrivals_.end(), i,
            [](std::size_t index, const auto& piece) { return index < piece.first; });
        return arrival->second;
    }
    return std::nullopt;
}

}  // namespace vx::test
