// ArchiveInput: the byte stream an archive reader walks. It reads an open
// archive file forward through a small buffer, one byte or one field at a
// time, keeps the absolute position, and skips forward the way the member
// directories need it: short skips are read through, longer ones reposition
// the file. Multi-byte numbers are little-endian, as in every archive format
// read here. The stream never moves backwards except through seekTo, which
// the readers use once per archive at most.
//
// The stream owns the file it was opened on and closes it with close() or
// its destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input_file.h"

class ArchiveInput {
 public:
  // Skips up to this many bytes are read and dropped; longer ones seek.
  static constexpr std::int64_t kReadThroughThreshold = 512;

  // Opens by name inside an open directory (directoryFd >= 0) or by host
  // path. False when the file is not a regular file or cannot be opened.
  bool open(int directoryFd, std::string_view name, const std::string& hostPath);
  void close();
  bool isOpen() const { return file_.isOpen(); }

  // Absolute position of the next byte to be read.
  std::uint64_t position() const { return bufferStart_ + index_; }
  // Size of the file when it was opened.
  std::uint64_t size() const { return file_.size(); }
  bool atEnd() const { return position() >= size(); }

  // Each answers false, reading nothing useful, when the file ends first.
  bool readByte(std::uint8_t& value);
  bool readWord(std::uint16_t& value);
  bool readLong(std::uint32_t& value);
  bool readQuad(std::uint64_t& value);
  // Reads exactly count bytes into out (replacing its contents).
  bool readBytes(std::size_t count, std::string& out);
  // The next byte without consuming it; false at the end.
  bool peekByte(std::uint8_t& value);

  // Passes over count bytes (nothing for count <= 0): read through up to the
  // threshold, repositioned beyond it. True when the end of the file has
  // been reached or passed.
  bool skip(std::int64_t count);
  // Moves to an absolute position (forwards or backwards); false when the
  // file cannot be repositioned.
  bool seekTo(std::uint64_t offset);
  // Reads up to count bytes at an absolute position without moving the
  // stream: the count read, -1 on an error.
  std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t count);

 private:
  bool fill();

  platform::InputFile file_;
  static constexpr std::size_t kBufferSize = 4096;
  unsigned char buffer_[kBufferSize] = {};
  std::size_t length_ = 0;         // bytes valid in buffer_
  std::size_t index_ = 0;          // next byte in buffer_
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
};
