#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SchemeTask.h"

namespace vx::e2e {

// What happened to one scheme request on its way between the engine and the server.
struct TaskLog {
    explicit TaskLog(std::string url) : url(std::move(url)) {}
    const std::string url;
    std::optional<int> status;
    std::atomic<std::size_t> bytesSent{0};
    std::atomic<int> sendsAfterStop{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> stopSeen{false};
    // The server let go of the task: its work on the request is over.
    std::atomic<bool> released{false};
};

// A scheme handler in front of another one (or of none, leaving every request unanswered), that
// logs every request, its answer and its stop. Main thread, like every scheme handler.
class RecordingScheme final : public SchemeHandler {
public:
    explicit RecordingScheme(std::shared_ptr<SchemeHandler> server = nullptr);

    void start(std::shared_ptr<SchemeTask> task) override;
    void stop(const std::shared_ptr<SchemeTask>& task) override;

    // From now on requests get no answer at all.
    void answerNothing() { server_.reset(); }

    // The first request whose URL contains `part`.
    std::shared_ptr<TaskLog> find(const std::string& part) const;

private:
    std::shared_ptr<SchemeHandler> server_;
    std::vector<std::shared_ptr<TaskLog>> logs_;
    std::vector<std::shared_ptr<SchemeTask>> unanswered_;
    std::map<const SchemeTask*, std::weak_ptr<SchemeTask>> served_;
};

}  // namespace vx::e2e
