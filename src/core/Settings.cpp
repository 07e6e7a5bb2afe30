#include "core/Settings.h"

#include "core/Files.h"
#include "core/PrivateFolders.h"

namespace vx {

Settings::Settings(std::filesystem::path file)
    : file_(std::move(file)), values_(readStateFile(file_).value_or(Json::object())) {}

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
