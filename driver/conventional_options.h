// The options every Linux command answers the same way, whatever its own
// switches are: --help and -h print a short usage on standard output,
// --version prints the name and version; both end the program with exit code
// 0 before anything else is read. They add to the program's own /? pages,
// which keep their behaviour.
#pragma once

#include <optional>

// Handles --help (anywhere on the command line), -h (only as the one
// argument: after a name mask it is the hidden-directories switch) and
// --version. Returns the exit code when one was handled, nothing otherwise.
std::optional<int> handleConventionalOption(int argc, const char* const* argv);

// The usage text --help prints.
const char* conventionalUsage();
