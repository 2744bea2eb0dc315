// Small file-system services on host paths: existence and type tests, making
// and removing directories (removal never follows a symbolic link out of the
// tree), temporary directories, canonical names and the working directory.
// Failures are answered as values (false or an empty string); nothing here
// prints.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Something exists under the path itself (a dangling link counts).
bool pathExists(const std::string& hostPath);
// A regular file, following links.
bool fileExists(const std::string& hostPath);
// A directory, following links.
bool isDirectory(const std::string& hostPath);

// A private temporary directory that is removed with everything in it when
// the object goes, and also when the process ends any other way (exit,
// SIGTERM, SIGHUP, SIGQUIT, a crash: see addExitCleanup in terminal.h). It
// is held by an open descriptor of its parent and its name there, so neither
// the removal nor a child started in it (fd()) looks its path up again.
// At most four exist at a time; a fifth is not made (valid() is false).
class TemporaryDirectory {
 public:
  TemporaryDirectory(const std::string& parentHostPath, const std::string& prefix = "qry");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  bool valid() const { return slot_ >= 0; }
  // Host path (no trailing slash); "" when not valid.
  const std::string& path() const { return path_; }
  // Open descriptor of the directory itself; -1 when not valid.
  int fd() const { return fd_; }
  // Removes it now; true when nothing is left.
  bool remove();

 private:
  int slot_ = -1;
  int fd_ = -1;
  std::string path_;
};
// An open directory (read-only, close-on-exec), closed when the object
// goes; fd() is -1 when it could not be opened.
class DirectoryHandle {
 public:
  explicit DirectoryHandle(const std::string& hostPath);
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A regular file opened by a relative path below an open directory, where
// no part of the path may be a symbolic link, "." or "..": whatever another
// user puts in the directory, nothing outside it is opened. For the copies
// an archiver wrote into a temporary directory. Closed by the destructor.
class FileBeneath {
 public:
  FileBeneath() = default;
  ~FileBeneath();
  FileBeneath(const FileBeneath&) = delete;
  FileBeneath& operator=(const FileBeneath&) = delete;
  bool open(int directoryFd, const std::string& relativePath);
  // Up to capacity bytes: the count, 0 at the end, -1 on an error.
  long long read(void* buffer, std::size_t capacity);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Canonical absolute path (symbolic links resolved); "" when it cannot be
// resolved (missing, or a component not searchable).
std::string realPath(const std::string& hostPath);
// The process's working directory; "" when it cannot be determined.
std::string hostWorkingDirectory();
// Changes the process's working directory.
bool changeHostDirectory(const std::string& hostPath);

}  // namespace platform
