// A file opened for reading as raw bytes, for the text content scan and the
// archive readers. Only regular files open: a FIFO, device, socket or
// directory fails like a file that cannot be opened, since reading one could
// block or never end. Reading does not change the access time where the
// kernel allows O_NOATIME. The descriptor is close-on-exec and is closed by
// the destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;

  // Opens by host path, or by name relative to an open directory descriptor
  // (DirectoryListing::fd()). Links are followed. Closes any file open
  // before. False when the target is not a regular file or cannot be opened.
  // knownRegular: the directory listing typed the name as a regular file, so
  // the look before opening is skipped (a link swapped in since is still
  // looked at first).
  bool open(const std::string& hostPath);
  bool openAt(int directoryFd, std::string_view name, bool knownRegular = false);

  // Takes over fd, a regular file of size bytes opened elsewhere (the batch
  // reader), positioned at offset. Closes any file open before.
  void adopt(int fd, std::uint64_t size, std::uint64_t offset);

  // Gives up the descriptor without closing it (-1 when none is open).
  int release();

  bool isOpen() const { return fd_ >= 0; }
  // Size in bytes when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads up to capacity bytes into buffer: the count read, 0 at the end of
  // the file, -1 on an error. Interrupted reads are retried. A count below
  // capacity does not mean the end: network and user-space file systems and
  // /proc files may return fewer bytes in the middle of a file.
  std::int64_t read(void* buffer, std::size_t capacity);
  // Reads until capacity bytes are in buffer or the file ends, so a count
  // below capacity does mean the end of the file; -1 on an error (what was
  // read before it is dropped). A short read that reaches the size the file
  // had when it was opened is taken as its end, without a further read to
  // hear so (a file of size 0, as /proc reports, reads on to an empty read).
  std::int64_t readFull(void* buffer, std::size_t capacity);
  // Like readFull, from an absolute offset and without moving the file
  // position (the archive readers jump between headers).
  std::int64_t readAt(void* buffer, std::size_t capacity, std::uint64_t offset);
  // Moves the file position to an absolute offset; false on an error.
  bool seek(std::uint64_t offset);
  void close();

 private:
  std::int64_t readAt(void* buffer, std::size_t capacity, std::uint64_t offset, bool full);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  // Where read goes on: reads are positioned, so a seek costs no call.
  std::uint64_t position_ = 0;
  // The file takes no positioned reads: it is read where it is, and seeks
  // anywhere else fail.
  bool stream_ = false;
};

}  // namespace platform
