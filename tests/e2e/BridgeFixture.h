#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "DesktopWindowScene.h"
#include "PlatformFixture.h"
#include "SchemeFixture.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "webhost/AppContext.h"
#include "webhost/WebViewController.h"

namespace vx::e2e {

// A real controller (scheme server, page bridge, documents store) in a window of its own, over
// private folders and the test pages.
class BridgeFixture : public PlatformFixture {
protected:
    static constexpr const char* kWindowTitle = "Bridge under test";

    void SetUp() override;
    void TearDown() override;
    // Puts the services under test into the context, before the controller is made.
    virtual void prepareContext() {}

    // Shows the page at `path` (under www) and waits until `ready` (a script expression) holds.
    void open(const std::string& path, const std::string& ready = "true");
    // Evaluates `expression` in the page until it is true; false when it never was.
    bool waitForScript(const std::string& expression, double timeoutSeconds = kPageTimeoutSeconds);
    // Runs `steps` through the page's step runner (test/bridge-steps.js) and returns one result
    // per step: {value} or {error} for a bridge call, {status, type, b64} for a fetch.
    Json runSteps(const Json& steps);

    // Record files of the documents store.
    std::filesystem::path storeFolder(const std::string& app, const std::string& store) const;

    std::filesystem::path folder;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppContext> context;
    // Library files the scheme serves under __vx/video/.
    std::shared_ptr<FileTable> videos = std::make_shared<FileTable>();
    std::unique_ptr<GtkDesktopWindow> window;
    std::shared_ptr<DesktopWindowScene> scene;
    std::shared_ptr<WebViewController> controller;
};

}  // namespace vx::e2e
