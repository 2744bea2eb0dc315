/*
 * Reads one directory into a DirectoryListing. getdents64 fills a per-thread buffer, and each
 * record's name is copied into the name arena, with an eight-byte DirEntry pointing at it. Every
 * entry is then described (attributes, link and regular flags, whether the walk may descend), and
 * the entries are sorted by strcmp of their names. A walk can open children relative to a parent's
 * descriptor, release a parent's descriptor, and later get it back through a child's "..", checked
 * by device and inode. details and fillDetails stat one entry through the same descriptor, and
 * packTimestamp packs its modification time with a one-entry cache per thread.
 */
#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/drive_types.h"
#include "platform/file_system.h"

namespace platform {
namespace {

// Layout of the kernel's struct linux_dirent64.
constexpr std::size_t kReclenOffset = 16;
// d_type is the single byte at offset 18, and the name starts at 19. The record length at 16 is
// read as an unsigned short.
constexpr std::size_t kTypeOffset = 18;
constexpr std::size_t kNameOffset = 19;
// Bytes asked for per getdents64 call. read() treats a first read of more than half of this as a
// large directory.
constexpr std::size_t kReadBufferSize = std::size_t{128} * 1024;

// Retries openat on EINTR and returns the descriptor, or -1 with errno set. O_CLOEXEC keeps the
// descriptor out of child programs.
int openDirectoryAt(int dirFd, const char* name, int extraFlags) {
  int fd;
  do {
    fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Strips trailing slashes but keeps at least one character: "/" stays "/", and "a//" becomes "a".
std::string withoutTrailingSlash(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

// With flags 0 a link is followed to its target; with AT_SYMLINK_NOFOLLOW the link itself is
// stat'ed.
bool statAt(int dirFd, const char* name, struct stat& st, int flags) {
  return ::fstatat(dirFd, name, &st, flags) == 0;
}

}  // namespace

namespace {

// A failed conversion or a year before 1980 gives day 1, month 1, year offset 0 and time 0. After
// 2107 (1980 plus 127, the most the seven year bits hold) it gives 31-12-2107 23:59:58.
PackedStamp convertTimestamp(std::int64_t unixSeconds) {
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

}  // namespace

PackedStamp packTimestamp(std::int64_t unixSeconds) {
  // Files unpacked, checked out or copied together share their second, and
  // the time-zone conversion takes a lock and walks the zone's rules; the
  // last answer is kept (the zone does not change during a run).
  thread_local std::int64_t lastSeconds = 0;
  // The cache starts as the stamp for second 0, so a first call with 0 already gets the right
  // answer from it.
  thread_local PackedStamp lastStamp = convertTimestamp(0);
  // Only the very same second is served from the cache; the next second converts again.
  if (unixSeconds != lastSeconds) {
    lastStamp = convertTimestamp(unixSeconds);
    lastSeconds = unixSeconds;
  }
  return lastStamp;
}

DirectoryListing::~DirectoryListing() { reset(); }

// Leaves other with fd -1, so its destructor cannot close the descriptor now owned here. Entries
// hold arena offsets, so they stay valid when the vectors move.
DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      hostPath_(std::move(other.hostPath_)),
      checkPseudoMounts_(other.checkPseudoMounts_),
      names_(std::move(other.names_)),
      entries_(std::move(other.entries_)) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
  if (this != &other) {
    // reset() closes this listing's own descriptor before taking other's; the self-check keeps a
    // self-move from closing it.
    reset();
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    hostPath_ = std::move(other.hostPath_);
    checkPseudoMounts_ = other.checkPseudoMounts_;
    names_ = std::move(other.names_);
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
  entries_.clear();
}

void DirectoryListing::close() { reset(); }

bool DirectoryListing::open(const std::string& hostPath) {
  // Clears the previous listing first, so a failure below leaves no entries and no descriptor.
  reset();
  fd_ = openDirectoryAt(AT_FDCWD, hostPath.c_str(), 0);
  if (fd_ < 0) return false;
  hostPath_ = withoutTrailingSlash(hostPath);
  // The start directory may be named through a link; the mount table knows
  // only real paths.
  checkPseudoMounts_ =
      holdsPseudoMountPoint(hostPath_) || holdsPseudoMountPoint(realPath(hostPath_));
  // read() resets the listing itself on a getdents64 error, so false again leaves nothing behind.
  return read();
}

bool DirectoryListing::openChild(const DirectoryListing& parent, std::string_view name,
                                 std::string_view hostPath) {
  return openChildAt(parent.fd(), name, hostPath);
}

bool DirectoryListing::openChildAt(int parentFd, std::string_view name, std::string_view hostPath) {
  // Copied so it is NUL-terminated for openat, and before reset(), which clears this listing's
  // arena in case name points into it.
  std::string child(name);
  reset();
  if (parentFd < 0) return false;
  // O_NOFOLLOW makes a link fail, and O_DIRECTORY makes a non-directory fail, so both give false.
  fd_ = openDirectoryAt(parentFd, child.c_str(), O_NOFOLLOW);
  if (fd_ < 0) return false;
  std::string path(hostPath);
  checkPseudoMounts_ = holdsPseudoMountPoint(path);
  // Otherwise hostPath_ stays empty after reset(), and childPath builds from an empty string.
  if (checkPseudoMounts_) hostPath_ = std::move(path);
  return read();
}

// Already released: returns true without touching the remembered identity. Otherwise it records
// st_dev and st_ino before closing.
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

// Opens child's ".." and keeps it only if its device and inode match what releaseDescriptor
// recorded. On a mismatch the new descriptor is closed and the listing stays released.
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

// With hostPath_ "/" this gives "/name". An empty hostPath_ also gives "/name", since only the
// exact string "/" skips the slash.
std::string DirectoryListing::childPath(std::string_view name) const {
  std::string path = hostPath_;
  if (path != "/") path += '/';
  path.append(name);
  return path;
}

bool DirectoryListing::read() {
  // One buffer per thread, shared by every listing read on that thread and reused across calls.
  static thread_local std::vector<char> buffer(kReadBufferSize);
  bool sized = false;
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
    // Happens at most once per read(): names_ gets room for the directory's on-disk size, and
    // entries_ gets room for one entry per 16 of those bytes.
    if (!sized && static_cast<std::size_t>(n) > kReadBufferSize / 2) {
      // A large directory: room for all of it at once, from its size on
      // disk, so that growing the arrays never holds two copies of them.
      sized = true;
      struct stat st;
      if (::fstat(fd_, &st) == 0 && st.st_size > 0) {
        const auto bytes = static_cast<std::size_t>(st.st_size);
        names_.reserve(bytes);
        entries_.reserve(bytes / 16);
      }
    }
    for (long pos = 0; pos < n;) {
      const char* record = buffer.data() + pos;
      unsigned short reclen;
      std::memcpy(&reclen, record + kReclenOffset, sizeof reclen);
      // pos advances before any continue, so skipped records still move the cursor.
      pos += reclen;
      const char* name = record + kNameOffset;
      // Bounded by the record's remaining bytes, since the name is NUL-padded inside the record.
      std::size_t length = ::strnlen(name, reclen - kNameOffset);
      // Drops empty names, "." and "..".
      if (length == 0 || (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))))
        continue;
      // A name holding a backslash cannot be written as a program path.
      if (std::memchr(name, '\\', length) != nullptr) continue;
      DirEntry entry;
      // An offset rather than a pointer, so the entry stays valid when the arena reallocates.
      entry.nameAt = static_cast<std::uint32_t>(names_.size());
      // Names of 255 bytes or more store kLongName, and name() then measures them with strlen.
      entry.nameLength =
          static_cast<std::uint8_t>(std::min<std::size_t>(length, DirEntry::kLongName));
      // The type until the entry is described.
      entry.attributes = static_cast<std::uint8_t>(record[kTypeOffset]);
      entries_.push_back(entry);
      // Copies the terminating NUL as well (length + 1), which name() and the stat calls rely on.
      names_.insert(names_.end(), name, name + length + 1);
    }
  }

  // Runs after every record is read: the raw d_type held in attributes is passed in and replaced
  // by the real attribute byte.
  for (DirEntry& entry : entries_) describe(entry, entry.attributes);
  const char* names = names_.data();
  // names is taken after the last insert, so the arena no longer moves. strcmp compares bytes as
  // unsigned char, so bytes above 127 sort after ASCII.
  std::sort(entries_.begin(), entries_.end(), [names](const DirEntry& a, const DirEntry& b) {
    return std::strcmp(names + a.nameAt, names + b.nameAt) < 0;
  });
  return true;
}

void DirectoryListing::fillDetails(DirEntry& entry) const {
  // Only the read-only bit set by details() is kept; size, date and time are discarded.
  if (!entry.examined) details(entry);
}

EntryDetails DirectoryListing::details(DirEntry& entry) const {
  EntryDetails details;
  if (fd_ < 0) return details;
  const char* name = names_.data() + entry.nameAt;  // NUL-terminated in the arena
  struct stat st;
  // A link is stat'ed through to its target, anything else as itself.
  if (!statAt(fd_, name, st, entry.isLink ? 0 : AT_SYMLINK_NOFOLLOW)) {
    // A dangling link: size 0 with the link's own date. Anything else gone
    // since the directory was read keeps what the directory said.
    if (!entry.isLink || !statAt(fd_, name, st, AT_SYMLINK_NOFOLLOW)) st = {};
    // A non-link that vanished returns zeros and stays unexamined, so fillDetails will try again.
    if (!entry.isLink) return details;
    entry.examined = true;
    const PackedStamp stamp = packTimestamp(st.st_mtime);
    details.date = stamp.date;
    details.time = stamp.time;
    return details;
  }
  entry.examined = true;
  // Read-only comes from the owner's write bit. It is only ever added, never cleared.
  if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
  // Size is 0 when either the attributes or the stat say directory, which covers a link to a
  // directory.
  details.size = (entry.attributes & kAttrDirectory) || S_ISDIR(st.st_mode)
                     ? 0
                     : static_cast<std::uint64_t>(st.st_size);
  const PackedStamp stamp = packTimestamp(st.st_mtime);
  details.date = stamp.date;
  details.time = stamp.time;
  return details;
}

void DirectoryListing::describe(DirEntry& entry, std::uint8_t type) const {
  const char* name = names_.data() + entry.nameAt;  // NUL-terminated in the arena
  // Any name starting with a dot is hidden.
  std::uint8_t attributes = name[0] == '.' ? kAttrHidden : 0;
  bool isDirectory = false;
  bool isLink = type == DT_LNK;
  bool isRegular = false;

  // A known d_type other than a link needs no stat: directory, regular file, or else a system
  // entry such as a fifo or socket.
  if (type != DT_UNKNOWN && type != DT_LNK) {
    if (type == DT_DIR)
      isDirectory = true;
    else if (type != DT_REG)
      attributes |= kAttrSystem;
    else
      isRegular = true;
  } else {
    struct stat st;
    bool known;
    if (isLink) {
      // For a link, the target is stat'ed.
      known = statAt(fd_, name, st, 0);
    } else {
      // An unknown type is stat'ed without following; only if that shows a link is the target
      // stat'ed too.
      known = statAt(fd_, name, st, AT_SYMLINK_NOFOLLOW);
      if (known && S_ISLNK(st.st_mode)) {
        isLink = true;
        known = statAt(fd_, name, st, 0);
      }
    }
    if (isLink && !known) {
      // A dangling link: a system entry.
      attributes |= kAttrSystem;
    } else if (known) {
      if (S_ISDIR(st.st_mode))
        isDirectory = true;
      else if (!S_ISREG(st.st_mode))
        attributes |= kAttrSystem;
      else
        isRegular = !isLink;
    }
  }

  if (isDirectory) attributes |= kAttrDirectory;
  entry.attributes = attributes;
  entry.isLink = isLink;
  entry.isRegular = isRegular;
  // Links are never descended into. A directory is looked up as a pseudo mount point only when
  // open or openChildAt found one below this listing's path.
  entry.noDescend =
      isLink || (isDirectory && checkPseudoMounts_ && isPseudoMountPoint(childPath(name)));
}

}  // namespace platform
