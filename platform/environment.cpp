/*
 * Wraps the C environment calls and works out the program's own path from argv[0].
 * programPathFromArgv takes one of three routes. A path starting with '/' is returned as given. A
 * path with a slash elsewhere is joined to the working directory, with leading "./" pairs dropped.
 * A bare name is searched along PATH, and the first candidate that is an executable regular file
 * is returned.
 */
#include "platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// stat follows links, so a link to an executable regular file counts. access with X_OK checks
// execute permission for this process.
bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Starts at 256 bytes and doubles while getcwd reports ERANGE; any other error gives "". The
// resize cuts the string at the first nul, dropping the unused padding.
std::string workingDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::string_view(buffer.c_str()).size());
      return buffer;
    }
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::optional<std::string> getEnv(const char* name) {
  // Only the main thread reads or changes the environment (never the scan workers).
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void setEnv(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): as in getEnv
}

void unsetEnv(const char* name) { unsetenv(name); }  // NOLINT(concurrency-mt-unsafe): as in getEnv

std::string programPathFromArgv(const char* argv0) {
  if (argv0 == nullptr) return std::string();
  std::string given(argv0);
  if (given.empty()) return given;
  if (given.find('/') != std::string::npos) {
    if (given.front() == '/') return given;
    std::string cwd = workingDirectory();
    if (cwd.empty()) return given;
    std::string_view rest(given);
    while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
    return cwd + (cwd.back() == '/' ? "" : "/") + std::string(rest);
  }
  std::string path = getEnv("PATH").value_or("");
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(':', start);
    // When no ':' remains, end is npos, and substr takes the rest of PATH.
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    // An empty PATH element means the working directory, as for the shell.
    if (dir.empty()) dir = workingDirectory();
    if (!dir.empty()) {
      std::string candidate = dir + (dir.back() == '/' ? "" : "/") + given;
      if (isExecutableFile(candidate)) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return given;
}

}  // namespace platform
