// Environment variables and the program's own path.
//
// Owned by the platform layer; nothing else reads or changes the process
// environment.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of a variable; std::nullopt when it is not set (an empty value
// is a value).
std::optional<std::string> getEnv(const char* name);
// Sets a variable for this process and every child it starts.
void setEnv(const char* name, const std::string& value);
void unsetEnv(const char* name);

// The absolute path under which the program was started, from argv[0]: a
// path with a slash is taken from the working directory when relative; a
// bare name is looked up along PATH like the shell does. Symbolic links are
// not followed, so the file-name part stays the one the user typed. When
// nothing is found, argv0 as given ("" for nullptr).
std::string programPathFromArgv(const char* argv0);

}  // namespace platform
