/*
 * Keeps downloaded files in one folder, each copy named by a generated id plus an extension, and
 * pairs each copy with a JSON record of the same id in the document store. keep draws the id on
 * the calling thread, runs copyIn on the work queue, then posts back to the main queue, where
 * record writes the record, or deletes the copy again when the store refuses it. fileURL finds a
 * kept file by scanning the folder, and remove and exportCopy both start from it. exportCopy hands
 * out a fresh copy under the recorded arrival name. keep calls shared_from_this, so the store must
 * be held by a shared_ptr.
 */
#include "workspace/DownloadStore.h"

#include <unicode/uchar.h>

#include <random>
#include <system_error>

#include "content/DocStore.h"
#include "content/TimeBasedId.h"
#include "core/Files.h"
#include "core/MainQueue.h"
#include "core/PrivateFolders.h"
#include "core/Utf8.h"
#include "core/Uuid.h"
#include "core/WorkQueue.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// The default random part, used when the constructor gets an empty function. Each thread has its
// own engine, seeded once, so calls from different threads share no state, and every value has
// three digits.
int uniformRandomPart() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(100, 999)(engine);
}

// The last path component of a recorded name; empty when nothing usable is left.
std::string lastComponent(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // "." and ".." would name a folder, and a NUL cannot be part of a file name. Both give an
    // empty result, and exportCopy then falls back to the kept file's own name. For example,
    // "a/b/report.pdf" gives "report.pdf", and "x/" gives an empty string.
    if (last == "." || last == ".." || last.find('\0') != std::string::npos) return {};
    return last;
}

}  // namespace

DownloadStore::DownloadStore(fs::path dir, fs::path tempDir, const Clock& clock,
                             std::function<int()> random)
    : dir_(std::move(dir)),
      tempDir_(std::move(tempDir)),
      clock_(clock),
      random_(random ? std::move(random) : uniformRandomPart) {
    // A folder that still cannot be made is not reported here; it shows up later as failed copies
    // and empty lookups.
    std::error_code ignored;
    fs::create_directories(dir_, ignored);
}

bool DownloadStore::isValidId(std::string_view id) {
    if (id.empty()) return false;
    std::size_t characters = 0;
    // Each part counts as one character, so kMaxIdLength limits code points, not bytes. The lambda
    // returns false for a negative point and for any point other than '-', '_' or a Unicode letter
    // or number.
    const bool wellFormed = forEachUtf8Part(id, [&characters](std::string_view, UChar32 point) {
        ++characters;
        if (point < 0) return false;
        if (point == '-' || point == '_') return true;
        return (U_GET_GC_MASK(point) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    });
    // For example, 79 letters pass and 80 do not. An empty id was already refused above.
    return wellFormed && characters <= kMaxIdLength;
}

// The result depends only on its two arguments, so fixing the clock and the random function fixes
// the id.
std::string DownloadStore::makeId(std::int64_t nowMs, int random) {
    return timeBasedId("dl", nowMs, std::to_string(random));
}

void DownloadStore::keep(const fs::path& file, const std::string& source,
                         std::shared_ptr<DocStore> store, WorkQueue& work, MainQueue& main,
                         std::function<void(std::optional<Json>)> done) const {
    // The clock and random_ are read here, on the calling thread, and the finished id is carried
    // into the work item.
    const std::string id = makeId(clock_.nowMs(), random_());
    // self keeps the store alive until both steps have run, and store keeps the document store
    // alive for record. main is captured by reference, so the MainQueue must outlive this work
    // item.
    work.async([self = shared_from_this(), file, source, id, store = std::move(store), &main,
                done = std::move(done)]() mutable {
        std::optional<Copy> copy = self->copyIn(file, id);
        main.post([self, file, source, store, copy = std::move(copy), done = std::move(done)] {
            // When the copy failed, the document store is never touched and done gets none.
            done(copy ? self->record(*copy, file, source, *store) : std::nullopt);
        });
    });
}

std::optional<DownloadStore::Copy> DownloadStore::copyIn(const fs::path& file,
                                                         const std::string& id) const {
    const std::string ext = lowerExtension(file);
    // With an extension "pdf" the copy is dir_/<id>.pdf, and with no extension it is just
    // dir_/<id>. fileURL matches either form.
    const fs::path kept = dir_ / (ext.empty() ? id : id + "." + ext);
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) return std::nullopt;
    const fs::space_info space = fs::space(dir_, error);
    // The folder's disk must keep the file's size plus the margin free. For example, a 1 MiB file
    // needs at least 257 MiB available. A failed size or space query also refuses the copy.
    if (error || space.available < size + kFreeSpaceMarginBytes) return std::nullopt;
    // The copy gets kPrivateFileMode. On failure no Copy is returned, so no record is ever written
    // for it.
    if (!copyFileAtomically(file, kept, kPrivateFileMode).ok()) return std::nullopt;
    return Copy{id, ext, kept};
}

std::optional<Json> DownloadStore::record(const Copy& copy, const fs::path& file,
                                          const std::string& source, DocStore& store) const {
    std::error_code unreadable;
    // The size is read from the kept copy, not from the source. A size that cannot be read is
    // recorded as 0 instead of failing the record.
    const auto size = fs::file_size(copy.path, unreadable);
    Json record = {{"id", copy.id},
                   {"kind", "download"},
                   {"name", file.filename().string()},
                   {"ext", copy.ext},
                   {"size", unreadable ? 0 : static_cast<std::int64_t>(size)},
                   {"source", source},
                   {"created", clock_.nowMs()}};
    if (!store.put(OfficeApp::files, kStoreName, record).ok()) {
        // Without its record the copy could never be listed or deleted.
        std::error_code ignored;
        fs::remove(copy.path, ignored);
        return std::nullopt;
    }
    return record;
}

std::optional<fs::path> DownloadStore::fileURL(const std::string& id) const {
    // An id of the wrong form returns none before the folder is read.
    if (!isValidId(id)) return std::nullopt;
    // Matching on id + "." instead of a bare prefix keeps id "dl1" from matching the file
    // "dl12.pdf".
    const std::string withExtension = id + ".";
    std::error_code error;
    // An error while listing ends the scan as not found. The first matching entry in directory
    // order is returned.
    for (fs::directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name == id || name.starts_with(withExtension)) return it->path();
    }
    return std::nullopt;
}

void DownloadStore::remove(const std::string& id, DocStore& store) const {
    if (auto file = fileURL(id)) {
        std::error_code ignored;
        fs::remove(*file, ignored);
    }
    // The record is removed even when no file was found, so a record whose file is missing can
    // still be cleared.
    store.remove(OfficeApp::files, kStoreName, id);
}

std::optional<fs::path> DownloadStore::exportCopy(const std::string& id, DocStore& store) const {
    const std::optional<fs::path> file = fileURL(id);
    if (!file) return std::nullopt;
    std::string name;
    if (auto record = store.get(OfficeApp::files, kStoreName, id)) {
        name = lastComponent(stringMember(*record, "name").value_or(""));
    }
    // The kept file's own name, such as "<id>.pdf", is used when there is no record or its name is
    // unusable.
    if (name.empty()) name = file->filename().string();
    // Each export gets a new uuid-named folder, so two exports with the same arrival name never
    // collide. An error making the folder is ignored and shows up as a failed copy.
    const fs::path folder = tempDir_ / "dl-out" / randomUuid();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path copy = folder / name;
    if (!copyFileAtomically(*file, copy, kPrivateFileMode).ok()) return std::nullopt;
    return copy;
}

}  // namespace vx
