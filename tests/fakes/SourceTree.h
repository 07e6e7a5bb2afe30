#pragma once

#include <filesystem>

namespace vx::test {

// The suite's pages in the project's source tree, which the unit tests serve as they are. Only
// SourceTree.cpp knows where the tree is, so that the test files compile the same in any
// checkout and a compiler cache shares them between checkouts.
std::filesystem::path sourceTreeWww();

}  // namespace vx::test
