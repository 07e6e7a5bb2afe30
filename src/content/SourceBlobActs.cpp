/*
 * Runs chunked source writes for one store. begin opens a SourceBlobWriter on a part file named
 * with this store's random token, append feeds it base64 text, and end renames the result over the
 * key's record file in "src". Open writers live in a map keyed by part file path, so one key's
 * calls must come in that order on the same object. A key with no open writer fails both append
 * and end.
 */
#include "content/SourceBlobActs.h"

#include <random>
#include <string>
#include <utility>

#include "content/RecordKey.h"

namespace vx {

namespace {

// An empty reason gives just "Could not save"; otherwise the reason follows after ": ".
Result<std::string> couldNotSave(std::string_view reason = {}) {
    std::string text = "Could not save";
    if (!reason.empty()) text += ": " + std::string(reason);
    return Result<std::string>::failure(std::move(text));
}

std::string makeStoreToken() {
    // Each store draws its own token: 16 picks from 0 to 15 give 16 hex characters, such as
    // "3f09a1c7b2e4d85a".
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string token;
    for (std::size_t i = 0; i < RecordKey::kStoreTokenLength; ++i) {
        token += "0123456789abcdef"[digit(device)];
    }
    return token;
}

}  // namespace

SourceBlobActs::SourceBlobActs(const StoreLayout& layout)
    : layout_(layout), token_(makeStoreToken()) {}

std::optional<std::filesystem::path> SourceBlobActs::blobFile(std::optional<OfficeApp> app,
                                                              std::string_view key) const {
    // The same path as the key's record in "src", so a finished blob sits where records are read
    // from.
    return layout_.recordFile(app, StoreLayout::kSourceStore, key);
}

std::optional<std::filesystem::path> SourceBlobActs::partFile(std::optional<OfficeApp> app,
                                                              std::string_view key) const {
    auto folder = layout_.folder(app, StoreLayout::kSourceStore);
    auto recordKey = RecordKey::make(key);
    // Both the store and the key rule must pass, the same checks blobFile makes.
    if (!folder || !recordKey) return std::nullopt;
    return *folder / recordKey->partFileName(token_);
}

Result<std::string> SourceBlobActs::begin(std::optional<OfficeApp> app, std::string_view key) {
    auto part = partFile(app, key);
    if (!part) return Result<std::string>::failure("Bad record");
    // A sequence already under way for this key is abandoned.
    writing_.erase(part->string());
    auto writer = SourceBlobWriter::begin(*part, key);
    if (!writer) return couldNotSave();
    writing_.emplace(part->string(), std::move(*writer));
    return Result<std::string>::success("ok");
}

Result<std::string> SourceBlobActs::append(std::optional<OfficeApp> app, std::string_view key,
                                           const std::optional<std::string>& b64) {
    auto part = partFile(app, key);
    if (!part) return couldNotSave();
    auto open = writing_.find(part->string());
    // A missing body fails this call but does not mark the writer broken, so later chunks and end
    // can still succeed.
    if (open == writing_.end() || !b64) return couldNotSave();
    // A failed chunk breaks the sequence; `end` then keeps the stored blob.
    if (!open->second.append(*b64)) return couldNotSave();
    return Result<std::string>::success("ok");
}

Result<std::string> SourceBlobActs::end(std::optional<OfficeApp> app, std::string_view key) {
    auto part = partFile(app, key);
    auto blob = blobFile(app, key);
    if (!part || !blob) return couldNotSave();
    auto open = writing_.find(part->string());
    if (open == writing_.end()) return couldNotSave();
    // The writer leaves the map before finishing, so whatever the outcome, the key needs a fresh
    // begin.
    SourceBlobWriter writer = std::move(open->second);
    writing_.erase(open);
    if (writer.failed()) {
        // A broken sequence removes its part file here, and the stored blob stays as it was.
        writer.discard();
        return couldNotSave();
    }
    const Result<void> finished = writer.finish(*blob);
    // Passes on the writer's reason, such as the rename's error text.
    if (!finished.ok()) return couldNotSave(finished.error());
    return Result<std::string>::success("ok");
}

}  // namespace vx
