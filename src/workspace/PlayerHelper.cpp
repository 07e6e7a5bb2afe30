/*
 * Runs the player as a child process and exchanges one JSON message per line with it. send checks
 * availability, starts the child through ensureRunning when needed, adds the host window's frame
 * and writes the command. The child's output reaches received, which hands each parsed line to
 * handleEvent. Each start advances generation_, and every callback carries the generation it was
 * made for, so output or an end from an earlier child is ignored. child_, buffer_ and shown_ are
 * cleared together whenever a child is found gone.
 */
#include "workspace/PlayerHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>

#include "core/FileDescriptor.h"
#include "core/Settings.h"
#include "platform/AppActivity.h"
#include "platform/Window.h"
#include "webhost/AppContext.h"
#include "webhost/PageToast.h"
#include "webhost/WebViewController.h"

namespace vx {

namespace lp = line_protocol;

namespace {

// A window this narrow or narrower gives the player no frame to place itself by.
constexpr double kMinimumHostWidth = 100;

enum class HostRule { suffix, exact };

// setting is the key after kHandOverSettingPrefix. fallback is the target when that key holds no
// non-empty text. kind and site form the HandOver returned on a match.
struct HandOverService {
    const char* setting;  // after the prefix
    const char* fallback;
    HostRule rule;
    const char* kind;
    const char* site;
};

// Tried in this order; the first that holds wins.
constexpr std::array<HandOverService, 4> kHandOverServices{{
    {"netflix", "netflix.com", HostRule::suffix, "watch", "Netflix"},
    {"primevideo", "primevideo.com", HostRule::suffix, "watch", "Prime Video"},
    {"jiohotstar", "hotstar.com", HostRule::suffix, "watch", "JioHotstar"},
    {"whatsapp", "web.whatsapp.com", HostRule::exact, "social", "WhatsApp"},
}};

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// "vx-player-" and a UUID in its 8-4-4-4-12 form, as the player names a download's folder.
bool isDownloadFolderName(std::string_view name) {
    constexpr std::string_view prefix = "vx-player-";
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view uuid = name.substr(prefix.size());
    // 36 is 32 hex digits and 4 hyphens.
    if (uuid.size() != 36) return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? uuid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(uuid[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

PlayerHelper::PlayerHelper(AppContext& context, AppActivity& activity,
                           std::filesystem::path program, StartChild start)
    : context_(context),
      activity_(activity),
      program_(std::move(program)),
      start_(std::move(start)) {}

bool PlayerHelper::isAvailable() const {
    // The off setting wins over an installed program. The error_code overload keeps a missing path
    // from throwing, and access requires execute permission.
    if (context_.settings.getBool(kOffSetting)) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(program_, error) &&
           ::access(program_.c_str(), X_OK) == 0;
}

bool PlayerHelper::send(const Json& command) {
    // A command that is not an object fails before any player is started.
    if (!command.is_object() || !isAvailable() || !ensureRunning()) return false;
    // The frame goes on a copy, as [x, y, width, height]. With no usable window frame, the command
    // is sent without it.
    Json framed = command;
    if (const auto frame = hostFrame()) {
        framed[lp::kHostFrame] = Json::array({frame->x, frame->y, frame->width, frame->height});
    }
    const auto line = lp::messageLine(framed);
    return line && child_->write(*line);
}

std::optional<PlayerLink::HandOver> PlayerHelper::handOver(std::string_view host) const {
    return handOverFor(host, context_.settings);
}

std::optional<PlayerLink::HandOver> PlayerHelper::handOverFor(std::string_view host,
                                                              const Settings& settings) {
    const std::string lower = lowerCased(host);
    if (lower.empty()) return std::nullopt;
    for (const auto& service : kHandOverServices) {
        const Json value = settings.get(std::string(kHandOverSettingPrefix) + service.setting);
        // An empty text would make every host a match: it counts as unset.
        const std::string target = value.is_string() && !value.get<std::string>().empty()
                                       ? lowerCased(value.get<std::string>())
                                       : std::string(service.fallback);
        // Take a suffix target of example.com (11 characters): host video.example.com (17) is
        // compared from offset 6 and matches. A host shorter than the target fails before the
        // subtraction could wrap.
        const bool holds =
            service.rule == HostRule::exact
                ? lower == target
                : lower.size() >= target.size() &&
                      lower.compare(lower.size() - target.size(), target.size(), target) == 0;
        if (holds) return HandOver{service.kind, service.site};
    }
    return std::nullopt;
}

std::optional<std::string> PlayerHelper::refusedDownload(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    const std::string name = path.filename().string();
    // A relative path is refused, and so is one ending in a separator, which has no file name.
    if (!path.is_absolute() || name.empty() || name == "." || name == "..") {
        return "not a file's full path";
    }
    if (!isDownloadFolderName(folder.filename().string())) return "not in a download's folder";
    // O_NOFOLLOW refuses a folder that is a symbolic link. The file is then opened relative to
    // that descriptor, so it is looked up in the very folder just checked.
    const FileDescriptor directory =
        FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!directory.valid()) return "the folder cannot be opened: " + errnoText(errno);
    // Non-blocking, so that a FIFO does not wait for a writer.
    const FileDescriptor file(
        ::openat(directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) return "the file cannot be opened: " + errnoText(errno);
    struct stat status {};
    // The type is taken from the opened descriptor, so it describes the file actually opened;
    // directories and devices are refused.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return "not a regular file";
    return std::nullopt;
}

bool PlayerHelper::ensureRunning() {
    if (child_ && child_->isRunning()) return true;
    // A player found gone: its late events must not touch the next one.
    child_.reset();
    buffer_ = LineBuffer();
    shown_.clear();
    // The new generation is fixed before start_ runs, so every callback of this child carries it.
    // The weak pointers keep the callbacks from holding the helper alive.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<PlayerHelper> weak = weak_from_this();
    child_ =
        start_(program_, ChildProcess::Events{[weak, generation](std::string bytes) {
                                                  if (auto self = weak.lock()) {
                                                      self->received(generation, std::move(bytes));
                                                  }
                                              },
                                              [weak, generation] {
                                                  if (auto self = weak.lock())
                                                      self->ended(generation);
                                              }});
    // A failed start leaves child_ empty with the generation already advanced, so the next send
    // tries a fresh start.
    if (!child_) return false;
    // The activity observer is installed once for the helper's life. When activity changes it
    // writes to whichever child is current at that moment, or to none.
    if (!observing_) {
        observing_ = true;
        activity_.setOnChanged([weak](bool active) {
            auto self = weak.lock();
            if (!self || !self->child_) return;
            if (auto line = lp::messageLine({{lp::kCmd, lp::kActive}, {lp::kOn, active}})) {
                self->child_->write(*line);
            }
        });
    }
    // Each new child is told the current activity state at once, since it saw none of the earlier
    // changes.
    if (auto line = lp::messageLine({{lp::kCmd, lp::kActive}, {lp::kOn, activity_.isActive()}})) {
        child_->write(*line);
    }
    return true;
}

std::optional<Rect> PlayerHelper::hostFrame() const {
    const auto host = host_.lock();
    Window* window = host ? host->currentWindow() : nullptr;
    const auto frame = window ? window->placedFrame() : std::nullopt;
    // Written as "not greater" so that a NaN width is rejected too: a width of exactly 100 gives
    // no frame, while 100.5 does.
    if (!frame || !(frame->width > kMinimumHostWidth)) return std::nullopt;
    return frame;
}

void PlayerHelper::received(std::uint64_t generation, std::string bytes) {
    // Bytes from an older child, or bytes arriving after the link was reset, are dropped.
    if (generation != generation_ || !child_) return;
    // Lines are handled one by one; a line that does not parse is skipped and the rest still run.
    for (const std::string& line : buffer_.append(bytes)) {
        if (auto event = lp::parseMessageLine(line)) handleEvent(*event);
        // Acting on an event may have reset the link.
        if (generation != generation_ || !child_) return;
    }
}

void PlayerHelper::ended(std::uint64_t generation) {
    // Only the player whose output ended goes; a newer one started meanwhile stays.
    if (generation != generation_ || !child_) return;
    child_.reset();
    buffer_ = LineBuffer();
    shown_.clear();
}

void PlayerHelper::handleEvent(const Json& event) {
    const auto name = stringMember(event, lp::kEvent);
    if (!name) return;
    if (*name == lp::kShown || *name == lp::kHidden) {
        const auto kind = stringMember(event, lp::kKind);
        if (!kind) return;
        if (*name == lp::kShown) {
            // The set keeps each kind once, so a repeated shown, or a hidden for a kind never
            // shown, changes nothing.
            shown_.insert(*kind);
        } else {
            shown_.erase(*kind);
        }
    } else if (*name == lp::kBrowser) {
        const auto url = stringMember(event, lp::kUrl);
        const auto host = host_.lock();
        // The player asked for this page in the browser: handing it straight back would bounce.
        if (url && host)
            host->openBrowser(*url, std::nullopt, /*newTab=*/true, /*skipHandOver=*/true);
    } else if (*name == lp::kDownload) {
        const auto path = stringMember(event, lp::kPath);
        const auto host = host_.lock();
        if (path && host) keepDownload(*host, *path, event);
    }
}

void PlayerHelper::keepDownload(WebViewController& host, const std::string& path,
                                const Json& event) {
    const std::string source = stringMember(event, lp::kSite).value_or("Social");
    // The toast and the page's word come once the copy has ended, to the window if it is still
    // there.
    auto told = [helper = weak_from_this(), window = host.weak_from_this(),
                 name = std::filesystem::path(path).filename().string()](std::optional<Json> kept) {
        auto self = helper.lock();
        auto host = window.lock();
        if (!self || !host) return;
        showPageToast(
            self->context_, host.get(),
            kept ? "Saved to Files \u203A Downloads: " + name : "Could not keep the download");
        host->runScript("window.vxDesktopDownloaded && window.vxDesktopDownloaded()");
    };
    if (const auto refused = refusedDownload(path)) {
        context_.platform.logger().warning("A download of the player was not kept (" + *refused +
                                           "): " + path);
        // A refused path still calls told, with nothing, so the page hears that the download was
        // not kept.
        told(std::nullopt);
        return;
    }
    context_.downloadCenter->keep(path, source, host, std::move(told));
}

}  // namespace vx
