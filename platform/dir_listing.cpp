#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/drive_types.h"
#include "platform/file_system.h"

namespace platform {
namespace {

bool needsDetails = false;

// Layout of the kernel's struct linux_dirent64.
constexpr std::size_t kReclenOffset = 16;
constexpr std::size_t kTypeOffset = 18;
constexpr std::size_t kNameOffset = 19;
constexpr std::size_t kReadBufferSize = 128 * 1024;

int openDirectoryAt(int dirFd, const char* name, int extraFlags) {
  int fd;
  do {
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string withoutTrailingSlash(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

bool statAt(int dirFd, const char* name, struct stat& st, int flags) {
  return ::fstatat(dirFd, name, &st, flags) == 0;
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// When every entry is stat'ed, the stat calls are most of a walk's time and
// nearly all of it is spent in the kernel, so a second thread stats a share
// of each directory's entries beside the walking thread. The two take
// entries from one counter, so each entry is described by exactly one of
// them and what is described does not depend on who did it; the walking
// thread goes on only when the helper has finished, so nothing else runs
// beside the walk. A directory with few entries is not worth the wake-up.
// QRYTHREADS=1, or a single processor, keeps every stat on the walking
// thread.
constexpr std::size_t kMinSharedEntries = 6;

class StatHelper {
 public:
  using Work = void (*)(void*);

  // The helper, started on first use; nullptr when it is not wanted.
  static StatHelper* get() {
    static StatHelper* helper = wanted() ? new StatHelper : nullptr;
    return helper;
  }

  // Offers work(context) to the helper and runs it on this thread as well;
  // returns when neither thread runs it any more. work must share itself
  // out, so that it ends on both threads once everything is done.
  void share(Work work, void* context) {
    work_ = work;
    context_ = context;
    state_.store(kPosted, std::memory_order_release);
    state_.notify_one();
    work(context);
    std::uint32_t expected = kPosted;
    // Not picked up yet: taken back, nothing to wait for.
    if (state_.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel)) return;
    // The helper is finishing its last entry, a matter of microseconds.
    for (int spin = 0; spin < kSpins; ++spin) {
      if (state_.load(std::memory_order_acquire) == kDone) break;
      cpuRelax();
    }
    for (std::uint32_t s; (s = state_.load(std::memory_order_acquire)) != kDone;) state_.wait(s);
    state_.store(kIdle, std::memory_order_relaxed);
  }

 private:
  enum : std::uint32_t { kIdle, kPosted, kClaimed, kDone };
  // Busy checks before sleeping: the next directory usually comes within a
  // few microseconds, and a wake-up from sleep costs more than that.
  static constexpr int kSpins = 4000;

  static bool wanted() {
    const char* threads = std::getenv("QRYTHREADS");
    if (threads != nullptr && std::strcmp(threads, "1") == 0) return false;
    return std::thread::hardware_concurrency() > 1;
  }

  StatHelper() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    for (;;) {
      std::uint32_t s = kIdle;
      for (int spin = 0; spin < kSpins && s != kPosted; ++spin) {
        cpuRelax();
        s = state_.load(std::memory_order_acquire);
      }
      if (s != kPosted) {
        state_.wait(s, std::memory_order_acquire);
        continue;
      }
      std::uint32_t expected = kPosted;
      if (!state_.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) continue;
      work_(context_);
      state_.store(kDone, std::memory_order_release);
      state_.notify_one();
    }
  }

  std::atomic<std::uint32_t> state_{kIdle};
  Work work_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace

void setListingNeedsDetails(bool needed) { needsDetails = needed; }

bool listingNeedsDetails() { return needsDetails; }

PackedStamp packTimestamp(std::int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980)
    return {static_cast<std::uint16_t>(1 | 1 << 5), 0};
  if (tm.tm_year + 1900 > 2107)
    return {static_cast<std::uint16_t>(31 | 12 << 5 | 127 << 9),
            static_cast<std::uint16_t>(29 | 59 << 5 | 23 << 11)};
  PackedStamp stamp;
  stamp.date = static_cast<std::uint16_t>(tm.tm_mday | (tm.tm_mon + 1) << 5 |
                                          (tm.tm_year + 1900 - 1980) << 9);
  // A leap second (60) still fits the five bits of the half-seconds field.
  stamp.time = static_cast<std::uint16_t>(tm.tm_sec / 2 | tm.tm_min << 5 | tm.tm_hour << 11);
  return stamp;
}

DirectoryListing::~DirectoryListing() { reset(); }

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      hostPath_(std::move(other.hostPath_)),
      checkPseudoMounts_(other.checkPseudoMounts_),
      names_(std::move(other.names_)),
      raw_(std::move(other.raw_)),
      entries_(std::move(other.entries_)) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    hostPath_ = std::move(other.hostPath_);
    checkPseudoMounts_ = other.checkPseudoMounts_;
    // Moving a vector keeps its heap block, so the names stay where the
    // entries point.
    names_ = std::move(other.names_);
    raw_ = std::move(other.raw_);
    entries_ = std::move(other.entries_);
  }
  return *this;
}

void DirectoryListing::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  device_ = inode_ = 0;
  hostPath_.clear();
  checkPseudoMounts_ = false;
  names_.clear();
  raw_.clear();
  entries_.clear();
}

void DirectoryListing::close() { reset(); }

bool DirectoryListing::open(const std::string& hostPath) {
  reset();
  fd_ = openDirectoryAt(AT_FDCWD, hostPath.c_str(), 0);
  if (fd_ < 0) return false;
  hostPath_ = withoutTrailingSlash(hostPath);
  // The start directory may be named through a link; the mount table knows
  // only real paths.
  checkPseudoMounts_ =
      holdsPseudoMountPoint(hostPath_) || holdsPseudoMountPoint(realPath(hostPath_));
  return read();
}

bool DirectoryListing::openChild(const DirectoryListing& parent, std::string_view name,
                                 std::string_view hostPath) {
  std::string child(name);
  int parentFd = parent.fd();
  reset();
  if (parentFd < 0) return false;
  fd_ = openDirectoryAt(parentFd, child.c_str(), O_NOFOLLOW);
  if (fd_ < 0) return false;
  std::string path(hostPath);
  checkPseudoMounts_ = holdsPseudoMountPoint(path);
  if (checkPseudoMounts_) hostPath_ = std::move(path);
  return read();
}

bool DirectoryListing::releaseDescriptor() {
  if (fd_ < 0) return true;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  ::close(fd_);
  fd_ = -1;
  return true;
}

bool DirectoryListing::reopenFromChild(const DirectoryListing& child) {
  if (fd_ >= 0) return true;
  if (child.fd_ < 0) return false;
  int fd = openDirectoryAt(child.fd_, "..", 0);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::string DirectoryListing::childPath(std::string_view name) const {
  std::string path = hostPath_;
  if (path != "/") path += '/';
  path.append(name);
  return path;
}

bool DirectoryListing::read() {
  static thread_local std::vector<char> buffer(kReadBufferSize);
  for (;;) {
    long n;
    do {
      n = ::syscall(SYS_getdents64, fd_, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      reset();
      return false;
    }
    // getdents64 signals the end only by a later call that returns zero.
    if (n == 0) break;
    for (long pos = 0; pos < n;) {
      const char* record = buffer.data() + pos;
      unsigned short reclen;
      std::memcpy(&reclen, record + kReclenOffset, sizeof reclen);
      pos += reclen;
      const char* name = record + kNameOffset;
      std::size_t length = ::strnlen(name, reclen - kNameOffset);
      if (length == 0 || (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))))
        continue;
      // A name holding a backslash cannot be written as a program path.
      if (std::memchr(name, '\\', length) != nullptr) continue;
      raw_.push_back({static_cast<std::uint32_t>(names_.size()),
                      static_cast<std::uint32_t>(length),
                      static_cast<std::uint8_t>(record[kTypeOffset])});
      names_.insert(names_.end(), name, name + length + 1);
    }
  }

  entries_.resize(raw_.size());
  for (std::size_t i = 0; i < raw_.size(); ++i) {
    entries_[i] = DirEntry{};
    entries_[i].name = std::string_view(names_.data() + raw_[i].offset, raw_[i].length);
  }
  StatHelper* helper = nullptr;
  // A directory holding pseudo mount points is checked against the mount
  // table per entry; it is rare, and left to the walking thread.
  if (needsDetails && !checkPseudoMounts_ && entries_.size() >= kMinSharedEntries)
    helper = StatHelper::get();
  if (helper != nullptr) {
    struct Job {
      DirectoryListing* listing;
      std::atomic<std::size_t> next{0};
    } job{this};
    helper->share(
        [](void* context) {
          Job& shared = *static_cast<Job*>(context);
          DirectoryListing& listing = *shared.listing;
          // Neither vector is resized while the job runs, and each index is
          // handed out once.
          for (;;) {
            std::size_t i = shared.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= listing.raw_.size()) break;
            listing.describe(listing.entries_[i], listing.raw_[i].type, true);
          }
        },
        &job);
  } else {
    for (std::size_t i = 0; i < raw_.size(); ++i) describe(entries_[i], raw_[i].type, needsDetails);
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

void DirectoryListing::fillDetails(DirEntry& entry) const {
  if (entry.hasDetails || fd_ < 0) return;
  describe(entry, DT_UNKNOWN, true);
}

void DirectoryListing::describe(DirEntry& entry, std::uint8_t type, bool details) const {
  std::uint8_t attributes = entry.name[0] == '.' ? kAttrHidden : 0;
  bool isDirectory = false;
  bool isLink = type == DT_LNK;
  bool isRegular = false;

  if (!details && type != DT_UNKNOWN && type != DT_LNK) {
    if (type == DT_DIR)
      isDirectory = true;
    else if (type != DT_REG)
      attributes |= kAttrSystem;
    else
      isRegular = true;
  } else {
    const char* name = entry.name.data();  // NUL-terminated in the arena
    struct stat st;
    struct stat linkStat;
    bool known;
    if (isLink) {
      known = statAt(fd_, name, st, 0);
    } else {
      known = statAt(fd_, name, st, AT_SYMLINK_NOFOLLOW);
      if (known && S_ISLNK(st.st_mode)) {
        isLink = true;
        linkStat = st;
        known = statAt(fd_, name, st, 0);
      }
    }
    if (isLink && !known) {
      // A dangling link: a system entry of size 0 with the link's own date.
      attributes |= kAttrSystem;
      if (details) {
        entry.size = 0;
        if (type == DT_LNK && !statAt(fd_, name, linkStat, AT_SYMLINK_NOFOLLOW))
          linkStat = {};
        PackedStamp stamp = packTimestamp(linkStat.st_mtime);
        entry.date = stamp.date;
        entry.time = stamp.time;
        entry.hasDetails = true;
      }
    } else if (!known) {
      // Gone or not examinable since the directory was read: keep what the
      // directory itself said.
      if (type == DT_DIR)
        isDirectory = true;
      else if (type != DT_REG && type != DT_UNKNOWN)
        attributes |= kAttrSystem;
    } else {
      if (S_ISDIR(st.st_mode))
        isDirectory = true;
      else if (!S_ISREG(st.st_mode))
        attributes |= kAttrSystem;
      else
        isRegular = !isLink;
      if (details) {
        if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
        entry.size = isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        PackedStamp stamp = packTimestamp(st.st_mtime);
        entry.date = stamp.date;
        entry.time = stamp.time;
        entry.hasDetails = true;
      }
    }
  }

  if (isDirectory) attributes |= kAttrDirectory;
  entry.attributes = attributes;
  entry.isLink = isLink;
  entry.isRegular = isRegular;
  entry.noDescend =
      isLink || (isDirectory && checkPseudoMounts_ && isPseudoMountPoint(childPath(entry.name)));
}

}  // namespace platform
