#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/ContentSources.h"
#include "core/MainQueue.h"
#include "core/WorkQueue.h"
#include "platform/SchemeTask.h"

namespace vx {

struct Url;
class PieceSource;

// Serves the `vxoffice` scheme of one web view: the suite's pages, files opened from outside,
// decoded source blobs of the documents store, library files with byte ranges and the
// presenter's deck. Only the path of a request URL matters; the host is ignored.
//
// Always owned by a std::shared_ptr: background answers keep their server alive until they end.
class LocalScheme final : public SchemeHandler, public std::enable_shared_from_this<LocalScheme> {
public:
    // Files go in pieces of kFilePieceBytes, with up to kFileBytesAhead of them queued ahead of the
    // writer: pieces this small are still in the processor's cache when they are written, and
    // that many queued keep the writer from waiting for the next read. Measured on the loopback
    // media server with 256 MiB: 8 MiB pieces one ahead reached half a bare server's rate, 2 MiB
    // pieces 16 MiB ahead 0.82-0.86 of it (more hops to the main thread for smaller pieces cost
    // more than they save). Decoded source-blob pieces queue as far ahead.
    static constexpr std::size_t kFilePieceBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kFileBytesAhead = 16 * 1024 * 1024;
    static constexpr std::size_t kBlobPieceBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kBlobMarkerWindow = 4096;

    LocalScheme(MainQueue& main, WorkQueue& background, std::filesystem::path www,
                std::filesystem::path incomingDir, std::shared_ptr<const FileLookup> videos,
                std::shared_ptr<const FileLookup> downloads,
                std::shared_ptr<const DeckSource> deck);

    // The documents store whose source blobs are served; held weakly. A server without one (the
    // presenter's) answers every source blob request with 404.
    void setStore(std::weak_ptr<const SourceLocator> store);

    void start(std::shared_ptr<SchemeTask> task) override;
    void stop(const std::shared_ptr<SchemeTask>& task) override;

    // The router (main thread).
    void serve(const std::shared_ptr<SchemeTask>& task);

    // 404, "Content-Type": "text/plain", one empty piece, finish.
    static void notFound(SchemeTask& task);

    // Serves `file` with the byte range of the request's "Range" header, in pieces of at most
    // kFilePieceBytes read from the range alone (background thread).
    void serveFile(const std::filesystem::path& file, const std::optional<std::string>& range,
                   const std::shared_ptr<SchemeTask>& task, bool plainText);

    // Serves the decoded bytes of the "b64" field of a source blob without holding the blob or
    // its bytes whole (background thread).
    void streamBase64Field(const std::filesystem::path& file,
                           const std::shared_ptr<SchemeTask>& task);

private:
    void serveSource(const std::shared_ptr<SchemeTask>& task, const Url& url);
    void serveLibraryFile(const std::shared_ptr<SchemeTask>& task,
                          const std::filesystem::path& file, bool plainText);
    void serveDeck(SchemeTask& task);
    void servePlainFile(const std::shared_ptr<SchemeTask>& task, const std::string& relativePath);
    // Serves a file of www or of the incoming folder whole, with `headers` and its length, in
    // pieces of at most kFilePieceBytes (background thread).
    void streamPlainFile(const std::filesystem::path& file, HeaderFields headers,
                         const std::shared_ptr<SchemeTask>& task);
    // Sends the next piece of `body`, and the one after once the engine has room for it (no
    // thread waits meanwhile), then finishes or fails as `body` ends; stops without a call once
    // the task has stopped (background thread).
    void sendBody(const std::shared_ptr<PieceSource>& body, const std::shared_ptr<SchemeTask>& task);

    // Runs `call` on the task on the main thread and waits for it, unless the task has stopped;
    // returns whether it ran.
    bool onMainIfActive(const std::shared_ptr<SchemeTask>& task,
                        const std::function<void(SchemeTask&)>& call);

    MainQueue& main_;
    WorkQueue& background_;
    const std::filesystem::path www_;
    const std::filesystem::path incomingDir_;
    const std::shared_ptr<const FileLookup> videos_;
    const std::shared_ptr<const FileLookup> downloads_;
    const std::shared_ptr<const DeckSource> deck_;
    std::weak_ptr<const SourceLocator> store_;
    // No set of stopped tasks is kept: each task carries its own stopped state, shared by the
    // engine side and the background work, so a stop can never be taken for another request that
    // happens to reuse the same address.
};

}  // namespace vx
