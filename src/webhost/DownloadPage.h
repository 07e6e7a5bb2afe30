#pragma once

#include <string>
#include <string_view>

namespace vx {

class Settings;

// The maker's download page: where the update check looks for a newer version, and the only
// place the update "install" act may send the user to.
class DownloadPage {
public:
    static constexpr const char* kSettingKey = "vx.update.downloadPage";
    static constexpr const char* kDefaultAddress = "https://vxoffice.app/download/";

    // The setting's text, or the default address when it is unset or not text.
    static std::string address(const Settings& settings);

    // Whether `url` lies inside the page at `page`: both https, the same host (any case) and
    // port, no user info, and the page's path segments leading the URL's, segment by segment.
    // A URL with a "." or ".." segment (written plainly or escaped) or an escaped slash in a
    // segment is outside, since the engine or the server would take it elsewhere.
    static bool contains(std::string_view page, std::string_view url);
};

}  // namespace vx
