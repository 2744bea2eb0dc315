// The options every Linux command answers the same way, whatever its own
// switches are: --help and -h print a short usage on standard output,
// --version prints the name and version; both end the program with exit code
// 0 before anything else is read. They add to the program's own /? pages,
// which keep their behaviour.
#pragma once

#include <optional>
#include <vector>

#include "output/colour.h"

// Handles --help (anywhere on the command line), -h (only as the one
// argument: after a name mask it is the hidden-directories switch) and
// --version. Returns the exit code when one was handled, nothing otherwise.
std::optional<int> handleConventionalOption(int argc, const char* const* argv);

// The usage text --help prints.
const char* conventionalUsage();

// Takes --color=WHEN (also --colour=WHEN, and --color alone for always) out
// of args, up to a "--", and sets mode by the last one. An unknown WHEN is
// reported on standard error and answered with exit code 203, the code of
// rejected options.
std::optional<int> takeColourOption(std::vector<const char*>& args, ColourMode& mode);
