#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::e2e {

// Runs a tool from `arguments` (the first is looked up on PATH), with the test's environment and
// no shell, and gives what it wrote on its standard output; none when it could not start, failed
// or ran longer than `seconds` (then it is killed).
std::optional<std::string> runTool(const std::vector<std::string>& arguments, double seconds = 30);

// Whether `program` is on PATH.
bool toolInstalled(const std::string& program);

// A memory figure of a running process in bytes, as its /proc status gives it ("VmRSS", "VmHWM");
// none when the process or the field is gone.
std::optional<std::uint64_t> processMemoryBytes(pid_t pid, const std::string& field);

}  // namespace vx::e2e
