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

// The body of a long answer, read a piece at a time off the main thread.
class PieceSource {
public:
    struct Piece {
        enum class Kind { end, failed, bytes };
        Kind kind = Kind::end;
        std::string_view bytes;
        // Keeps `bytes` alive until the task has written them.
        std::shared_ptr<const void> owner;
    };

    virtual ~PieceSource() = default;
    virtual Piece next() = 0;
};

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

// Reads the value that begins at `offset` a piece at a time into `buffer`, up to the quote that
// ends it (base64 text holds none) or the end of the file.
class ValuePieces {
public:
    struct Piece {
        std::string_view text;
        // The last piece, which may be empty.
        bool last = false;
    };

    ValuePieces(const ReadOnlyFile& file, std::int64_t offset, std::span<char> buffer)
        : file_(file), offset_(offset), buffer_(buffer) {}

    // The next piece; none after the last.
    std::optional<Piece> next() {
        if (done_) return std::nullopt;
        const std::size_t got = file_.readAt(offset_, buffer_);
        offset_ += static_cast<std::int64_t>(got);
        const std::string_view chunk(buffer_.data(), got);
        const std::size_t quote = chunk.find('"');
        done_ = quote != std::string_view::npos || chunk.empty();
        return Piece{chunk.substr(0, quote), done_};
    }

private:
    const ReadOnlyFile& file_;
    std::int64_t offset_;
    const std::span<char> buffer_;
    bool done_ = false;
};

// A range of a file, a piece of at most kFilePieceBytes at a time. Each piece is handed to the
// task with its buffer: it is written from there while the next one is read into another, never
// copied.
class FilePieces final : public PieceSource {
public:
    FilePieces(ReadOnlyFile file, std::int64_t start, std::int64_t length)
        : file_(std::move(file)),
          offset_(start),
          remaining_(length),
          buffers_(std::make_shared<PieceBuffers>(static_cast<std::size_t>(
              std::min<std::int64_t>(length, LocalScheme::kFilePieceBytes)))),
          pieceSize_(static_cast<std::size_t>(
              std::min<std::int64_t>(length, LocalScheme::kFilePieceBytes))) {}

    Piece next() override {
        if (remaining_ <= 0) return {};
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining_, pieceSize_));
        std::shared_ptr<char[]> buffer = buffers_->take();
        const std::size_t got = file_.readAt(offset_, {buffer.get(), want});
        // A file cut short meanwhile ends the answer where it ends.
        if (got == 0) return {};
        offset_ += static_cast<std::int64_t>(got);
        remaining_ -= static_cast<std::int64_t>(got);
        return {Piece::Kind::bytes, std::string_view(buffer.get(), got), std::move(buffer)};
    }

private:
    const ReadOnlyFile file_;
    std::int64_t offset_;
    std::int64_t remaining_;
    const std::shared_ptr<PieceBuffers> buffers_;
    const std::size_t pieceSize_;
};

// The decoded bytes of a source blob's value, a read of kBlobPieceBytes of its text at a time.
class DecodedPieces final : public PieceSource {
public:
    DecodedPieces(ReadOnlyFile file, std::int64_t start)
        : file_(std::move(file)),
          buffer_(std::make_unique_for_overwrite<char[]>(LocalScheme::kBlobPieceBytes)),
          pieces_(file_, start, {buffer_.get(), LocalScheme::kBlobPieceBytes}) {}

    Piece next() override {
        while (std::optional<ValuePieces::Piece> text = pieces_.next()) {
            std::optional<std::string> decoded = decoder_.decode(text->text, text->last);
            if (!decoded) return {Piece::Kind::failed};
            if (decoded->empty()) continue;
            auto owner = std::make_shared<const std::string>(std::move(*decoded));
            return {Piece::Kind::bytes, *owner, owner};
        }
        return {};
    }

private:
    const ReadOnlyFile file_;
    const std::unique_ptr<char[]> buffer_;
    ValuePieces pieces_;
    Base64StreamDecoder decoder_;
};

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
    Result<ReadOnlyFile> opened = ReadOnlyFile::open(file);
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
    sendBody(std::make_shared<FilePieces>(std::move(opened).value(), 0, *size), task);
}

void LocalScheme::serveFile(const fs::path& file, const std::optional<std::string>& range,
                            const std::shared_ptr<SchemeTask>& task, bool plainText) {
    Result<ReadOnlyFile> opened = ReadOnlyFile::open(file);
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
    sendBody(std::make_shared<FilePieces>(std::move(opened).value(), bytes->start, bytes->length()),
             task);
}

void LocalScheme::sendBody(const std::shared_ptr<PieceSource>& body,
                           const std::shared_ptr<SchemeTask>& task) {
    if (task->stopped()) return;
    PieceSource::Piece piece = body->next();
    switch (piece.kind) {
        case PieceSource::Piece::Kind::end:
            onMainIfActive(task, [](SchemeTask& t) { t.finish(); });
            return;
        case PieceSource::Piece::Kind::failed:
            onMainIfActive(task,
                           [](SchemeTask& t) { t.fail(SchemeError::cannotDecodeContentData); });
            return;
        case PieceSource::Piece::Kind::bytes:
            break;
    }
    if (!onMainIfActive(task, [&](SchemeTask& t) {
            t.sendShared(piece.bytes, std::move(piece.owner));
        })) {
        return;
    }
    // The next piece is read once the engine has room for it. Until then no worker waits: an
    // answer left unread (a video the engine has buffered enough of) must not hold a thread that
    // page files and other answers need.
    task->whenRoom(kFileBytesAhead, [self = shared_from_this(), body, task] {
        self->background_.async([self, body, task] { self->sendBody(body, task); });
    });
}

void LocalScheme::streamBase64Field(const fs::path& file, const std::shared_ptr<SchemeTask>& task) {
    Result<ReadOnlyFile> opened = ReadOnlyFile::open(file);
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
    const auto start = static_cast<std::int64_t>(marker + kBlobMarker.size());
    // Counted first, so the answer has a length: a reader makes slower work of a body that comes
    // without one. A value that turns out not to decode is cut short of it.
    std::size_t alphabet = 0;
    {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBlobPieceBytes);
        ValuePieces pieces(opened.value(), start, {buffer.get(), kBlobPieceBytes});
        while (std::optional<ValuePieces::Piece> piece = pieces.next()) {
            alphabet += base64::alphabetLength(piece->text);
        }
    }
    const bool answered = onMainIfActive(task, [&](SchemeTask& t) {
        t.respond(200, {{"Content-Type", "application/octet-stream"},
                        {"Content-Length", std::to_string(base64::decodedLength(alphabet))},
                        {"Cache-Control", "no-store"}});
    });
    if (!answered) return;
    sendBody(std::make_shared<DecodedPieces>(std::move(opened).value(), start), task);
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
