// The media server of the real program under load and abuse, with the soft open-file limit a
// desktop session often starts programs with: connections its clients close, refused or answered,
// leave no descriptor behind; connections that trickle their request are closed; saves, page files
// and the media server itself keep working throughout.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackReports.h"
#include "PageSteps.h"
#include "ProgramSandbox.h"
#include "core/Json.h"

namespace vx::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kStepSeconds = 60;
// The soft limit many desktop sessions hand their programs.
constexpr rlim_t kSessionSoftLimit = 1024;

// Lowers this process's soft open-file limit while it lives: a program started meanwhile starts
// with it, as under such a session.
class SoftOpenFileLimit {
public:
    explicit SoftOpenFileLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~SoftOpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    SoftOpenFileLimit(const SoftOpenFileLimit&) = delete;
    SoftOpenFileLimit& operator=(const SoftOpenFileLimit&) = delete;

private:
    rlimit saved_{};
};

// The descriptors of a process, all of them and those of sockets. The engine opens and keeps other
// files of its own as it goes (its memory watch), so connections are told by their sockets.
struct Descriptors {
    std::size_t all = 0;
    std::size_t sockets = 0;
};
Descriptors descriptorsOf(pid_t pid) {
    Descriptors count;
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        ++count.all;
        std::error_code unread;
        if (fs::read_symlink(it->path(), unread).string().starts_with("socket:")) ++count.sockets;
    }
    return count;
}

// What each descriptor of a process leads to, one a line: what a failure shows.
std::string descriptorTargets(pid_t pid) {
    std::string targets;
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        std::error_code unread;
        targets += it->path().filename().string() + " -> " +
                   fs::read_symlink(it->path(), unread).string() + "\n";
    }
    return targets;
}

// The soft and hard open-file limits of a process, as /proc shows them.
std::pair<std::string, std::string> openFileLimits(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max open files")) continue;
        std::istringstream fields(line.substr(std::string("Max open files").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return {soft, hard};
    }
    return {};
}

bool isHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The media server's address, "127.0.0.1:<port>" and its path prefix, read out of the program's
// memory: the prefix is a secret the program hands no one but the engine, and a process of the
// same user can read it where the test does.
std::optional<std::pair<std::string, std::string>> mediaServerOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream maps(proc + "/maps");
    const int memory = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) return std::nullopt;
    const std::string marker = "http://127.0.0.1:";
    constexpr std::size_t kPrefixLength = 32;
    std::optional<std::pair<std::string, std::string>> found;
    std::string chunk;
    for (std::string line; !found && std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
        const auto dash = range.find('-');
        std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        constexpr std::uint64_t kChunk = 8 << 20;
        for (; !found && start < end; start += kChunk - 64) {
            chunk.resize(static_cast<std::size_t>(std::min(kChunk, end - start)));
            const ssize_t got =
                ::pread(memory, chunk.data(), chunk.size(), static_cast<off_t>(start));
            if (got <= 0) break;
            chunk.resize(static_cast<std::size_t>(got));
            for (auto at = chunk.find(marker); at != std::string::npos;
                 at = chunk.find(marker, at + 1)) {
                const auto portEnd = chunk.find('/', at + marker.size());
                if (portEnd == std::string::npos || portEnd - at - marker.size() > 5) continue;
                const std::string_view prefix =
                    std::string_view(chunk).substr(portEnd + 1, kPrefixLength + 1);
                if (prefix.size() == kPrefixLength + 1 && prefix.back() == '/' &&
                    isHex(prefix.substr(0, kPrefixLength))) {
                    found.emplace(chunk.substr(at + 7, portEnd - at - 7),
                                  std::string(prefix.substr(0, kPrefixLength)));
                    break;
                }
            }
        }
    }
    ::close(memory);
    return found;
}

// A connection to a loopback port whose reads give up after `seconds`; -1 when none.
int connectTo(int port, int seconds = 15) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval wait{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one HTTP/1.1 request (kept alive, as browsers ask) and closes the connection once the
// answer's status line has come; that status, or 0 when none came.
int statusOfClosedRequest(int port, const std::string& host, const std::string& path) {
    const int fd = connectTo(port);
    if (fd < 0) return 0;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return 0;
    }
    std::string answer;
    char bytes[512];
    while (answer.find("\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got <= 0) break;
        answer.append(bytes, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // "HTTP/1.1 200 OK"
    return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

class ProgramMediaServerLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_GT(reports_.port(), 0);
        // A kept download the media server serves.
        const fs::path downloads = sandbox_.storeRoot() / "files" / "downloads";
        fs::create_directories(downloads);
        std::ofstream(downloads / "clip1.txt") << std::string(4096, 'v');
        fs::copy_file(sandbox_.www() / "desktop" / "videos.html",
                      sandbox_.www() / "video" / "index.html",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(
            sandbox_.restoreWindowOn("video/index.html?report=" + std::to_string(reports_.port())));
        {
            SoftOpenFileLimit session(kSessionSoftLimit);
            ASSERT_TRUE(sandbox_.start());
        }
        // The page is up once it answers its first step; its web views carry the server's address.
        ASSERT_EQ(step({{"read", "/test/sample.txt"}})["value"]["status"], 200);
        ASSERT_TRUE(waitUntil([&] { return (server_ = mediaServerOf(sandbox_.pid())).has_value(); },
                              kStepSeconds))
            << "no media server address in the program";
        port_ = std::atoi(server_->first.c_str() + server_->first.find(':') + 1);
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- program output\n" << sandbox_.output();
    }

    Json step(const Json& what) { return steps_.step(what, kStepSeconds); }

    // A save and a page file, as the suite's pages make them.
    void expectSavesAndPageFilesWork(const std::string& when) {
        SCOPED_TRACE(when);
        const Json saved = step({{"call",
                                  {{"op", "db"},
                                   {"act", "put"},
                                   {"app", "doc"},
                                   {"store", "docs"},
                                   {"key", "load-" + std::to_string(steps_.nextStep())},
                                   {"json", R"({"html":"<p>kept</p>"})"}}}});
        EXPECT_EQ(saved["value"], "ok") << saved.dump();
        const Json page = step({{"read", "/test/sample.txt"}});
        EXPECT_EQ(page["value"]["status"], 200) << page.dump();
    }

    std::string host() const { return server_->first; }
    std::string route(const std::string& path) const { return "/" + server_->second + "/" + path; }
    Descriptors descriptors() const { return descriptorsOf(sandbox_.pid()); }
    // Waits for the program's sockets to come back down to what they were; says what it saw.
    void expectSocketsBackTo(const Descriptors& before, const std::string& beforeTargets) const {
        const bool back =
            waitUntil([&] { return descriptors().sockets <= before.sockets; }, kStepSeconds);
        const Descriptors after = descriptors();
        std::cout << "descriptors: " << before.all << " before (" << before.sockets << " sockets), "
                  << after.all << " after (" << after.sockets << " sockets)\n";
        EXPECT_TRUE(back) << "now:\n"
                          << descriptorTargets(sandbox_.pid()) << "before:\n"
                          << beforeTargets;
    }

    ProgramSandbox sandbox_;
    LoopbackReports reports_;
    PageSteps steps_{reports_};
    std::optional<std::pair<std::string, std::string>> server_;
    int port_ = 0;
};

struct ClosedRequestRow {
    const char* name;
    bool rightHost;
    std::string path;  // after the prefix; empty: a path outside it
    int status;
};

TEST_F(ProgramMediaServerLoadTest, RequestsTheClientClosesLeaveNoDescriptorBehind) {
    // Started under the session's soft limit, the program runs with all its session allows.
    const auto [soft, hard] = openFileLimits(sandbox_.pid());
    EXPECT_EQ(soft, hard);
    EXPECT_NE(soft, std::to_string(kSessionSoftLimit));

    const std::vector<ClosedRequestRow> rows{
        {"answered", true, "__vx/download/clip1", 200},
        {"wrong host", false, "__vx/download/clip1", 403},
        {"no such route", true, "__vx/nothing", 404},
        {"outside the prefix", true, "", 404},
    };
    constexpr int kRequests = 2000;
    const Descriptors before = descriptors();
    const std::string was = descriptorTargets(sandbox_.pid());
    std::map<std::string, int> answered;
    for (int i = 0; i < kRequests; ++i) {
        const auto& row = rows[static_cast<std::size_t>(i) % rows.size()];
        const std::string path = row.path.empty() ? "/elsewhere/x" : route(row.path);
        const int status = statusOfClosedRequest(
            port_, row.rightHost ? host() : "localhost:" + std::to_string(port_), path);
        if (status != row.status) {
            ADD_FAILURE() << row.name << ": request " << i << " answered " << status;
            break;
        }
        ++answered[row.name];
    }
    for (const auto& row : rows) {
        std::cout << row.name << " (" << row.status << "): " << answered[row.name] << " answered\n";
    }
    expectSocketsBackTo(before, was);
    expectSavesAndPageFilesWork("after the requests");
    EXPECT_EQ(statusOfClosedRequest(port_, host(), route("__vx/download/clip1")), 200);
}

TEST_F(ProgramMediaServerLoadTest, ConnectionsThatTrickleTheirRequestAreClosed) {
    constexpr int kSlow = 250;
    const Descriptors before = descriptors();
    const std::string was = descriptorTargets(sandbox_.pid());
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int fd = connectTo(port_);
        ASSERT_GE(fd, 0) << "connection " << i;
        fcntl(fd, F_SETFL, O_NONBLOCK);
        slow.push_back(fd);
    }
    // A byte every two seconds, never the end of the request, until the server closes each.
    const std::string request =
        "GET " + route("__vx/download/clip1") + " HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: ";
    std::vector<std::size_t> sent(slow.size(), 0);
    std::vector<bool> closed(slow.size(), false);
    std::size_t closedCount = 0;
    const auto started = std::chrono::steady_clock::now();
    const bool allClosed = waitUntil(
        [&] {
            for (std::size_t i = 0; i < slow.size(); ++i) {
                if (closed[i]) continue;
                char byte = 0;
                const ssize_t got = ::recv(slow[i], &byte, 1, 0);
                const bool ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                const char next = sent[i] < request.size() ? request[sent[i]] : 'x';
                if (ended || ::send(slow[i], &next, 1, MSG_NOSIGNAL) < 0) {
                    closed[i] = true;
                    ++closedCount;
                    continue;
                }
                ++sent[i];
            }
            waitUntil([] { return false; }, 2);
            return closedCount == slow.size();
        },
        120);
    std::cout << closedCount << " of " << kSlow << " closed by the server within "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  started)
                     .count()
              << " s\n";
    for (int fd : slow) ::close(fd);
    EXPECT_TRUE(allClosed) << closedCount << " of " << kSlow << " closed by the server";
    expectSocketsBackTo(before, was);
    expectSavesAndPageFilesWork("after the slow connections");
    EXPECT_EQ(statusOfClosedRequest(port_, host(), route("__vx/download/clip1")), 200);
}

TEST_F(ProgramMediaServerLoadTest, AcceptingGoesOnAfterTheProgramRanOutOfDescriptors) {
    const pid_t pid = sandbox_.pid();
    rlimit session{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &session), 0);
    // For a moment the program may open only a few more descriptors, and more clients come.
    rlimit tight = session;
    tight.rlim_cur = descriptors().all + 16;
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
    std::vector<int> held;
    for (int i = 0; i < 64; ++i) {
        const int fd = connectTo(port_);
        if (fd >= 0) held.push_back(fd);
    }
    const bool ranOut = waitUntil([&] { return descriptors().all >= tight.rlim_cur; }, 10);
    waitUntil([] { return false; }, 1);
    for (int fd : held) ::close(fd);
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &session, nullptr), 0);
    EXPECT_TRUE(ranOut) << descriptors().all << " descriptors, the limit " << tight.rlim_cur;
    // Once descriptors are to be had again, the server answers as before.
    EXPECT_EQ(statusOfClosedRequest(port_, host(), route("__vx/download/clip1")), 200);
    expectSavesAndPageFilesWork("after running out");
}

}  // namespace
}  // namespace vx::e2e
