#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace platform {
namespace {

int openDirectoryAt(int dirFd, const char* name) {
  int fd;
  do {
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Removal that a signal handler may run: no allocation, no stdio, only
// openat, getdents64, unlinkat, fchmod, lseek and close. Entries removed
// while the directory is read may make the read skip others, so it is read
// again until a pass removes nothing.
bool removeAtSafely(int parentFd, const char* name, int depth);

void emptySafely(int fd, int depth) {
  alignas(struct dirent64) char buffer[2048];
  for (int round = 0; round < 64; ++round) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return;
    bool removed = false;
    for (;;) {
      const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t offset = 0; offset < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (removeAtSafely(fd, name, depth + 1)) removed = true;
      }
    }
    if (!removed) return;
  }
}

bool removeAtSafely(int parentFd, const char* name, int depth) {
  if (::unlinkat(parentFd, name, 0) == 0) return true;
  if (errno == ENOENT) return true;
  if ((errno != EISDIR && errno != EPERM) || depth > 64) return false;
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, S_IRWXU);
  emptySafely(fd, depth);
  ::close(fd);
  return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// The registered temporary directories, read by the exit cleanup. A slot is
// filled before it is marked active and marked inactive before it is reused.
struct TemporarySlot {
  volatile sig_atomic_t active = 0;
  int parentFd = -1;
  char name[256] = {};
  // The process that made it: a forked child that exits must not remove
  // its parent's directory.
  pid_t owner = 0;
};
constexpr int kTemporarySlots = 4;
TemporarySlot gTemporary[kTemporarySlots];

void removeRegisteredTemporaries() {
  for (TemporarySlot& slot : gTemporary) {
    if (!slot.active || slot.owner != ::getpid()) continue;
    slot.active = 0;
    removeAtSafely(slot.parentFd, slot.name, 0);
  }
}

}  // namespace

TemporaryDirectory::TemporaryDirectory(const std::string& parentHostPath,
                                       const std::string& prefix) {
  if (prefix.size() > 200) return;
  int slot = -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (!gTemporary[i].active && gTemporary[i].parentFd < 0) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return;
  addExitCleanup(removeRegisteredTemporaries, ExitCleanupStage::kFiles);
  const int parentFd = openDirectoryAt(AT_FDCWD, parentHostPath.c_str());
  if (parentFd < 0) return;
  TemporarySlot& entry = gTemporary[slot];
  entry.parentFd = parentFd;
  // mkdirat fails when the name exists, so a name someone guessed and made
  // first is never used; another is tried.
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32) ^
                        reinterpret_cast<std::uintptr_t>(&entry);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    // The slot is active from the moment the directory exists: the signals
    // that remove it wait until the name is in place.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const bool made = ::mkdirat(parentFd, name.c_str(), 0700) == 0;
    const int error = errno;
    if (made) {
      std::memcpy(entry.name, name.c_str(), name.size() + 1);
      entry.owner = ::getpid();
      entry.active = 1;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (made) {
      slot_ = slot;
      fd_ = openDirectoryAt(parentFd, entry.name);
      if (fd_ < 0) {
        remove();
        return;
      }
      path_ = parentHostPath;
      if (path_.empty() || path_.back() != '/') path_ += '/';
      path_ += entry.name;
      return;
    }
    if (error != EEXIST) break;
  }
  ::close(parentFd);
  entry.parentFd = -1;
}

TemporaryDirectory::~TemporaryDirectory() { remove(); }

bool TemporaryDirectory::remove() {
  if (fd_ >= 0) {
    // Emptied through its own descriptor first: a directory that someone
    // moved away (and replaced by a link) is still emptied, and the link
    // left in its place is removed as a link.
    emptySafely(fd_, 0);
    ::close(fd_);
    fd_ = -1;
  }
  if (slot_ < 0) return true;
  TemporarySlot& entry = gTemporary[slot_];
  slot_ = -1;
  path_.clear();
  bool ok = true;
  if (entry.active) {
    ok = removeAtSafely(entry.parentFd, entry.name, 0);
    entry.active = 0;
  }
  ::close(entry.parentFd);
  entry.parentFd = -1;
  return ok;
}

FileBeneath::~FileBeneath() { close(); }

void FileBeneath::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FileBeneath::open(int directoryFd, const std::string& relativePath) {
  close();
  if (directoryFd < 0 || relativePath.empty() || relativePath.front() == '/') return false;
  // Each directory on the way is opened without following a link.
  int at = directoryFd;
  int held = -1;
  std::size_t start = 0;
  bool ok = true;
  for (;;) {
    const std::size_t slash = relativePath.find('/', start);
    const std::string part =
        relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") {
      ok = false;
      break;
    }
    if (slash == std::string::npos) {
      int fd;
      do {
        fd = ::openat(at, part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      struct stat st;
      if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
      }
      fd_ = fd;
      break;
    }
    const int next = openDirectoryAt(at, part.c_str());
    if (held >= 0) ::close(held);
    held = next;
    at = next;
    if (next < 0) {
      ok = false;
      break;
    }
    start = slash + 1;
  }
  if (held >= 0) ::close(held);
  return ok && fd_ >= 0;
}

long long FileBeneath::read(void* buffer, std::size_t capacity) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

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

DirectoryHandle::DirectoryHandle(const std::string& hostPath) {
  do {
    fd_ = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
}

DirectoryHandle::~DirectoryHandle() {
  if (fd_ >= 0) ::close(fd_);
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

bool changeHostDirectory(const std::string& hostPath) { return ::chdir(hostPath.c_str()) == 0; }

}  // namespace platform
