#pragma once

#include <filesystem>
#include <memory>

#include "content/ContentSources.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "webhost/ControllerRegistry.h"
#include "webhost/NoSampleSeeding.h"
#include "webhost/SampleSeeding.h"
#include "webhost/WindowRequests.h"

namespace vx {

// What the whole application shares: main builds one over the real platform, a test over fakes.
// It must outlive every page host built with it.
struct AppContext {
    Platform& platform;
    Paths paths;
    Settings& settings;

    ControllerRegistry controllers;

    // What the scheme server serves besides www; empty stand-ins until those stores exist.
    std::shared_ptr<const FileLookup> videos = std::make_shared<NoFiles>();
    std::shared_ptr<const FileLookup> downloads = std::make_shared<NoFiles>();
    std::shared_ptr<const DeckSource> deck = std::make_shared<NoDeck>();

    std::shared_ptr<SampleSeeding> samples = std::make_shared<NoSampleSeeding>();

    // Set by whoever opens the windows (the shell); none means no window can be requested.
    WindowRequests* windows = nullptr;

    // Where files opened from outside are copied; the same for every window.
    std::filesystem::path incomingDir() const { return paths.tempDir / "incoming"; }
};

}  // namespace vx
