/*
 * For each test, creates a private temporary folder, a LocalScheme that serves www and the videos
 * listed in FileTable, and a RecordingScheme in front of it that every view is configured with.
 */
#include "SchemeFixture.h"

#include <fstream>

#include "core/PrivateTempDir.h"

namespace vx::e2e {

void SchemeFixture::SetUp() {
    PlatformFixture::SetUp();
    folder = makePrivateTempDir("vx-e2e-");
    server = std::make_shared<LocalScheme>(platform.mainQueue(), platform.backgroundQueue(),
                                           wwwRoot(), folder / "incoming", videos,
                                           std::make_shared<NoFiles>(), std::make_shared<NoDeck>());
    scheme = std::make_shared<RecordingScheme>(server);
}

void SchemeFixture::TearDown() {
    // The view is dropped first, so nothing still reads from the folder when it is removed; the
    // error_code overload keeps a missing folder from throwing.
    shown = {};
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void SchemeFixture::addVideo(const std::string& id, std::size_t size) {
    auto file = folder / (id + ".mp4");
    std::ofstream out(file, std::ios::binary);
    // Example: 100000 bytes are written as one 65536-byte block and then 34464 bytes; the first
    // byte of the second block is 65536 % 251 = 25.
    std::string block(1 << 16, '\0');
    for (std::size_t written = 0; written < size;) {
        std::size_t length = std::min(block.size(), size - written);
        for (std::size_t i = 0; i < length; ++i) block[i] = static_cast<char>((written + i) % 251);
        out.write(block.data(), static_cast<std::streamsize>(length));
        written += length;
    }
    videos->files[id] = file;
}

void SchemeFixture::open(const std::string& path) {
    WebViewConfiguration configuration;
    configuration.schemeHandler = scheme;
    // Each call shows a new view and drops the one shown before.
    shown = show(std::move(configuration));
    shown.view->load(pageUrl(path), 60);
}

}  // namespace vx::e2e
