/*
 * Gives each scheme test its own temporary folder and a LocalScheme built over fakes. It also
 * offers Linux /proc probes for open descriptors and for bytes read.
 */
#include "SchemeFixture.h"

#include <fstream>
#include <system_error>

#include "core/PrivateTempDir.h"

namespace vx::test {

namespace fs = std::filesystem;

// The folders are made before the scheme is built over them, and the store is attached only after
// that.
SchemeFixture::SchemeFixture() : root(makePrivateTempDir("vx-content-test-")) {
    www = root / "www";
    incoming = root / "tmp" / "incoming";
    fs::create_directories(www);
    fs::create_directories(incoming);
    scheme =
        std::make_shared<LocalScheme>(main, background, www, incoming, videos, downloads, deck);
    scheme->setStore(store);
}

SchemeFixture::~SchemeFixture() {
    // Removal errors are ignored so that teardown never throws.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

fs::path SchemeFixture::writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::shared_ptr<FakeSchemeTask> SchemeFixture::request(const std::string& url,
                                                       HeaderFields headers) {
    auto task = std::make_shared<FakeSchemeTask>(url, std::move(headers));
    start(task);
    return task;
}

void SchemeFixture::start(const std::shared_ptr<FakeSchemeTask>& task) {
    scheme->start(task);
    main.drain();
}

bool isOpenInThisProcess(const fs::path& path) {
    // canonical resolves the path the same way the descriptor links name it. An unreadable link
    // yields an empty path and never matches.
    const fs::path target = fs::canonical(path);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == target) return true;
    }
    return false;
}

std::int64_t bytesReadByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string name;
    std::int64_t value = -1;
    // Each line is a name with a colon followed by a number. -1 means the file was unreadable or
    // had no rchar line.
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

}  // namespace vx::test
