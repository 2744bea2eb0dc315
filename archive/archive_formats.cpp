// The parts of the member headers that the generic scripts cannot walk: LZH
// extended headers, ZOO long names, the exact end of an ARJ header, and ZIP64
// sizes. Each leaves the stream where the member's data begins, or reports
// the header as damaged.
#include <algorithm>
#include <string>

#include "archive/archive_reader.h"

namespace {

std::string cutAtNul(const std::string& field) { return field.substr(0, field.find('\0')); }

std::uint16_t wordAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint64_t quadAt(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

bool ArchiveReader::skipTo(std::uint64_t target) {
  std::uint64_t here = input_.position();
  if (here > target) return false;
  input_.skip(static_cast<std::int64_t>(target - here));
  return true;
}

ArchiveReader::Step ArchiveReader::readLzhNames(Header& header) {
  // header.stored holds the name field of levels 0 and 1.
  header.name = header.stored;
  std::uint8_t start[2] = {};
  if (input_.readAt(header.start, start, 2) != 2) return Step::End;
  if (header.level == 0) {
    // The data follows the header, whose size is its first byte.
    return skipTo(header.start + 2 + start[0]) ? Step::Next : Step::Reject;
  }
  // Levels 1 and 2 chain extended headers: type, data, size of the next.
  std::uint64_t end = 0;
  if (header.level == 1) {
    if (start[0] < 2 || !skipTo(header.start + start[0])) return Step::Reject;
  } else {
    end = start[0] | static_cast<std::uint64_t>(start[1]) << 8;
    if (!skipTo(header.start + 24)) return Step::Reject;
  }
  std::uint16_t nextSize = 0;
  if (!input_.readWord(nextSize)) return Step::End;
  std::uint64_t extendedBytes = 0;
  std::string directory;
  std::string extension;
  while (nextSize != 0) {
    if (nextSize < 3) return Step::Reject;
    if (!input_.readBytes(nextSize, extension)) return Step::End;
    extendedBytes += nextSize;
    std::string data = cutAtNul(extension.substr(1, nextSize - 3u));
    if (extension[0] == 0x01) {
      header.name = data;
    } else if (extension[0] == 0x02) {
      for (char& c : data) {
        if (static_cast<unsigned char>(c) == 0xFF) c = '/';
      }
      directory = data;
    }
    nextSize = wordAt(extension, nextSize - 2u);
  }
  if (header.level == 1) {
    // Level 1 counts its extended headers in the compressed size.
    if (extendedBytes > header.compressed) return Step::Reject;
    header.compressed -= extendedBytes;
    skipAmount_ -= static_cast<std::int64_t>(extendedBytes);
  } else if (!skipTo(header.start + end)) {
    return Step::Reject;
  }
  if (header.name.size() > kMaxNameField) return Step::Reject;
  header.stored = joinPath(directory, header.name);
  return Step::Next;
}

ArchiveReader::Step ArchiveReader::readZooLongName(Header& header) {
  // The variable part of a type 2 entry follows the 13-byte name field.
  if (!skipTo(header.start + 51)) return Step::Reject;
  std::uint16_t variableLength = 0;
  if (!input_.readWord(variableLength)) return Step::End;
  if (variableLength == 0) return Step::Next;
  std::string fixed;
  if (!input_.readBytes(5, fixed)) return Step::End;
  std::string longName;
  std::string directory;
  if (!input_.readBytes(static_cast<unsigned char>(fixed[3]), longName) ||
      !input_.readBytes(static_cast<unsigned char>(fixed[4]), directory))
    return Step::End;
  longName = cutAtNul(longName);
  directory = cutAtNul(directory);
  if (!longName.empty()) header.name = longName;
  header.stored = joinPath(directory, longName.empty() ? header.stored : longName);
  return Step::Next;
}

ArchiveReader::Step ArchiveReader::skipToArjData(Header& header) {
  // The basic header (counted from its size byte on) ends with the name
  // and the comment; then come its CRC and any extended headers, each with
  // its size, its bytes and a CRC, until a size of 0.
  if (!skipTo(header.start + 4 + header.basicSize)) return Step::Reject;
  input_.skip(4);
  for (;;) {
    std::uint16_t size = 0;
    if (!input_.readWord(size)) return Step::End;
    if (size == 0) return Step::Next;
    input_.skip(std::int64_t{size} + 4);
  }
}

void ArchiveReader::readZip64Sizes(Header& header) {
  constexpr std::uint64_t kEscaped = 0xFFFFFFFF;
  if ((header.size != kEscaped && header.compressed != kEscaped) || header.extra == 0) return;
  std::string extra;
  if (!input_.readBytes(static_cast<std::size_t>(header.extra), extra)) return;
  skipAmount_ -= header.extra;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    std::uint16_t id = wordAt(extra, at);
    std::size_t length = wordAt(extra, at + 2);
    std::size_t field = at + 4;
    std::size_t end = std::min(extra.size(), field + length);
    if (id == 0x0001) {
      if (header.size == kEscaped && field + 8 <= end) {
        header.size = quadAt(extra, field);
        field += 8;
      }
      if (header.compressed == kEscaped && field + 8 <= end) {
        std::uint64_t compressed = quadAt(extra, field);
        skipAmount_ += static_cast<std::int64_t>(compressed) -
                       static_cast<std::int64_t>(header.compressed);
        header.compressed = compressed;
      }
      return;
    }
    at = field + length;
  }
}
