// The settings file reader: any file content reads as some settings or none, and a change made
// over it is written as a file that reads back.

#include "core/Settings.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    static fuzz::RunFolder folder("vx-fuzz-settings-");
    const std::filesystem::path file = folder.path() / "settings.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Settings settings(file);
    settings.get("vx.samples.v1");
    settings.getBool("vx.orb.voice");
    settings.set("vx.fuzz", Json(42));
    settings.remove("vx.gone");

    const Settings reread(file);
    VX_FUZZ_CHECK(reread.get("vx.fuzz") == Json(42));
    // Beside the file there is nothing but the copies of contents that did not read, kept aside
    // before the defaults were written; they go before the next input.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "settings.json") continue;
        VX_FUZZ_CHECK(name.starts_with("settings.json.") && name.ends_with(".damaged"));
        std::filesystem::remove(entry.path());
    }
    return 0;
}
