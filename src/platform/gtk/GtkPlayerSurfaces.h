#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlayerSurface.h"
#include "platform/gtk/GObjectPtr.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitDownload WebKitDownload;

namespace vx {

class GtkPlatform;
class GtkPlayerSurface;

// Makes VX Player's windows: GtkApplicationWindows of `application`, whose site views all share
// one persistent network session (cookies, storage and logins kept under `dataDir` and
// `cacheDir`; remembered passwords go to the desktop's secret store through the engine). Also
// installs the windows' menu and keys. Main thread only.
class GtkPlayerSurfaces final : public PlayerSurfaces {
public:
    GtkPlayerSurfaces(GtkPlatform& platform, GtkApplication* application, std::string userAgent,
                      const std::filesystem::path& dataDir, const std::filesystem::path& cacheDir);
    ~GtkPlayerSurfaces() override;
    GtkPlayerSurfaces(const GtkPlayerSurfaces&) = delete;
    GtkPlayerSurfaces& operator=(const GtkPlayerSurfaces&) = delete;

    std::optional<Screen> mainScreen() const override;
    std::unique_ptr<PlayerSurface> make(const std::string& title,
                                        const std::vector<std::string>& siteNames,
                                        const Rect& frame) override;

    // For the windows: where a site view's downloads are reported, and when they go.
    void addSiteView(WebKitWebView* view, GtkPlayerSurface* owner);
    void removeSurface(GtkPlayerSurface* owner);
    WebKitNetworkSession* session() const { return session_.get(); }
    const std::string& userAgent() const { return userAgent_; }
    GtkPlatform& platform() { return platform_; }

    struct Signals;

private:
    GtkPlatform& platform_;
    GtkApplication* application_;
    std::string userAgent_;
    GObjectPtr<WebKitNetworkSession> session_;
    std::map<WebKitWebView*, GtkPlayerSurface*> owners_;
};

}  // namespace vx
