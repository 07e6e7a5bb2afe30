#include "core/Settings.h"

#include "core/Files.h"
#include "core/PrivateFolders.h"

namespace vx {

namespace {

Json readSettings(const std::filesystem::path& file) {
    const auto text = readWholeFile(file);
    if (!text) return Json::object();
    auto parsed = parseJson(*text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

}  // namespace

Settings::Settings(std::filesystem::path file)
    : file_(std::move(file)), values_(readSettings(file_)) {}

Json Settings::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    return found == values_.end() ? Json(nullptr) : *found;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    std::lock_guard lock(mutex_);
    return boolMember(values_, key, fallback);
}

void Settings::set(const std::string& key, Json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    save();
}

void Settings::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return;
    save();
}

void Settings::save() const {
    makePrivateFolder(file_.parent_path());
    // A failed write keeps the value for this run; there is nobody to tell, and the old file
    // stays whole.
    writeFileAtomically(file_, compactJson(values_), kPrivateFileMode);
}

}  // namespace vx
