// Launches of the application for the end-to-end tests, over the real GtkPlatform::run.
//
//   vx_e2e_app_probe first APP_ID FILE
//     the first launch: once running, it launches "second APP_ID FILE" and reports on stdout
//     "opened PATH" for the files handed to it, then "second exited STATUS", then quits.
//   vx_e2e_app_probe second APP_ID FILE
//     a launch with a file, which hands it to a running first launch; run on its own it reports
//     "second opened PATH" instead.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gtk/GtkPlatform.h"

extern char** environ;

namespace {

constexpr double kGiveUpSeconds = 30;

int runFirst(const char* self, const std::string& applicationId, const std::string& file) {
    vx::GtkPlatform platform(applicationId, true);
    std::unique_ptr<vx::Window> window;
    pid_t second = -1;
    auto finish = [&] {
        int status = -1;
        if (second > 0 && waitpid(second, &status, 0) == second && WIFEXITED(status)) {
            status = WEXITSTATUS(status);
        }
        std::printf("second exited %d\n", status);
        std::fflush(stdout);
        platform.quit();
    };
    auto activate = [&] {
        // A window keeps the application running while it waits for the second launch.
        window = platform.makeWindow();
        window->setTitle("first launch");
        window->present();
        std::vector<std::string> arguments = {self, "second", applicationId, file};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&second, self, nullptr, nullptr, argv.data(), environ) != 0) second = -1;
        platform.mainQueue().postAfter(kGiveUpSeconds, finish);
    };
    auto open = [&](std::vector<std::string> paths) {
        for (const auto& path : paths) std::printf("opened %s\n", path.c_str());
        std::fflush(stdout);
        finish();
    };
    char* argv[] = {const_cast<char*>(self), nullptr};
    return platform.run(1, argv, activate, open);
}

int runSecond(const char* self, const std::string& applicationId, const std::string& file) {
    vx::GtkPlatform platform(applicationId, true);
    auto report = [&](const std::string& what) {
        std::printf("second %s\n", what.c_str());
        std::fflush(stdout);
        platform.quit();
    };
    auto activate = [&] { report("activated"); };
    auto open = [&](std::vector<std::string> paths) {
        for (const auto& path : paths) report("opened " + path);
    };
    std::string path = file;
    char* argv[] = {const_cast<char*>(self), path.data(), nullptr};
    return platform.run(2, argv, activate, open);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s first|second APP_ID FILE\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "first") return runFirst(argv[0], argv[2], argv[3]);
    if (mode == "second") return runSecond(argv[0], argv[2], argv[3]);
    return 2;
}
