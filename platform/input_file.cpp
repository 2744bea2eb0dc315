#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace platform {
namespace {

constexpr std::uint64_t kLargestOffset = std::numeric_limits<off_t>::max() / 2;

int openRetrying(int dirFd, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dirFd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

InputFile::~InputFile() { close(); }

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      position_(std::exchange(other.position_, 0)),
      stream_(std::exchange(other.stream_, false)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    position_ = std::exchange(other.position_, 0);
    stream_ = std::exchange(other.stream_, false);
  }
  return *this;
}

bool InputFile::open(const std::string& hostPath) { return openAt(AT_FDCWD, hostPath); }

bool InputFile::openAt(int directoryFd, std::string_view name, bool knownRegular) {
  close();
  std::string path(name);
  // O_NONBLOCK keeps a FIFO swapped in after any check from blocking the
  // open; on a regular file it changes nothing, so it stays set.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  struct stat st;
  int fd = -1;
  if (knownRegular) {
    // Without following links the name is what the listing saw, or it fails
    // to open: a link put in its place is looked at below.
    fd = openRetrying(directoryFd, path.c_str(), flags | O_NOFOLLOW | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = openRetrying(directoryFd, path.c_str(), flags | O_NOFOLLOW);
    if (fd < 0 && errno != ELOOP) return false;
  }
  if (fd < 0) {
    // Look before opening: opening a device can have effects of its own (a
    // tape rewinds), and opening a FIFO waits for a writer.
    if (::fstatat(directoryFd, path.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    fd = openRetrying(directoryFd, path.c_str(), flags | O_NOATIME);
    // O_NOATIME is refused with EPERM for files the user does not own.
    if (fd < 0 && errno == EPERM) fd = openRetrying(directoryFd, path.c_str(), flags);
    if (fd < 0) return false;
  }
  // The type is checked again on the descriptor itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  position_ = 0;
  stream_ = false;
  return true;
}

void InputFile::adopt(int fd, std::uint64_t size, std::uint64_t offset) {
  close();
  fd_ = fd;
  size_ = size;
  position_ = offset;
  stream_ = false;
}

std::int64_t InputFile::read(void* buffer, std::size_t capacity) {
  if (fd_ < 0) return -1;
  const std::int64_t n = readAt(buffer, capacity, position_, false);
  if (n > 0) position_ += static_cast<std::uint64_t>(n);
  return n;
}

std::int64_t InputFile::readFull(void* buffer, std::size_t capacity) {
  const std::int64_t n = readAt(buffer, capacity, position_, true);
  if (n > 0) position_ += static_cast<std::uint64_t>(n);
  return n;
}

std::int64_t InputFile::readAt(void* buffer, std::size_t capacity, std::uint64_t offset) {
  return readAt(buffer, capacity, offset, true);
}

std::int64_t InputFile::readAt(void* buffer, std::size_t capacity, std::uint64_t offset,
                               bool full) {
  if (fd_ < 0 || offset > kLargestOffset) return -1;
  auto* out = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < capacity) {
    // A file opened as a stream (some FUSE and kernel files) reads only
    // where it is: the reads that go on from the position read it so.
    const bool sequential = stream_ && offset == position_;
    const ssize_t n = sequential ? ::read(fd_, out + total, capacity - total)
                                 : ::pread(fd_, out + total, capacity - total,
                                           static_cast<off_t>(offset + total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ESPIPE && !stream_ && offset == position_ && total == 0) {
      stream_ = true;
      continue;
    }
    if (n < 0) return -1;
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    if (!full) break;
    // Reached the size the file was opened with: the end, as far as an
    // empty read would tell.
    if (size_ > 0 && offset + total >= size_) break;
  }
  return static_cast<std::int64_t>(total);
}

bool InputFile::seek(std::uint64_t offset) {
  if (fd_ < 0 || offset > kLargestOffset || (stream_ && offset != position_)) return false;
  position_ = offset;
  return true;
}

int InputFile::release() {
  size_ = 0;
  position_ = 0;
  stream_ = false;
  return std::exchange(fd_, -1);
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  position_ = 0;
  stream_ = false;
}

}  // namespace platform
