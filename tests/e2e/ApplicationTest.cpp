/*
 * Tests the GTK platform's application start end to end: a start without files activates once,
 * command-line files reach the open handler as local paths with remote addresses dropped, and a
 * second launch under a private session bus hands its file to the running one. runProgram spawns a
 * tool and collects its standard output; onPath decides whether a needed tool is installed. Each
 * test gets a private temporary folder, removed in TearDown.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "core/PrivateTempDir.h"
#include "platform/gtk/GtkPlatform.h"

extern char** environ;

namespace vx::e2e {
namespace {

struct Finished {
    int status = -1;
    std::string output;
};

// Runs a program from its argument vector and collects its standard output.
Finished runProgram(std::vector<std::string> arguments) {
    int pipeEnds[2];
    // On failure the result keeps status -1 and empty output.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy drops close-on-exec, so the child keeps the pipe as its standard output while
    // the original ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawnp searches PATH for argv[0]; the child gets this process's environment.
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that reading ends once every holder of the write end,
    // including bus services sharing the output, has exited.
    close(pipeEnds[1]);
    Finished finished;
    if (spawned != 0) {
        close(pipeEnds[0]);
        return finished;
    }
    char buffer[4096];
    // Reading to end of file before waiting keeps a child that fills the pipe from blocking.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // A child ended by a signal leaves status at -1.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        finished.status = WEXITSTATUS(status);
    }
    return finished;
}

// The probe's own lines; services of the private session bus write to the same output.
std::vector<std::string> reportLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // rfind at position 0 tests for a prefix without scanning the rest of the line.
        if (line.rfind("opened ", 0) == 0 || line.rfind("second ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    // Going up to size also checks an empty last entry: PATH "/usr/bin:" tries "/usr/bin/x" then
    // "/x".
    for (std::size_t begin = 0; begin <= folders.size();) {
        auto end = std::min(folders.find(':', begin), folders.size());
        if (access((folders.substr(begin, end - begin) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { folder = makePrivateTempDir("vx-e2e-app-"); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path makeFile(const std::string& name) {
        auto file = folder / name;
        std::ofstream(file) << "content";
        return file;
    }

    std::filesystem::path folder;
};

TEST_F(ApplicationTest, StartWithoutFilesActivatesAndQuits) {
    GtkPlatform platform("com.corbanix.vxoffice.e2e.start", false);
    int activations = 0;
    std::unique_ptr<Window> window;
    char program[] = "vxoffice";
    char* argv[] = {program, nullptr};
    int status = platform.run(
        1, argv,
        [&] {
            ++activations;
            // The window is asked for on the main queue, as the shell does.
            platform.mainQueue().post([&] {
                window = platform.makeWindow();
                window->present();
                platform.mainQueue().post([&] { platform.quit(); });
            });
        },
        [](std::vector<std::string>) { ADD_FAILURE() << "no files were given"; });
    EXPECT_EQ(status, 0);
    // Exactly one activation shows the start without files never reaches the open handler.
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(window);
}

TEST_F(ApplicationTest, FilesOfTheCommandLineAreOpenedByLocalPath) {
    GtkPlatform platform("com.corbanix.vxoffice.e2e.open", false);
    auto file = makeFile("Letter (final).docx");
    std::string path = file.string();
    std::string remote = "https://example.com/remote.docx";
    std::vector<std::string> opened;
    int activations = 0;
    char program[] = "vxoffice";
    char* argv[] = {program, path.data(), remote.data(), nullptr};
    int status = platform.run(
        3, argv, [&] { ++activations; },
        [&](std::vector<std::string> paths) {
            opened = std::move(paths);
            platform.quit();
        });
    EXPECT_EQ(status, 0);
    // Given files, the platform calls the open handler and never activates.
    EXPECT_EQ(activations, 0);
    // A remote address has no local path and is left out.
    EXPECT_EQ(opened, std::vector<std::string>{path});
}

TEST_F(ApplicationTest, SecondLaunchHandsItsFilesToTheRunningOne) {
    if (!onPath("dbus-run-session")) GTEST_SKIP() << "dbus-run-session is not installed";
    auto file = makeFile("notes.txt");
    // A session bus of its own, so that parallel runs never meet.
    auto finished = runProgram({"dbus-run-session", "--", appProbeProgram().string(), "first",
                                "com.corbanix.vxoffice.e2e.probe", file.string()});
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(reportLines(finished.output),
              (std::vector<std::string>{"opened " + file.string(), "second exited 0"}));
}

}  // namespace
}  // namespace vx::e2e
