/*
 * Sits between the engine and a real scheme handler and logs each request. start creates a
 * TaskLog, wraps the engine's task in a RecordingTask that writes into that log as the server
 * answers, and passes the wrapper on. served_ maps each engine task to its wrapper, so a later
 * stop reaches the server as the task the server was given. Without a server, tasks are kept in
 * unanswered_ and never answered.
 */
#include "RecordingScheme.h"

namespace vx::e2e {

namespace {

class RecordingTask final : public SchemeTask {
public:
    RecordingTask(std::shared_ptr<SchemeTask> task, std::shared_ptr<TaskLog> log)
        : task_(std::move(task)), log_(std::move(log)) {}
    // Runs when the server and every other holder drop the wrapper. RecordingScheme keeps only a
    // weak reference, so this marks the end of the server's hold on the task.
    ~RecordingTask() override { log_->released = true; }

    std::string url() const override { return task_->url(); }
    std::optional<std::string> header(std::string_view name) const override {
        return task_->header(name);
    }
    void respond(int status, const HeaderFields& headers) override {
        log_->status = status;
        task_->respond(status, headers);
    }
    void send(std::string_view bytes) override {
        // Counted before forwarding, so a send made after the stop shows in the log whatever the
        // task does with it.
        if (task_->stopped()) ++log_->sendsAfterStop;
        log_->bytesSent += bytes.size();
        task_->send(bytes);
    }
    void finish() override {
        log_->finished = true;
        task_->finish();
    }
    void fail(SchemeError error) override { task_->fail(error); }
    bool stopped() const override { return task_->stopped(); }
    void whenRoom(std::size_t bytes, std::function<void()> then) override {
        task_->whenRoom(bytes, std::move(then));
    }

private:
    std::shared_ptr<SchemeTask> task_;
    std::shared_ptr<TaskLog> log_;
};

}  // namespace

RecordingScheme::RecordingScheme(std::shared_ptr<SchemeHandler> server)
    : server_(std::move(server)) {}

void RecordingScheme::start(std::shared_ptr<SchemeTask> task) {
    auto log = std::make_shared<TaskLog>(task->url());
    logs_.push_back(log);
    if (!server_) {
        unanswered_.push_back(task);
        return;
    }
    auto recording = std::make_shared<RecordingTask>(task, log);
    // Held weakly, so the map never keeps the wrapper alive and released can still turn true.
    served_[task.get()] = recording;
    server_->start(recording);
}

void RecordingScheme::stop(const std::shared_ptr<SchemeTask>& task) {
    for (const auto& log : logs_) {
        // Every log with the same URL is marked, including older requests for that URL.
        if (log->url == task->url()) log->stopSeen = true;
    }
    auto found = served_.find(task.get());
    if (found == served_.end()) return;
    if (auto recording = found->second.lock()) server_->stop(recording);
}

std::shared_ptr<TaskLog> RecordingScheme::find(const std::string& part) const {
    for (const auto& log : logs_) {
        if (log->url.find(part) != std::string::npos) return log;
    }
    return nullptr;
}

}  // namespace vx::e2e
