#pragma once

#include <filesystem>

namespace vx::e2e {

// Where the build put what the end-to-end tests start and read. Only BuildPaths.cpp knows the
// build's folders, so that the test files themselves compile the same in any checkout and a
// compiler cache can share them between checkouts.

// The test pages laid out in the build tree, and where tests leave what they produce.
std::filesystem::path wwwRoot();
std::filesystem::path outputDir();
// The source folder of the project, for files the tests read from it.
std::filesystem::path sourceDir();

// The programs the tests start.
std::filesystem::path officeProgram();
std::filesystem::path playerProgram();
std::filesystem::path stubPlayerProgram();
std::filesystem::path appProbeProgram();
std::filesystem::path clipboardProbeProgram();

}  // namespace vx::e2e
