#include "content/LocalScheme.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "content/Base64StreamDecoder.h"
#include "content/ByteRange.h"
#include "content/MimeTypes.h"
#include "content/OfficeApp.h"
#include "content/ReadOnlyFile.h"
#include "core/Base64.h"
#include "core/Files.h"
#include "core/ThreadCheck.h"
#include "core/Url.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSourceRoute = "__vx/src";
constexpr std::string_view kVideoPrefix = "__vx/video/";
constexpr std::string_view kDownloadPrefix = "__vx/download/";
constexpr std::string_view kDeckSuffix = "__audience/deck.json";
constexpr std::string_view kIncomingPrefix = "incoming/";
// The key "b64", a colon and the quote that opens the value.
constexpr std::string_view kBlobMarker = "\"b64\":\"";

std::vector<std::string_view> nonEmptyPieces(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        if (end > begin) pieces.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

struct SourceQuery {
    std::optional<OfficeApp> app;
    std::string key;
};

// The first "app" and the first "key" item; a missing one or one without a value gives no app
// and the empty key.
SourceQuery sourceQuery(const Url& url) {
    SourceQuery query;
    bool sawApp = false;
    bool sawKey = false;
    for (const auto& [name, value] : url.queryItems()) {
        if (name == "app" && !sawApp) {
            sawApp = true;
            if (value) query.app = officeAppFromRawValue(*value);
        } else if (name == "key" && !sawKey) {
            sawKey = true;
            query.key = value.value_or("");
        }
    }
    return query;
}

// The piece buffers of one answer. A buffer the writer has let go is taken again for a later
// piece, so a long answer reuses the two or three buffers in flight instead of touching fresh
// memory for every piece.
class PieceBuffers : public std::enable_shared_from_this<PieceBuffers> {
public:
    explicit PieceBuffers(std::size_t size) : size_(size) {}

    // A buffer of the answer's piece size, given back here once its last holder lets it go.
    std::shared_ptr<char[]> take() {
        std::unique_ptr<char[]> buffer;
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                buffer = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(size_);
        return {buffer.release(), [owner = weak_from_this()](char* released) {
                    std::unique_ptr<char[]> back(released);
                    if (auto buffers = owner.lock()) {
                        std::lock_guard lock(buffers->mutex_);
                        buffers->free_.push_back(std::move(back));
                    }
                }};
    }

private:
    const std::size_t size_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> free_;
};

// Calls `use` with each piece of the value that begins at `offset`, read into `buffer`, up to the
// quote that ends it (base64 text holds none) or the end of the file; `last` is true for the last
// piece, which may be empty. Stops when `use` returns false; returns whether it went to the end.
template <typename Use>
bool forEachValuePiece(const ReadOnlyFile& file, std::int64_t offset, std::span<char> buffer,
                       Use use) {
    for (bool last = false; !last;) {
        const std::size_t got = file.readAt(offset, buffer);
        offset += static_cast<std::int64_t>(got);
        const std::string_view chunk(buffer.data(), got);
        const std::size_t quote = chunk.find('"');
        last = quote != std::string_view::npos || chunk.empty();
        if (!use(chunk.substr(0, quote), last)) return false;
    }
    return true;
}

}  // namespace

LocalScheme::LocalScheme(MainQueue& main, WorkQueue& background, fs::path www, fs::path incomingDir,
                         std::shared_ptr<const FileLookup> videos,
                         std::shared_ptr<const FileLookup> downloads,
                         std::shared_ptr<const DeckSource> deck)
    : main_(main),
      background_(background),
      www_(std::move(www)),
      incomingDir_(std::move(incomingDir)),
      videos_(videos ? std::move(videos) : std::make_shared<NoFiles>()),
      downloads_(downloads ? std::move(downloads) : std::make_shared<NoFiles>()),
      deck_(deck ? std::move(deck) : std::make_shared<NoDeck>()) {}

void LocalScheme::setStore(std::weak_ptr<const SourceLocator> store) {
    store_ = std::move(store);
}

void LocalScheme::start(std::shared_ptr<SchemeTask> task) {
    VX_MAIN_THREAD_ONLY(main_);
    serve(task);
}

void LocalScheme::stop(const std::shared_ptr<SchemeTask>&) {
    VX_MAIN_THREAD_ONLY(main_);
    // Nothing to record or clear later: the task itself now says it has stopped, and every call
    // that a background answer makes on it checks that first.
}

void LocalScheme::serve(const std::shared_ptr<SchemeTask>& task) {
    VX_MAIN_THREAD_ONLY(main_);
    const std::string text = task->url();
    const std::optional<Url> url = text.empty() ? std::nullopt : Url::parse(text);
    if (!url) {
        task->fail(SchemeError::badURL);
        return;
    }
    std::string path = url->decodedPath();
    if (path.empty() || path == "/") path = "/index.html";
    const std::string relativePath = path.substr(1);

    const auto pieces = nonEmptyPieces(relativePath);
    // A NUL ends the name the system opens, so "a.html%00.png" would be a.html served as an
    // image: no file name holds one.
    if (std::find(pieces.begin(), pieces.end(), "..") != pieces.end() ||
        relativePath.find('\0') != std::string::npos) {
        notFound(*task);
        return;
    }
    if (relativePath == kSourceRoute) {
        serveSource(task, *url);
        return;
    }
    for (const auto& [prefix, lookup, plainText] :
         {std::tuple{kVideoPrefix, videos_.get(), false},
          std::tuple{kDownloadPrefix, downloads_.get(), true}}) {
        if (!relativePath.starts_with(prefix)) continue;
        // The id is only looked up, never made part of a path here.
        const std::optional<fs::path> file = lookup->fileURL(relativePath.substr(prefix.size()));
        if (!file) {
            notFound(*task);
            return;
        }
        serveLibraryFile(task, *file, plainText);
        return;
    }
    if (relativePath.ends_with(kDeckSuffix)) {
        serveDeck(*task);
        return;
    }
    servePlainFile(task, relativePath);
}

void LocalScheme::notFound(SchemeTask& task) {
    task.respond(404, {{"Content-Type", "text/plain"}});
    task.send({});
    task.finish();
}

void LocalScheme::serveSource(const std::shared_ptr<SchemeTask>& task, const Url& url) {
    const SourceQuery query = sourceQuery(url);
    const std::shared_ptr<const SourceLocator> store = store_.lock();
    const std::optional<fs::path> file =
        store ? store->sourceURL(query.app, query.key) : std::nullopt;
    std::error_code error;
    if (!file || !fs::exists(*file, error)) {
        notFound(*task);
        return;
    }
    background_.async(
        [self = shared_from_this(), file = *file, task] { self->streamBase64Field(file, task); });
}

void LocalScheme::serveLibraryFile(const std::shared_ptr<SchemeTask>& task, const fs::path& file,
                                   bool plainText) {
    background_.async([self = shared_from_this(), file, range = task->header("Range"), task,
                       plainText] { self->serveFile(file, range, task, plainText); });
}

void LocalScheme::serveDeck(SchemeTask& task) {
    const std::string body = deck_->payload().value_or("null");
    task.respond(200, {{"Content-Type", "application/json; charset=utf-8"},
                       {"Content-Length", std::to_string(body.size())},
                       {"Cache-Control", "no-store"}});
    task.send(body);
    task.finish();
}

void LocalScheme::servePlainFile(const std::shared_ptr<SchemeTask>& task,
                                 const std::string& relativePath) {
    const bool incoming = relativePath.starts_with(kIncomingPrefix);
    const fs::path& folder = incoming ? incomingDir_ : www_;
    fs::path file = folder;
    const std::string_view subPath =
        std::string_view(relativePath).substr(incoming ? kIncomingPrefix.size() : 0);
    for (std::string_view piece : nonEmptyPieces(subPath)) file /= piece;

    // Inside the route's own folder by resolved components, so no symbolic link leads out of it,
    // not even into the other served folder, and neither does a folder whose name merely begins
    // like it.
    if (!isInsideFolder(file, folder)) {
        notFound(*task);
        return;
    }
    const std::string extension = lowerExtension(file);
    HeaderFields headers;
    if (incoming && isPlainTextIncoming(extension)) {
        headers = {{"Content-Type", std::string(kPlainTextUtf8)}, {"Cache-Control", "no-store"}};
    } else {
        headers = {{"Content-Type", std::string(mimeType(extension))},
                   {"Cache-Control", "no-cache"}};
    }
    // Read off the main thread: a large file would hold up every window's bridge meanwhile.
    background_.async([self = shared_from_this(), file, headers = std::move(headers), task] {
        self->streamPlainFile(file, headers, task);
    });
}

void LocalScheme::streamPlainFile(const fs::path& file, HeaderFields headers,
                                  const std::shared_ptr<SchemeTask>& task) {
    const Result<ReadOnlyFile> opened = ReadOnlyFile::open(file);
    const std::optional<std::int64_t> size = opened.ok() ? opened.value().size() : std::nullopt;
    if (!size) {
        onMainIfActive(task, &LocalScheme::notFound);
        return;
    }
    headers["Content-Length"] = std::to_string(*size);
    if (!onMainIfActive(task, [&](SchemeTask& t) { t.respond(200, headers); })) return;
    if (*size == 0) {
        // An empty body is still one piece.
        if (!onMainIfActive(task, [](SchemeTask& t) { t.send({}); })) return;
    }
    sendPieces(opened.value(), 0, *size, task);
}

void LocalScheme::serveFile(const fs::path& file, const std::optional<std::string>& range,
                            const std::shared_ptr<SchemeTask>& task, bool plainText) {
    const Result<ReadOnlyFile> opened = ReadOnlyFile::open(file);
    const std::optional<std::int64_t> size = opened.ok() ? opened.value().size() : std::nullopt;
    if (!size || *size <= 0) {
        onMainIfActive(task, &LocalScheme::notFound);
        return;
    }
    const std::optional<ByteRange> bytes = ByteRange::forRequest(range, *size);
    if (!bytes) {
        onMainIfActive(task, [&](SchemeTask& t) {
            t.respond(416, {{"Content-Range", "bytes */" + std::to_string(*size)}});
            t.finish();
        });
        return;
    }

    const std::string extension = lowerExtension(file);
    HeaderFields headers = {{"Content-Type", std::string(plainText && isPlainTextDownload(extension)
                                                             ? kPlainTextUtf8
                                                             : mimeType(extension))},
                            {"Content-Length", std::to_string(bytes->length())},
                            {"Accept-Ranges", "bytes"},
                            {"Cache-Control", "no-store"}};
    if (bytes->partial) {
        headers["Content-Range"] = "bytes " + std::to_string(bytes->start) + "-" +
                                   std::to_string(bytes->end) + "/" + std::to_string(*size);
    }
    const int status = bytes->partial ? 206 : 200;
    if (!onMainIfActive(task, [&](SchemeTask& t) { t.respond(status, headers); })) return;
    sendPieces(opened.value(), bytes->start, bytes->length(), task);
}

void LocalScheme::sendPieces(const ReadOnlyFile& file, std::int64_t start, std::int64_t length,
                             const std::shared_ptr<SchemeTask>& task) {
    const auto pieceSize =
        static_cast<std::size_t>(std::min<std::int64_t>(length, kFilePieceBytes));
    const auto buffers = std::make_shared<PieceBuffers>(pieceSize);
    std::int64_t offset = start;
    std::int64_t remaining = length;
    while (remaining > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, pieceSize));
        task->waitForRoom(kFileBytesAhead);
        if (task->stopped()) return;
        // Each piece is handed to the task with its buffer: it is written from there while the
        // next one is read into another, never copied.
        std::shared_ptr<char[]> buffer = buffers->take();
        const std::size_t got = file.readAt(offset, {buffer.get(), want});
        if (got == 0) break;
        const std::string_view piece(buffer.get(), got);
        if (!onMainIfActive(task, [&](SchemeTask& t) { t.sendShared(piece, std::move(buffer)); })) {
            return;
        }
        offset += static_cast<std::int64_t>(got);
        remaining -= static_cast<std::int64_t>(got);
    }
    onMainIfActive(task, [](SchemeTask& t) { t.finish(); });
}

void LocalScheme::streamBase64Field(const fs::path& file, const std::shared_ptr<SchemeTask>& task) {
    const Result<ReadOnlyFile> opened = ReadOnlyFile::open(file);
    if (!opened.ok()) {
        onMainIfActive(task, &LocalScheme::notFound);
        return;
    }
    std::array<char, kBlobMarkerWindow> head;
    const std::size_t headLength = opened.value().readAt(0, head);
    const std::size_t marker = std::string_view(head.data(), headLength).find(kBlobMarker);
    if (marker == std::string_view::npos) {
        onMainIfActive(task, &LocalScheme::notFound);
        return;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlobPieceBytes);
    const std::span<char> room(buffer.get(), kBlobPieceBytes);
    const auto start = static_cast<std::int64_t>(marker + kBlobMarker.size());
    // Counted first, so the answer has a length: a reader makes slower work of a body that comes
    // without one. A value that turns out not to decode is cut short of it.
    std::size_t alphabet = 0;
    forEachValuePiece(opened.value(), start, room, [&](std::string_view piece, bool) {
        alphabet += base64::alphabetLength(piece);
        return true;
    });
    const bool answered = onMainIfActive(task, [&](SchemeTask& t) {
        t.respond(200, {{"Content-Type", "application/octet-stream"},
                        {"Content-Length", std::to_string(base64::decodedLength(alphabet))},
                        {"Cache-Control", "no-store"}});
    });
    if (!answered) return;

    Base64StreamDecoder decoder;
    const bool whole =
        forEachValuePiece(opened.value(), start, room, [&](std::string_view text, bool lastPiece) {
            std::optional<std::string> decoded = decoder.decode(text, lastPiece);
            if (!decoded) {
                onMainIfActive(task,
                               [](SchemeTask& t) { t.fail(SchemeError::cannotDecodeContentData); });
                return false;
            }
            if (decoded->empty()) return true;
            task->waitForRoom(kFileBytesAhead);
            auto piece = std::make_shared<const std::string>(std::move(*decoded));
            return onMainIfActive(task, [&](SchemeTask& t) { t.sendShared(*piece, piece); });
        });
    if (whole) onMainIfActive(task, [](SchemeTask& t) { t.finish(); });
}

bool LocalScheme::onMainIfActive(const std::shared_ptr<SchemeTask>& task,
                                 const std::function<void(SchemeTask&)>& call) {
    bool ran = false;
    main_.runSync([&] {
        if (task->stopped()) return;
        call(*task);
        ran = true;
    });
    return ran;
}

}  // namespace vx
