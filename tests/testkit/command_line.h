// The argument list of a run as the filter switches see it, for unit tests
// that parse switches without starting the program.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "core/argument_list.h"

namespace testkit {

// The list of "qry" started with tail as its command line tail and no
// option variable.
ArgumentList commandLine(const std::string& tail);

// The switch letters a --help text lists: every "/X" in its two-column
// block (lines that begin with two blanks and a slash).
std::set<char> helpSwitchLetters(std::string_view usage);

}  // namespace testkit
