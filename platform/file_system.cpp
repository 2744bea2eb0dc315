#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {
namespace {

int openDirectoryAt(int dirFd, const char* name) {
  int fd;
  do {
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Empties the directory open as fd. Entries are collected before anything is
// removed, since removing while reading may skip entries.
bool removeContents(int fd) {
  int readFd = ::dup(fd);
  if (readFd < 0) return false;
  DIR* stream = ::fdopendir(readFd);
  if (stream == nullptr) {
    ::close(readFd);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);

  bool ok = true;
  for (const std::string& name : names) {
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      ok = false;
      continue;
    }
    int child = openDirectoryAt(fd, name.c_str());
    if (child < 0) {
      ok = false;
      continue;
    }
    // An extracted tree may hold directories without write permission.
    ::fchmod(child, S_IRWXU);
    bool emptied = removeContents(child);
    ::close(child);
    if (!emptied || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
  }
  return ok;
}

}  // namespace

bool pathExists(const std::string& hostPath) {
  struct stat st;
  return ::lstat(hostPath.c_str(), &st) == 0;
}

bool fileExists(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectory(const std::string& hostPath) {
  return ::mkdir(hostPath.c_str(), 0777) == 0;
}

std::string makeTemporaryDirectory(const std::string& parentHostPath, const std::string& prefix) {
  std::string pattern = parentHostPath;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

bool removeTree(const std::string& hostPath) {
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(hostPath.c_str()) == 0;
  int fd = openDirectoryAt(AT_FDCWD, hostPath.c_str());
  if (fd < 0) return false;
  ::fchmod(fd, S_IRWXU);
  bool emptied = removeContents(fd);
  ::close(fd);
  return emptied && ::rmdir(hostPath.c_str()) == 0;
}

std::string realPath(const std::string& hostPath) {
  if (hostPath.empty()) return "";
  char* resolved = ::realpath(hostPath.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::string hostWorkingDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

bool changeHostDirectory(const std::string& hostPath) {
  return ::chdir(hostPath.c_str()) == 0;
}

}  // namespace platform
