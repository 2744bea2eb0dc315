// Writing a small text file whole (the go-to directory for the user's shell).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Creates or truncates hostPath and writes text; false on any failure.
bool writeTextFile(const std::string& hostPath, std::string_view text);

}  // namespace platform
