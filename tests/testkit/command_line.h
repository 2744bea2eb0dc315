// The argument list of a run as the filter switches see it, for unit tests
// that parse switches without starting the program.
#pragma once

#include <string>

#include "core/argument_list.h"

namespace testkit {

// The list of "qry" started with tail as its command line tail and no
// option variable.
ArgumentList commandLine(const std::string& tail);

}  // namespace testkit
