// Writing a small text file whole (the go-to directory for the user's shell).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Creates or empties hostPath and writes text; false on any failure. The
// file is opened without following a symbolic link in its last part and
// without waiting for a reader of a FIFO, and is written only when it is a
// regular file: the name may sit in a folder others can write to.
bool writeTextFile(const std::string& hostPath, std::string_view text);

}  // namespace platform
