#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "webhost/BridgeCall.h"
#include "webhost/DownloadCenter.h"

namespace vx {

struct AppContext;
class DownloadStore;
class PictureDecoder;
struct PageServices;

// The delegate of every download of VX Office's web views: picks where each lands, and routes the
// finished file by kind (videos to the video library, suite files to their app, pictures also to
// the Library, everything but videos kept by the store). Also answers the pages' download acts.
// Main thread only; it must outlive the windows.
class DownloadRouter final : public DownloadCenter {
public:
    static constexpr double kOpenDelaySeconds = 0.3;
    // How often a running download asks whether the disks still have room for it.
    static constexpr std::uint64_t kSpaceCheckStepBytes = 8ull * 1024 * 1024;

    DownloadRouter(AppContext& context, std::shared_ptr<const DownloadStore> store,
                   PictureDecoder& pictures);
    ~DownloadRouter() override;
    DownloadRouter(const DownloadRouter&) = delete;
    DownloadRouter& operator=(const DownloadRouter&) = delete;

    // Becomes the "files" download acts' handler and takes the downloads of no web view of ours.
    void install(PageServices& services);

    void track(std::shared_ptr<Download> download, std::weak_ptr<WebViewController> host) override;
    void keep(const std::filesystem::path& file, const std::string& source, WebViewController& host,
              std::function<void(std::optional<Json>)> done) override;
    // Routes a finished file; without a host the file stays where it is.
    void finish(const std::filesystem::path& file, const std::shared_ptr<WebViewController>& host,
                const std::string& source);
    // A "files" act whose name ends with "Download".
    void handleDownloadCall(const std::string& act, BridgeCall call);

    // The suggested name with the characters no file name should hold replaced by "_";
    // "Download" when empty; shortened by whole characters where the engine's own name for the
    // file would not fit.
    static std::string destinationName(std::string_view suggested);

    // The downloads being followed.
    std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::shared_ptr<Download> download;
        // Set once the download is tracked or has asked for its destination.
        bool known = false;
        std::filesystem::path url;
        std::shared_ptr<WebViewController> host;
        std::string source;
        // How far the download must get before the free space is asked again.
        std::uint64_t nextSpaceCheck = 0;
    };

    void follow(std::shared_ptr<Download> download, Pending entry);
    std::filesystem::path decideDestination(const Download* key, const std::string& suggested,
                                            const std::string& responseURL,
                                            std::uint64_t announced);
    void progressed(const Download* key, std::uint64_t received, std::uint64_t announced);
    void finished(const Download* key);
    void failed(const Download* key, const std::string& error);
    // Why a download that has `received` bytes of `announced` (0: unknown) would leave less than
    // the margin free on its disk or on the kept downloads' once kept; none while it fits.
    std::optional<std::string> spaceShortfall(std::uint64_t received,
                                              std::uint64_t announced) const;
    // Ends a download that does not fit: it is told as a failure, and its folder goes.
    void stopForSpace(std::map<const Download*, Pending>::iterator found,
                      const std::string& shortfall);
    // The folder that was made for the download of `file`, with all in it.
    void removeDownloadFolder(const std::filesystem::path& file) const;
    // Says what became of a finished file that was kept (or not), once its copy has ended.
    void keptFinished(const std::filesystem::path& file,
                      const std::shared_ptr<WebViewController>& host, const std::string& source,
                      bool kept);
    void toast(WebViewController* host, const std::string& text);
    std::shared_ptr<WebViewController> hostOrFront(const std::shared_ptr<WebViewController>& host);

    AppContext& context_;
    const std::shared_ptr<const DownloadStore> store_;
    PictureDecoder& pictures_;
    std::map<const Download*, Pending> pending_;
    // Whether the platform hands this router the untracked downloads.
    bool installed_ = false;
    // Expires with the router, for the events and the work it posts.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace vx
