/*
 * Runs the player program as a child process for end-to-end tests and serves every site it visits
 * from one loopback server. PlayerSites sends each request to serveSites, which picks a fixed
 * answer by path and, on search paths, by the searched text. PlayerProcess creates a private root
 * of XDG-style folders, writes the settings file, and spawns the program with pipes on its
 * standard input and output and a trimmed environment. It then reads newline-framed JSON events
 * from the program's output. findXWindow walks the X window tree for a window by its title so
 * tests can check mapping and geometry.
 */
#include "PlayerProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <libsoup/soup.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "BuildPaths.h"
#include "core/PrivateTempDir.h"

extern char** environ;

namespace vx::e2e {

namespace fs = std::filesystem;

namespace {

// Title and body go in as raw HTML, so the body may carry markup and scripts.
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=utf-8><title>" + title +
           "</title></head><body style=\"background:#f4f1ea;color:#1b2a4a;font:22px sans-serif;"
           "margin:32px\"><h1>" +
           title + "</h1>" + body + "</body></html>";
}

// Every answer made through this helper has status 200.
void answer(SoupServerMessage* message, const char* type, const std::string& body) {
    LoopbackServer::answer(message, 200, type, body);
}

// The search text of a search path, by the first value of its query.
std::string searched(GHashTable* query) {
    // A request without a query yields an empty text, which falls through to the plain results
    // page.
    if (!query) return "";
    // The keys are tried in this order and the first one present wins; for example,
    // ?q=a&search_query=b yields "a".
    for (const char* key : {"q", "phrase", "search_query"}) {
        if (auto* value = static_cast<const char*>(g_hash_table_lookup(query, key))) return value;
    }
    return "";
}

// Answers for all seven sites.
void serveSites(LoopbackServer& sites, SoupServerMessage* message, const std::string& where,
                GHashTable* query) {
    // Any of the three search paths dispatches on the searched text. An unknown text, including
    // the empty one, gets a results page that echoes it.
    if (where == "/search" || where == "/search/" || where == "/results") {
        const std::string text = searched(query);
        if (text == "download") {
            soup_message_headers_append(soup_server_message_get_response_headers(message),
                                        "Content-Disposition",
                                        "Attachment; filename=\"report.txt\"");
            answer(message, "text/plain", "report bytes\n");
        } else if (text == "longname") {
            // 250 bytes of name: the file system takes it, the engine's name for the file with
            // its suffix would not.
            soup_message_headers_append(
                soup_server_message_get_response_headers(message), "Content-Disposition",
                ("attachment; filename=\"" + std::string(246, 'n') + ".txt\"").c_str());
            answer(message, "text/plain", "long name bytes\n");
        } else if (text == "link") {
            // The script clicks an anchor that carries a download attribute, so this download
            // comes from a link rather than a response header; its target /plain.txt is served
            // below.
            answer(message, "text/html",
                   page("Link",
                        "<a id=a href=\"/plain.txt\" download=\"plain.txt\">file</a>"
                        "<script>document.getElementById('a').click()</script>"));
        } else if (text == "open") {
            // window.open requests /opened, which falls through to the home-page answer at the
            // end.
            answer(message, "text/html", page("Opener", "<script>window.open('/opened')</script>"));
        } else if (text == "mail") {
            answer(message, "text/html",
                   page("Mail", "<script>location.href='mailto:team@example.org'</script>"));
        } else if (text == "fs") {
            // Posts to the vxFullscreen message handler from the main frame; the /child path below
            // does the same from inside an iframe.
            answer(message, "text/html",
                   page("Full screen",
                        "<script>window.webkit.messageHandlers.vxFullscreen"
                        ".postMessage({on: true})</script>"));
        } else if (text == "auth") {
            const char* given = soup_message_headers_get_one(
                soup_server_message_get_request_headers(message), "Authorization");
            // "user" and "secret".
            if (given && std::string(given) == "Basic dXNlcjpzZWNyZXQ=") {
                // Records the sign-in so a test can count it the same way it counts visited paths.
                sites.note("signed in");
                answer(message, "text/html", page("Signed in", ""));
            } else {
                // Without matching credentials, the 401 with a Basic challenge asks the client for
                // them; the body is the 2-byte text "no".
                soup_message_headers_append(soup_server_message_get_response_headers(message),
                                            "WWW-Authenticate", "Basic realm=\"loopback\"");
                soup_server_message_set_status(message, 401, nullptr);
                soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "no",
                                                 2);
            }
        } else if (text == "broken") {
            // An attachment whose connection goes before its announced length has arrived.
            auto* headers = soup_server_message_get_response_headers(message);
            soup_message_headers_append(headers, "Content-Disposition",
                                        "attachment; filename=\"broken.bin\"");
            // Announces 1 << 20 = 1048576 bytes, yet only the 7 bytes of "partial" are ever sent.
            soup_message_headers_set_content_length(headers, 1 << 20);
            soup_server_message_set_status(message, 200, nullptr);
            soup_message_body_append(soup_server_message_get_response_body(message),
                                     SOUP_MEMORY_STATIC, "partial", 7);
            // The extra reference keeps the message alive until the timer fires; the callback
            // drops it after closing the socket.
            g_object_ref(message);
            // After 500 ms the socket is closed under the response, so the client sees the
            // connection end short of the announced length.
            g_timeout_add_once(
                500,
                [](gpointer data) {
                    auto* broken = static_cast<SoupServerMessage*>(data);
                    if (GSocket* socket = soup_server_message_get_socket(broken)) {
                        g_socket_close(socket, nullptr);
                    }
                    g_object_unref(broken);
                },
                message);
        } else if (text == "data" || text == "blob") {
            // The page goes to an address of that scheme whose page reports to this server.
            answer(message, "text/html",
                   page("Away",
                        "<script>const html = '<body>Arrived<img src=\"' + location.origin +"
                        " '/report?" +
                            text +
                            "\"></body>';"
                            "location.href = '" +
                            text +
                            "' === 'data'"
                            " ? 'data:text/html,' + encodeURIComponent(html)"
                            " : URL.createObjectURL(new Blob([html], {type: 'text/html'}));"
                            "</script>"));
        } else if (text == "fschild") {
            // The iframe loads /child, whose script asks for full screen from a child frame.
            answer(message, "text/html", page("Frames", "<iframe src=\"/child\"></iframe>"));
        } else {
            answer(message, "text/html", page("Results", "<p>" + text + "</p>"));
        }
        return;
    }
    if (where == "/child") {
        answer(message, "text/html",
               page("Child",
                    "<script>window.webkit.messageHandlers.vxFullscreen"
                    ".postMessage({on: true})</script>"));
        return;
    }
    if (where == "/plain.txt") {
        answer(message, "text/plain", "plain bytes\n");
        return;
    }
    // Any other path, including each site's home path, gets a page naming that path.
    answer(message, "text/html", page("Loopback site", "<p>Home " + where + "</p>"));
}

}  // namespace

// Each request goes to serveSites together with this server, so notes made there land on this same
// server.
PlayerSites::PlayerSites()
    : LoopbackServer([this](SoupServerMessage* message, const std::string& path,
                            GHashTable* query) { serveSites(*this, message, path, query); }) {}

// The root is a fresh private temporary folder. These folders back the HOME, XDG and TMPDIR
// variables set at spawn, and config/vxoffice holds the settings file.
PlayerProcess::PlayerProcess() : root_(makePrivateTempDir("vx-player-e2e-")) {
    for (const char* folder : {"config/vxoffice", "data", "cache", "state", "tmp", "home"}) {
        fs::create_directories(root_ / folder);
    }
}

// Closing the input first gives the program end of input. Only if it has not ended within 5
// seconds is it killed and then reaped.
PlayerProcess::~PlayerProcess() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0 && !waitForEnd(5)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ignored);
}

// The origin key of every watch and social site name points at the one loopback server. The update
// then lets `settings` override any of those keys or add others, such as a case pointing one
// origin at a server of its own.
bool PlayerProcess::start(const Json& settings) {
    Json values = Json::object();
    const char* names[] = {"Netflix", "Prime Video", "JioHotstar", "YouTube"};
    for (const char* name : names)
        values[std::string("vx.player.watch.origin.") + name] = sites_.origin();
    for (const char* name : {"WhatsApp", "Instagram", "Facebook"}) {
        values[std::string("vx.player.social.origin.") + name] = sites_.origin();
    }
    values.update(settings);
    return startOverSettingsText(values.dump());
}

bool PlayerProcess::startOverSettingsText(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program starts and reads it.
    std::ofstream(settingsFile()) << text;

    int in[2];
    int out[2];
    // O_CLOEXEC keeps the pipe ends out of the child, except where dup2 copies them onto
    // descriptors 0 and 1, which do not inherit the flag.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string log = (root_ / "stderr.log").string();
    // Standard error goes to stderr.log in the root and is truncated on each start.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> environment;
    // Only the display, authority, path, runtime-folder and language variables pass from this
    // process; everything else in the environment is dropped.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        for (const char* kept : {"DISPLAY=", "XAUTHORITY=", "PATH=", "XDG_RUNTIME_DIR=", "LANG="}) {
            if (text.rfind(kept, 0) == 0) environment.push_back(text);
        }
    }
    const auto folder = [this](const char* name) { return (root_ / name).string(); };
    // The added variables point home, the XDG folders and temp at the private root, keep settings
    // in memory, and aim the session bus at a socket path under the root that none of the created
    // folders provides.
    environment.insert(
        environment.end(),
        {"GTK_A11Y=none", "HOME=" + folder("home"), "XDG_CONFIG_HOME=" + folder("config"),
         "XDG_DATA_HOME=" + folder("data"), "XDG_CACHE_HOME=" + folder("cache"),
         "XDG_STATE_HOME=" + folder("state"), "TMPDIR=" + folder("tmp"), "GSETTINGS_BACKEND=memory",
         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder("no-bus")});
    // envp points into the strings of `environment`, which must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = playerProgram().string();
    char* argv[] = {program.data(), nullptr};
    // posix_spawn takes the program path as given, with no PATH search; argv holds only the
    // program name.
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The parent has closed the ends the child uses. It keeps the write end of the input and the
    // read end of the output, so reads see end of file once the child's copy of out[1] is gone.
    input_ = in[1];
    output_ = out[0];
    // On failure the descriptors are still kept, and pid_ set to -1 makes waitForEnd and the
    // destructor skip waiting.
    if (spawned != 0) pid_ = -1;
    return spawned == 0;
}

// Loops because a pipe may take only part of the bytes per write; a 1 MiB piece can go in several
// writes as the child drains the pipe. A write of 0 or an error, including on input_ -1 after
// closeInput, returns false with the rest unsent.
bool PlayerProcess::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

void PlayerProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

std::optional<Json> PlayerProcess::nextEvent(double seconds) {
    // The deadline is in whole milliseconds: 0.5 seconds gives 500, and anything under 0.001 gives
    // 0, so the first check returns nothing.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (pending_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd watched{output_, POLLIN, 0};
        // A timeout or an interrupted poll loops back to recheck the time left.
        if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
        char bytes[4096];
        const ssize_t count = ::read(output_, bytes, sizeof bytes);
        // End of file or a read error means the output is closed, so no further event can come.
        if (count <= 0) return std::nullopt;
        for (auto& line :
             buffer_.append(std::string_view(bytes, static_cast<std::size_t>(count)))) {
            if (auto message = line_protocol::parseMessageLine(line)) pending_.push_back(*message);
        }
    }
    // Taking from the front keeps the order in which the program wrote the events.
    Json event = pending_.front();
    pending_.erase(pending_.begin());
    return event;
}

// Waiting on pid_ reaps the child, so pid_ is reset and later calls, including the destructor's,
// do not wait again.
std::optional<int> PlayerProcess::waitForEnd(double seconds) {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    // WNOHANG lets waitFor poll every 20 ms instead of blocking past the timeout.
    const bool ended = waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return std::nullopt;
    pid_ = -1;
    return status;
}

// `done` is checked before the deadline, so a condition already true returns true even with zero
// seconds. After the deadline passes, one more check runs before false is returned.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

namespace {

// Searches the tree depth-first. A window whose name equals the title is returned with its
// viewable state and its frame in root coordinates. Otherwise its children are searched in order,
// and the first match wins.
std::optional<XWindowFacts> search(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    // XFetchName hands back a name that must be freed with XFree; windows without a name go
    // straight to their children.
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
            int x = 0;
            int y = 0;
            Window child = 0;
            // Translating the window's origin to the root gives its position whatever frames it is
            // nested in.
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y,
                                  &child);
            // IsViewable means the window and all its ancestors are mapped.
            return XWindowFacts{window, attributes.map_state == IsViewable,
                                Rect{static_cast<double>(x), static_cast<double>(y),
                                     static_cast<double>(attributes.width),
                                     static_cast<double>(attributes.height)}};
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed tree query, such as for a window gone in the meantime, ends this branch with
    // nothing.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XWindowFacts> found;
    for (unsigned int i = 0; i < count && !found; ++i) found = search(display, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

// Opens a connection of its own on each call, so it uses the display named by DISPLAY at the time,
// including one a test set after startup.
std::optional<XWindowFacts> findXWindow(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    // Other cases' windows come and go on the shared display while the tree is walked: a window
    // gone in the meantime fails its request, which Xlib's default handler would make fatal.
    // Such a window is simply not the one sought.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    auto found = search(display, DefaultRootWindow(display), title);
    // XSync waits until the server has handled every request, so errors they raise reach the
    // silent handler before the previous handler is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

}  // namespace vx::e2e
