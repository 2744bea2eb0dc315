/*
 * Gives an archive reader a forward, buffered byte stream over one file whose position stays
 * absolute across refills. fill advances bufferStart_ by the bytes just consumed and then loads
 * the next block, and every read method pulls bytes through readByte or straight from the buffer.
 * seekTo and skip move within the buffer when they can and otherwise reposition the file. readAt
 * reads at an offset without disturbing the buffer or the position.
 */
#include "archive/archive_input.h"

#include <algorithm>
#include <cstring>

bool ArchiveInput::open(int directoryFd, std::string_view name, const std::string& hostPath) {
  // Closing first resets the buffer state, so no bytes of a previous file can be read.
  close();
  return directoryFd >= 0 ? file_.openAt(directoryFd, name) : file_.open(hostPath);
}

void ArchiveInput::close() {
  file_.close();
  length_ = index_ = 0;
  bufferStart_ = 0;
}

bool ArchiveInput::fill() {
  // Only called once the buffer is used up, so adding length_ keeps position() absolute; a failed
  // read leaves length_ at 0, so later reads fail too.
  bufferStart_ += length_;
  index_ = 0;
  length_ = 0;
  std::int64_t got = file_.read(buffer_, kBufferSize);
  if (got <= 0) return false;
  length_ = static_cast<std::size_t>(got);
  return true;
}

bool ArchiveInput::readByte(std::uint8_t& value) {
  if (index_ == length_ && !fill()) return false;
  value = buffer_[index_++];
  return true;
}

bool ArchiveInput::peekByte(std::uint8_t& value) {
  if (index_ == length_ && !fill()) return false;
  value = buffer_[index_];
  return true;
}

bool ArchiveInput::readWord(std::uint16_t& value) {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  if (!readByte(low) || !readByte(high)) return false;
  // Little-endian: the bytes 0x21 0x18 give 0x1821.
  value = static_cast<std::uint16_t>(low | high << 8);
  return true;
}

bool ArchiveInput::readLong(std::uint32_t& value) {
  std::uint16_t low = 0;
  std::uint16_t high = 0;
  if (!readWord(low) || !readWord(high)) return false;
  value = static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
  return true;
}

bool ArchiveInput::readQuad(std::uint64_t& value) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  if (!readLong(low) || !readLong(high)) return false;
  value = static_cast<std::uint64_t>(low) | static_cast<std::uint64_t>(high) << 32;
  return true;
}

bool ArchiveInput::readBytes(std::size_t count, std::string& out) {
  out.clear();
  while (out.size() < count) {
    // At the end of the file, out keeps the bytes read so far and the result is false.
    if (index_ == length_ && !fill()) return false;
    std::size_t take = std::min(count - out.size(), length_ - index_);
    out.append(reinterpret_cast<const char*>(buffer_ + index_), take);
    index_ += take;
  }
  return true;
}

bool ArchiveInput::skip(std::int64_t count) {
  if (count <= 0) return atEnd();
  // At position 100, skip(600) seeks to 700, while skip(300) reads through the buffer and stops
  // early if the file ends.
  if (count <= kReadThroughThreshold) {
    auto left = static_cast<std::size_t>(count);
    while (left > 0) {
      if (index_ == length_ && !fill()) break;
      std::size_t take = std::min(left, length_ - index_);
      index_ += take;
      left -= take;
    }
    return atEnd();
  }
  seekTo(position() + static_cast<std::uint64_t>(count));
  return atEnd();
}

bool ArchiveInput::seekTo(std::uint64_t offset) {
  // An offset inside the buffer, or just past its last byte, only moves index_; any other offset
  // empties the buffer so the next read fills from there.
  if (offset >= bufferStart_ && offset <= bufferStart_ + length_) {
    index_ = static_cast<std::size_t>(offset - bufferStart_);
    return true;
  }
  if (!file_.seek(offset)) return false;
  bufferStart_ = offset;
  length_ = index_ = 0;
  return true;
}

std::int64_t ArchiveInput::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
  return file_.readAt(buffer, count, offset);
}
