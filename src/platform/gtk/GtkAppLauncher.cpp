/*
 * Opens an address with the desktop's default handler, asynchronously. The callback is copied to
 * the heap as the call's user data; the finish function takes it back into an owning pointer,
 * calls it once with whether the launch succeeded, then deletes it.
 */
#include "platform/gtk/GtkAppLauncher.h"

#include <gio/gio.h>

#include <memory>

#include "platform/gtk/GlibBoundary.h"

namespace vx {

namespace {

void launched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
    g_autoptr(GError) error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
    guardGlibCallback("application launched", [&] { (*done)(ok); });
}

}  // namespace

void GtkAppLauncher::launch(const std::string& uri, std::function<void(bool launched)> done) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launched,
                                            new std::function<void(bool)>(std::move(done)));
}

}  // namespace vx
