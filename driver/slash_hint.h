// A hint for a Linux habit that misleads here: in a name argument '/'
// separates alternatives ("*.c/*.h") and '\' separates directories, so
// "sub/*.txt" searches for SUB or *.TXT from the root rather than *.TXT in
// sub. When the text before the last '/' names an existing directory, the
// user most likely meant a path; the hint says so and shows the backslash
// form. The search itself runs as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The warning line (with its line end) for a name argument, or nothing when
// it holds no '/' or the text before its last '/' is no existing directory.
std::optional<std::string> slashWarning(std::string_view nameArgument);

// Prints slashWarning's line on standard error, if any.
void warnOfSlashInName(std::string_view nameArgument);
