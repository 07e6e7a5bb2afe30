/*
 * Keeps the video library as files named by id and extension in one folder, with a record for each
 * video in the document store under the video app's "docs" store. Copied imports and new clips are
 * first written under a dot-prefixed staged name in that same folder, then renamed to a fresh id
 * without replacing anything. An id therefore never names a half-written file. Trimming moves
 * between queues: the probe and the record read run in the background, the export starts on the
 * main queue, and the clip is placed and recorded in the background before the answer comes back
 * on the main queue. Copies for sharing go to a folder under the temp dir, named from the record's
 * display name.
 */
#include "services/VideoStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <random>
#include <system_error>

#include "content/DocStore.h"
#include "content/OfficeApp.h"
#include "core/FileDescriptor.h"
#include "core/Files.h"
#include "core/Graphemes.h"
#include "core/Utf8.h"

namespace vx {

namespace {

constexpr const char* kStore = "docs";
constexpr const char* kFallbackName = "Video";
constexpr std::size_t kMaxIdCharacters = 79;
// Clips shorter than this are refused before any work.
constexpr double kShortestClipSeconds = 0.05;
// Tries at a new id when the one drawn is taken.
constexpr int kIdAttempts = 16;
// The longest file name the usual file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr const char* kStagedPrefix = ".vxtmp-video-";

// Digits are built most significant first by inserting at the front: 0 gives "0", 36 gives "10"
// and 71 gives "1z".
std::string base36(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 36]);
        value /= 36;
    } while (value != 0);
    return digits;
}

std::string randomToken() {
    std::random_device device;
    // Two draws are joined, the first in the high 32 bits and the second in the low.
    return base36((static_cast<std::uint64_t>(device()) << 32) | device());
}

bool isLetterOrNumber(UChar32 codePoint) {
    return (U_GET_GC_MASK(codePoint) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isMark(UChar32 codePoint) {
    return (U_GET_GC_MASK(codePoint) & U_GC_M_MASK) != 0;
}

// Characters that cannot be in a file name on some desktop, and line breaks.
bool breaksFileName(UChar32 codePoint) {
    switch (codePoint) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
        case 0:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

bool isSpace(UChar32 codePoint) {
    // Tab is a control character and not a space separator, so it is checked on its own.
    return codePoint == '\t' || U_GET_GC_MASK(codePoint) & U_GC_ZS_MASK;
}

// The text without the spaces and tabs at both ends.
std::string_view trimSpaces(std::string_view text) {
    // begin stays npos until a non-space is seen, and end tracks the byte just past the last
    // non-space. So "  ab c\t" gives "ab c", and text of only spaces gives an empty view.
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    std::size_t offset = 0;
    forEachUtf8Part(text, [&](std::string_view part, UChar32 codePoint) {
        if (!isSpace(codePoint)) {
            if (begin == std::string_view::npos) begin = offset;
            end = offset + part.size();
        }
        offset += part.size();
        return true;
    });
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, end - begin);
}

std::int64_t fileSize(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // A file whose size cannot be read is recorded with size 0.
    return error ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

VideoStore::VideoStore(Services services, fs::path dir, fs::path tempDir)
    : services_(services), dir_(std::move(dir)), tempDir_(std::move(tempDir)) {
    std::error_code ignored;
    // A failure here is ignored; later writes into the missing folder then fail, and imports give
    // nothing.
    fs::create_directories(dir_, ignored);
}

bool VideoStore::isValidId(std::string_view id) {
    if (id.empty()) return false;
    // Length is counted in grapheme clusters, at most 79; text that graphemeCount cannot count is
    // refused.
    const auto characters = graphemeCount(id);
    if (!characters || *characters > kMaxIdCharacters) return false;
    bool afterBase = false;
    // Each code point must be "-", "_", a letter or a number, or a combining mark that follows any
    // earlier one of those. A leading mark is refused, while "a-" followed by a mark is accepted.
    return forEachUtf8Part(id, [&afterBase](std::string_view, UChar32 codePoint) {
        if (codePoint == '-' || codePoint == '_' || isLetterOrNumber(codePoint)) {
            afterBase = true;
            return true;
        }
        // A combining mark belongs to the letter before it ("é" written as "e" and U+0301).
        return afterBase && isMark(codePoint);
    });
}

std::string VideoStore::newId() const {
    std::random_device device;
    // For example, a clock of 36 ms and a pick of 1234 give "v101234"; a negative clock counts as
    // 0.
    std::uniform_int_distribution<int> pick(1000, 9999);
    const std::int64_t now = services_.clock.nowMs();
    return "v" + base36(static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0))) +
           std::to_string(pick(device));
}

std::optional<fs::path> VideoStore::fileURL(const std::string& id) const {
    if (!isValidId(id)) return std::nullopt;
    // The first extension, in videoExtensions() order, that has an existing file wins.
    for (const auto& extension : videoExtensions()) {
        fs::path file = dir_ / (id + "." + extension);
        std::error_code error;
        if (fs::exists(file, error)) return file;
    }
    return std::nullopt;
}

std::optional<std::string> VideoStore::placeStaged(const fs::path& staged,
                                                   std::string_view extension) const {
    // The fileURL check skips ids already used under any extension, and the rename that refuses to
    // replace catches a file that appears in between. EEXIST draws another id; any other error
    // stops. When no attempt places the file, the staged file is unlinked.
    for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
        std::string id = newId();
        if (fileURL(id)) continue;
        if (renameWithoutReplacing(staged, dir_ / (id + "." + std::string(extension)))) {
            syncFolder(dir_);
            return id;
        }
        if (errno != EEXIST) break;
    }
    ::unlink(staged.c_str());
    return std::nullopt;
}

std::optional<Json> VideoStore::importFile(const fs::path& source, std::optional<std::string> name,
                                           bool move, DocStore& store) {
    const std::string extension = lowerExtension(source);
    // A file whose extension is not a video one is refused before anything on disk is touched.
    if (!videoExtensions().contains(extension)) return std::nullopt;

    std::optional<std::string> id;
    // A move is a rename within one file system; a link is copied, so the library never holds
    // one.
    std::error_code error;
    // If the rename fails with anything but EEXIST, such as a rename across file systems, the loop
    // stops and the file is copied below instead.
    if (move && fs::is_regular_file(fs::symlink_status(source, error))) {
        for (int attempt = 0; attempt < kIdAttempts && !id; ++attempt) {
            std::string candidate = newId();
            if (fileURL(candidate)) continue;
            if (renameWithoutReplacing(source, dir_ / (candidate + "." + extension))) {
                syncFolder(dir_);
                id = std::move(candidate);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (!id) {
        const fs::path staged = dir_ / (kStagedPrefix + randomToken() + "." + extension);
        // The copy lands in the library folder itself, so placeStaged's rename never leaves that
        // folder.
        const Result<void> copied = copyFileAtomically(source, staged);
        if (!copied.ok()) {
            std::cerr << "VXOffice: video copy failed: " << copied.error() << std::endl;
            return std::nullopt;
        }
        id = placeStaged(staged, extension);
        if (!id) {
            std::cerr << "VXOffice: video copy failed: " << errnoText(errno) << std::endl;
            return std::nullopt;
        }
    }
    // The shown name is the given one, or else the source's stem: "Holiday.MOV" shows as
    // "Holiday".
    const std::string shown = name ? *name : source.stem().string();
    return record(*id, dir_ / (*id + "." + extension), shown, store);
}

Json VideoStore::record(const std::string& id, const fs::path& file, const std::string& name,
                        DocStore& store) {
    const VideoFacts facts = services_.probe.probe(file);
    const std::int64_t now = services_.clock.nowMs();
    Json record = {{"id", id},
                   {"name", name},
                   {"ext", lowerExtension(file)},
                   {"size", fileSize(file)},
                   {"w", facts.width},
                   {"h", facts.height},
                   {"created", now},
                   {"updated", now}};
    // A missing or non-finite duration is stored as 0, so the record always has a number there.
    if (facts.duration && std::isfinite(*facts.duration)) {
        record["duration"] = *facts.duration;
    } else {
        record["duration"] = 0;
    }
    store.put(OfficeApp::video, kStore, record);
    return record;
}

void VideoStore::remove(const std::string& id, DocStore& store) {
    if (auto file = fileURL(id)) {
        std::error_code ignored;
        fs::remove(*file, ignored);
    }
    // The record is removed even when no file was found for the id.
    store.remove(OfficeApp::video, kStore, id);
}

std::string VideoStore::displayName(const std::string& id, DocStore& store) {
    const auto record = store.get(OfficeApp::video, kStore, id);
    if (record) {
        const auto name = record->find("name");
        if (name != record->end() && name->is_string()) return name->get<std::string>();
    }
    // With no record, or a record whose "name" is not a string, the name is "Video".
    return kFallbackName;
}

std::optional<std::pair<std::int64_t, std::int64_t>> VideoStore::clipRange(
    double start, double end, std::optional<double> duration) {
    // The result is given in nanoseconds. For example, start -2 and end 7.5 on a 5 s video clamp
    // to 0 and 5 and give 0 and 5000000000. Start 6 and end 8 both clamp to 5, leave nothing
    // between them and give nothing.
    if (!duration || !std::isfinite(*duration) || *duration <= 0) return std::nullopt;
    if (std::isnan(start) || std::isnan(end)) return std::nullopt;
    const double from = std::clamp(start, 0.0, *duration);
    const double to = std::clamp(end, 0.0, *duration);
    if (!(to > from)) return std::nullopt;
    constexpr double kNsPerSecond = 1e9;
    return std::pair{static_cast<std::int64_t>(std::llround(from * kNsPerSecond)),
                     static_cast<std::int64_t>(std::llround(to * kNsPerSecond))};
}

void VideoStore::trim(const std::string& id, double start, double end,
                      std::shared_ptr<DocStore> store, TrimDone done) {
    const auto source = fileURL(id);
    if (!source) {
        done(std::nullopt, kMissing);
        return;
    }
    // The end must pass the start by more than 0.05 s. An exporter that is not available gets the
    // same error as a bad range.
    if (!(end > start + kShortestClipSeconds) || !services_.exporter.available()) {
        done(std::nullopt, kStartBeforeEnd);
        return;
    }
    // Reading the video's length and its record blocks; the cut itself runs on the main loop.
    services_.background.async([this, id, source = *source, start, end, store = std::move(store),
                                done = std::move(done)]() mutable {
        // A range that cannot be clipped is found here but reported on the main queue, as
        // kCouldNotClip.
        const auto range = clipRange(start, end, services_.probe.probe(source).duration);
        std::string name = displayName(id, *store);
        services_.main.post([this, source, range, start, end, name = std::move(name),
                             store = std::move(store), done = std::move(done)]() mutable {
            if (!range) {
                done(std::nullopt, kCouldNotClip);
                return;
            }
            // The clip is always staged and placed as mp4, whatever the source's extension.
            const fs::path staged = dir_ / (kStagedPrefix + randomToken() + ".mp4");
            services_.exporter.exportClip(
                source, range->first, range->second, staged,
                [this, staged, start, end, name = std::move(name), store = std::move(store),
                 done = std::move(done)](Result<void> exported) mutable {
                    if (!exported.ok()) {
                        ::unlink(staged.c_str());
                        // An exporter error with empty text is replaced by kCouldNotClip.
                        done(std::nullopt, exported.error().empty() ? std::string(kCouldNotClip)
                                                                    : exported.error());
                        return;
                    }
                    // The clip's record is measured off the main thread, like an import's.
                    services_.background.async([this, staged, start, end, name = std::move(name),
                                                store = std::move(store),
                                                done = std::move(done)]() mutable {
                        std::optional<Json> made;
                        if (const auto id = placeStaged(staged, "mp4")) {
                            // For example, "Beach" clipped from 5 s to 90 s is named "Beach
                            // (0.05–1.30)", with an en dash between the times.
                            const std::string clipName =
                                name + " (" + clipTime(start) + "\u2013" + clipTime(end) + ")";
                            made = record(*id, dir_ / (*id + ".mp4"), clipName, *store);
                        }
                        services_.main.post([made = std::move(made), done = std::move(done)] {
                            if (made) {
                                done(made, std::nullopt);
                            } else {
                                done(std::nullopt, kCouldNotClip);
                            }
                        });
                    });
                });
        });
    });
}

std::string VideoStore::clipTime(double seconds) {
    std::int64_t whole = 0;
    // NaN and non-positive values count as 0, and values at or past 9.2e18 cap at the largest
    // int64, so the cast stays in range. The label is minutes, a dot, then two-digit seconds: 75.9
    // gives "1.15".
    if (std::isnan(seconds) || seconds <= 0) {
        whole = 0;
    } else if (seconds >= 9.2e18) {
        whole = std::numeric_limits<std::int64_t>::max();
    } else {
        whole = static_cast<std::int64_t>(seconds);
    }
    char label[48];
    std::snprintf(label, sizeof label, "%" PRId64 ".%02d", whole / 60,
                  static_cast<int>(whole % 60));
    return label;
}

std::string VideoStore::copyFileName(std::string_view name, std::string_view extension) {
    std::string joined;
    forEachUtf8Part(name, [&joined](std::string_view part, UChar32 codePoint) {
        if (breaksFileName(codePoint)) {
            joined += '_';
        } else {
            joined += part;
        }
        return true;
    });
    // Characters that break a file name become "_", so "a/b" gives "a_b"; a name left empty after
    // trimming becomes "Video".
    std::string trimmed(trimSpaces(joined));
    if (trimmed.empty()) trimmed = kFallbackName;
    // One byte is kept for the dot, so "mp4" leaves 251 bytes for the name.
    const std::size_t room = kMaxFileNameBytes - 1 - extension.size();
    if (trimmed.size() > room) {
        // Whole characters only: cut to the longest prefix of characters that fits.
        auto count = graphemeCount(trimmed).value_or(0);
        std::string_view prefix;
        do {
            prefix = graphemePrefix(trimmed, count).value_or(std::string_view{});
        } while (prefix.size() > room && count-- > 0);
        trimmed = prefix.empty() ? std::string(kFallbackName) : std::string(prefix);
    }
    return trimmed + "." + std::string(extension);
}

std::optional<fs::path> VideoStore::exportCopy(const std::string& id, DocStore& store) {
    const auto file = fileURL(id);
    if (!file) return std::nullopt;
    const fs::path folder = tempDir_ / "video-out";
    std::error_code ignored;
    // The folder is cleared on every export, so only the latest copy survives there; an earlier
    // copy's path is gone after the next export.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    const fs::path copy = folder / copyFileName(displayName(id, store), lowerExtension(*file));
    // A copy that fails gives nothing, the same as a missing id.
    if (!copyFileAtomically(*file, copy).ok()) return std::nullopt;
    return copy;
}

}  // namespace vx
