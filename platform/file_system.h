// Small file-system services on host paths: existence and type tests, making
// and removing directories (removal never follows a symbolic link out of the
// tree), temporary directories, canonical names and the working directory.
// Failures are answered as values (false or an empty string); nothing here
// prints.
#pragma once

#include <string>

namespace platform {

// Something exists under the path itself (a dangling link counts).
bool pathExists(const std::string& hostPath);
// A regular file, following links.
bool fileExists(const std::string& hostPath);
// A directory, following links.
bool isDirectory(const std::string& hostPath);

// Makes one directory (mode 0777 less the umask); false when it cannot.
bool makeDirectory(const std::string& hostPath);
// Makes a new private directory inside parentHostPath with a unique name
// beginning with prefix; returns its path, or "" when it cannot.
std::string makeTemporaryDirectory(const std::string& parentHostPath,
                                   const std::string& prefix = "qry");
// Removes the path and, for a directory, everything in it. Symbolic links are
// removed as links, never followed. True when nothing is left.
bool removeTree(const std::string& hostPath);

// Canonical absolute path (symbolic links resolved); "" when it cannot be
// resolved (missing, or a component not searchable).
std::string realPath(const std::string& hostPath);
// The process's working directory; "" when it cannot be determined.
std::string hostWorkingDirectory();
// Changes the process's working directory.
bool changeHostDirectory(const std::string& hostPath);

}  // namespace platform
