/*
 * Helpers that let end-to-end tests find, name, focus and close the X11 windows of a program under
 * test, and measure a coloured region in a screenshot. Each X helper opens its own connection
 * through openTestDisplay and closes it before returning, so calls share no connection and windows
 * travel between them as plain X ids. shownWindowsOf is the base listing: pageWindowsOf narrows it
 * by size, and focusShownWindowTitled polls it with windowTitle until a window with the right
 * title takes the focus.
 */
#include "ProgramWindows.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <thread>

// Last: its macros would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vx::e2e {

namespace {

// Other tests show and close windows on the same display: a window listed a moment ago may be gone
// when it is asked about. Xlib's own handler ends the process on any error; this one lets the call
// fail and the caller skip the window.
int ignoreVanishedWindows(Display*, XErrorEvent*) {
    // Xlib ignores the handler's return value; the failed request reports failure on its own, for
    // example XGetWindowAttributes returning zero, and the callers check for that.
    return 0;
}

}  // namespace

Display* openTestDisplay() {
    // A function-local static is initialised once per process, so the process-wide handler is
    // installed on the first call only, before any display is opened.
    static const bool handlerSet = (XSetErrorHandler(ignoreVanishedWindows), true);
    (void)handlerSet;
    return XOpenDisplay(nullptr);
}

std::vector<unsigned long> pageWindowsOf(pid_t pid) {
    // Menus and other popups are hidden or small.
    return shownWindowsOf(pid, 720, 560);
}

// Walks only the direct children of the root window, which XQueryTree gives in stacking order with
// the bottom first. A window counts when it is viewable, meets both minimum sizes and carries a
// _NET_WM_PID equal to pid. With no display the list is empty.
std::vector<unsigned long> shownWindowsOf(pid_t pid, int minimumWidth, int minimumHeight) {
    std::vector<unsigned long> windows;
    Display* display = openTestDisplay();
    if (!display) return windows;
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // If the query fails, count stays 0 and children stays null, so the loop is skipped and
    // nothing is freed.
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A zero return here is the vanished-window case that the error handler lets through.
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.width < minimumWidth ||
            attributes.height < minimumHeight) {
            continue;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // Asks for one 32-bit item of type CARDINAL. Xlib hands format-32 data back as an array of
        // long, which is why it is read as unsigned long below. A window without the property
        // leaves data null and is skipped.
        XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data);
        if (data && items == 1 &&
            *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
            windows.push_back(children[i]);
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    XCloseDisplay(display);
    return windows;
}

// Reads up to 1024 32-bit units (4096 bytes) of _NET_WM_NAME as UTF8_STRING, so a name of any
// other type gives no title. With format 8, items is the byte count, and the string is built with
// exactly that length rather than up to a terminator.
std::optional<std::string> windowTitle(unsigned long window) {
    Display* display = openTestDisplay();
    if (!display) return std::nullopt;
    Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, nameAtom, 0, 1024, False, utf8, &type, &format, &items,
                       &remaining, &data);
    std::optional<std::string> title;
    if (data && type == utf8 && format == 8) {
        title = std::string(reinterpret_cast<const char*>(data), items);
    }
    if (data) XFree(data);
    XCloseDisplay(display);
    return title;
}

bool focusShownWindowTitled(pid_t pid, const std::string& title, double seconds) {
    using Clock = std::chrono::steady_clock;
    // Example: seconds = 2 sets the deadline two seconds ahead, and the listing is retried every
    // 50 ms until then.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        // The default minimums of 0 keep every shown window, popups included. A window whose title
        // cannot be read yields nullopt, which compares unequal to title, so that window is
        // skipped.
        for (const auto window : shownWindowsOf(pid)) {
            if (windowTitle(window) != title) continue;
            Display* display = openTestDisplay();
            if (!display) return false;
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            // XSync sends the request and waits until the server has processed it, so the polling
            // below sees either the new focus or the refusal.
            XSync(display, False);
            // The focus moves once the server has handled the request; a window unmapped
            // meanwhile refuses it and keeps the focus where it was.
            ::Window focused = 0;
            int revert = 0;
            // Up to 20 reads 25 ms apart, about half a second per window, before the next matching
            // window is tried.
            for (int poll = 0; poll < 20 && focused != window; ++poll) {
                XGetInputFocus(display, &focused, &revert);
                if (focused != window) std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            XCloseDisplay(display);
            if (focused == window) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The deleter closes the connection when the last copy of the handle is released. With no display
// the handle is empty and holds nothing.
std::shared_ptr<void> holdDisplay() {
    Display* display = openTestDisplay();
    if (!display) return nullptr;
    return std::shared_ptr<void>(display,
                                 [](void* held) { XCloseDisplay(static_cast<Display*>(held)); });
}

// Sends the WM_PROTOCOLS client message carrying WM_DELETE_WINDOW straight to the window; with an
// empty event mask the event goes to the client that owns the window. XSync makes sure the message
// has left before the connection closes. True means only that the message was sent, not that the
// window closed.
bool closeAsTheDesktopDoes(unsigned long window) {
    Display* display = openTestDisplay();
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// Scans rows from max(top, 0) downward, comparing only the first three channels so alpha plays no
// part, and grows an inclusive bounding box. Example: matches at x 10 to 19 on rows 5 to 7 give
// Rect{10, 5, 10, 3}.
std::optional<Rect> colourBoxIn(const std::filesystem::path& png, int r, int g, int b, int top) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbuf) picture = gdk_pixbuf_new_from_file(png.c_str(), &error);
    if (!picture) return std::nullopt;
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = std::max(top, 0); y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stride bytes apart, which can be more than width × channels, so the row
            // offset is built from stride.
            const guchar* p = pixels + y * stride + x * channels;
            if (p[0] != r || p[1] != g || p[2] != b) continue;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    // maxX is still -1 only when no pixel matched.
    if (maxX < 0) return std::nullopt;
    return Rect{double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1)};
}

}  // namespace vx::e2e
