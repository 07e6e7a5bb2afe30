/*
 * Turns scene sessions into one JSON object and back, for example
 * {"scenes":[{"role":R,"activity":{"type":T,"userInfo":{...}}}]}. load reads the state file and
 * keeps each entry sessionFromJson accepts, in file order. save makes the folder, then writes the
 * whole array compactly through writeFileAtomically with the private file mode.
 */
#include "app/RestorationStore.h"

#include <utility>

#include "core/Files.h"
#include "core/Json.h"
#include "core/PrivateFolders.h"

namespace vx {

namespace {

Json sessionToJson(const SceneSession& session) {
    // The role is always written; the activity key appears only when the session has one.
    Json entry{{"role", session.role}};
    if (session.stateRestorationActivity) {
        entry["activity"] = Json{{"type", session.stateRestorationActivity->type},
                                 {"userInfo", session.stateRestorationActivity->userInfo}};
    }
    return entry;
}

std::optional<SceneSession> sessionFromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    SceneSession session;
    // When stringMember yields nothing, the session keeps its default role instead of being
    // dropped.
    if (auto role = stringMember(entry, "role")) session.role = *role;
    auto activity = entry.find("activity");
    if (activity != entry.end()) {
        auto type = activity->is_object() ? stringMember(*activity, "type") : std::nullopt;
        // An activity without a type drops the whole entry, not just its activity.
        if (!type) return std::nullopt;
        UserActivity restored{*type, Json::object()};
        auto userInfo = activity->find("userInfo");
        // A missing or non-object userInfo leaves the empty object set above.
        if (userInfo != activity->end() && userInfo->is_object()) restored.userInfo = *userInfo;
        session.stateRestorationActivity = std::move(restored);
    }
    return session;
}

}  // namespace

RestorationStore::RestorationStore(std::filesystem::path stateDir)
    : file_(std::move(stateDir) / kFileName) {}

std::vector<SceneSession> RestorationStore::load() const {
    std::vector<SceneSession> sessions;
    const auto state = readStateFile(file_);
    // No readable state gives an empty list, the same as a file with no scenes.
    if (!state) return sessions;
    auto scenes = state->find("scenes");
    if (scenes == state->end() || !scenes->is_array()) return sessions;
    for (const auto& entry : *scenes) {
        if (auto session = sessionFromJson(entry)) sessions.push_back(std::move(*session));
    }
    return sessions;
}

Result<void> RestorationStore::save(const std::vector<SceneSession>& sessions) const {
    makePrivateFolder(file_.parent_path());
    Json scenes = Json::array();
    for (const auto& session : sessions) scenes.push_back(sessionToJson(session));
    // The array replaces everything saved before; an empty list writes an empty "scenes" array.
    return writeFileAtomically(file_, compactJson(Json{{"scenes", scenes}}), kPrivateFileMode);
}

}  // namespace vx
