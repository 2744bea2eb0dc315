// The parts of the member directories that the generic scripts cannot walk:
// LZH extended headers, ZOO long names, the exact end of an ARJ header, ZIP64
// sizes, and the ZIP central directory. Each header reader leaves the stream
// where the member's data begins, or reports the header as damaged.
#include <algorithm>
#include <string>

#include "archive/archive_reader.h"

namespace {

std::string cutAtNul(const std::string& field) { return field.substr(0, field.find('\0')); }

std::uint16_t wordAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t longAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(wordAt(bytes, at)) |
         static_cast<std::uint32_t>(wordAt(bytes, at + 2)) << 16;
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
  // Levels 1 to 3 chain extended headers: type, data, size of the next
  // (16 bits; level 3: 32 bits, its total header size at offset 24).
  std::uint64_t end = 0;
  const std::size_t sizeBytes = header.level == 3 ? 4 : 2;
  if (header.level == 1) {
    if (start[0] < 2 || !skipTo(header.start + start[0])) return Step::Reject;
  } else if (header.level == 2) {
    end = start[0] | static_cast<std::uint64_t>(start[1]) << 8;
    if (!skipTo(header.start + 24)) return Step::Reject;
  } else {
    std::uint32_t total = 0;
    if (!skipTo(header.start + 24) || !input_.readLong(total)) return Step::Reject;
    end = total;
  }
  std::uint64_t nextSize = 0;
  auto readSize = [&](std::uint64_t& size) {
    if (sizeBytes == 4) {
      std::uint32_t value = 0;
      if (!input_.readLong(value)) return false;
      size = value;
    } else {
      std::uint16_t value = 0;
      if (!input_.readWord(value)) return false;
      size = value;
    }
    return true;
  };
  if (!readSize(nextSize)) return Step::End;
  std::uint64_t extendedBytes = 0;
  std::string directory;
  std::string extension;
  while (nextSize != 0) {
    // The size is declared, not known: no extended header of a real
    // archive comes near 64 KB, and the bytes must be in the file.
    if (nextSize < 1 + sizeBytes || nextSize > 0xFFFF ||
        nextSize > input_.size() - std::min(input_.size(), input_.position()))
      return Step::Reject;
    if (!input_.readBytes(static_cast<std::size_t>(nextSize), extension)) return Step::End;
    extendedBytes += nextSize;
    const std::size_t dataLength = static_cast<std::size_t>(nextSize) - 1 - sizeBytes;
    std::string data = cutAtNul(extension.substr(1, dataLength));
    if (extension[0] == 0x01) {
      header.name = data;
    } else if (extension[0] == 0x02) {
      for (char& c : data) {
        if (static_cast<unsigned char>(c) == 0xFF) c = '/';
      }
      directory = data;
    }
    const std::size_t at = 1 + dataLength;
    nextSize = sizeBytes == 4 ? longAt(extension, at) : wordAt(extension, at);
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

namespace {

constexpr std::uint64_t kEscaped32 = 0xFFFFFFFF;
// No size or offset of a real file reaches 2^63; a ZIP64 value that does is
// damage (or an attack on signed arithmetic), and rejects its entry.
constexpr std::uint64_t kZip64Limit = std::uint64_t{1} << 63;

// The values of a ZIP64 extended-information field (id 1): each of the
// member's escaped 32-bit values, in the order uncompressed size,
// compressed size, local header offset, is replaced by the next 64-bit one
// the field holds. False when a value is 2^63 or more, or an escaped value
// has none to replace it.
bool applyZip64(const std::string& extra, std::uint64_t* const values[], std::size_t count) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    std::uint16_t id = wordAt(extra, at);
    std::size_t length = wordAt(extra, at + 2);
    std::size_t field = at + 4;
    std::size_t end = std::min(extra.size(), field + length);
    if (id == 0x0001) {
      for (std::size_t i = 0; i < count; ++i) {
        if (values[i] == nullptr || *values[i] != kEscaped32) continue;
        if (field + 8 > end) return false;
        std::uint64_t value = quadAt(extra, field);
        if (value >= kZip64Limit) return false;
        *values[i] = value;
        field += 8;
      }
      return true;
    }
    at = field + length;
  }
  // No field: an escaped value stays as it is, the 32-bit value it reads.
  return true;
}

}  // namespace

bool ArchiveReader::readZip64Sizes(Header& header) {
  // The local header walk: sizes escaped to 0xFFFFFFFF take their values
  // from the extra field, which the skip amount already counts.
  if ((header.size == kEscaped32 || header.compressed == kEscaped32) && header.extra != 0) {
    std::string extra;
    if (!input_.readBytes(static_cast<std::size_t>(header.extra), extra)) return false;
    skipAmount_ -= header.extra;
    std::uint64_t* values[] = {&header.size, &header.compressed};
    if (!applyZip64(extra, values, 2)) {
      skipAmount_ = 0;
      return false;
    }
    skipAmount_ = static_cast<std::int64_t>(header.compressed);
  }
  // Data that would run past the end of the file is no member's: the skip
  // amount is what is left of this member (extra field and data).
  std::uint64_t here = input_.position();
  std::uint64_t left = input_.size() > here ? input_.size() - here : 0;
  if (skipAmount_ < 0 || static_cast<std::uint64_t>(skipAmount_) > left) {
    skipAmount_ = 0;
    return false;
  }
  return true;
}

ArchiveReader::ZipDirectory ArchiveReader::findZipDirectory() {
  // The end-of-central-directory record is 22 bytes and may be followed by
  // a comment of up to 65535 bytes: look for it in the file's tail, the
  // last one first.
  constexpr std::size_t kEndRecord = 22;
  constexpr std::size_t kLocator = 20;
  constexpr std::size_t kEnd64Record = 56;
  const std::uint64_t fileSize = input_.size();
  if (fileSize < kEndRecord) return {};
  const std::uint64_t tailStart = fileSize > kEndRecord + 0xFFFF ? fileSize - kEndRecord - 0xFFFF : 0;
  std::string tail(static_cast<std::size_t>(fileSize - tailStart), '\0');
  if (input_.readAt(tailStart, tail.data(), tail.size()) != static_cast<std::int64_t>(tail.size()))
    return {};
  for (std::size_t at = tail.size() - kEndRecord + 1; at-- > 0;) {
    if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;
    const std::uint64_t record = tailStart + at;
    std::uint64_t entries = wordAt(tail, at + 10);
    std::uint64_t directorySize = longAt(tail, at + 12);
    std::uint64_t directoryOffset = longAt(tail, at + 16);
    std::uint64_t directoryEnd = record;
    // A ZIP64 locator right before the record points at the ZIP64 record,
    // which holds the values the 16- and 32-bit fields cannot.
    std::string locator(kLocator, '\0');
    if (record >= kLocator + kEnd64Record &&
        input_.readAt(record - kLocator, locator.data(), kLocator) ==
            static_cast<std::int64_t>(kLocator) &&
        locator.compare(0, 4, "PK\x06\x07") == 0) {
      const std::uint64_t latest = record - kLocator - kEnd64Record;
      std::uint64_t declared = quadAt(locator, 8);
      std::string end64(kEnd64Record, '\0');
      // A self-extractor's program shifts the record from where the
      // locator says; it then lies right before the locator.
      bool found = false;
      for (std::uint64_t candidate : {declared, latest}) {
        if (candidate > latest) continue;
        if (input_.readAt(candidate, end64.data(), kEnd64Record) ==
                static_cast<std::int64_t>(kEnd64Record) &&
            end64.compare(0, 4, "PK\x06\x06") == 0) {
          directoryEnd = candidate;
          found = true;
          break;
        }
      }
      if (!found) continue;
      entries = quadAt(end64, 32);
      directorySize = quadAt(end64, 40);
      directoryOffset = quadAt(end64, 48);
      if (entries >= kZip64Limit || directorySize >= kZip64Limit ||
          directoryOffset >= kZip64Limit)
        continue;
    }
    // The directory ends where the (ZIP64) end record begins; where its
    // declared offset says it starts earlier, bytes precede the archive.
    if (directorySize > directoryEnd) continue;
    const std::uint64_t start = directoryEnd - directorySize;
    if (directoryOffset > start) continue;
    if (directorySize == 0) {
      if (entries != 0) continue;
    } else {
      char signature[4] = {};
      if (input_.readAt(start, signature, 4) != 4 ||
          std::string_view(signature, 4) != "PK\x01\x02")
        continue;
    }
    ZipDirectory directory;
    directory.present = true;
    directory.next = start;
    directory.end = directoryEnd;
    directory.base = start - directoryOffset;
    return directory;
  }
  return {};
}

ArchiveReader::Step ArchiveReader::readZipDirectoryEntry(Header& header) {
  // A central directory entry: 46 fixed bytes (times, sizes, the lengths of
  // name, extra field and comment, the local header's offset), then name,
  // extra field and comment.
  constexpr std::size_t kFixed = 46;
  ZipDirectory& directory = zipDirectory_;
  if (directory.end - directory.next < kFixed) return Step::End;
  std::string fixed;
  if (!input_.seekTo(directory.next) || !input_.readBytes(kFixed, fixed)) return Step::End;
  if (fixed.compare(0, 4, "PK\x01\x02") != 0) return Step::End;
  header.start = directory.next;
  header.time = wordAt(fixed, 12);
  header.date = wordAt(fixed, 14);
  header.compressed = longAt(fixed, 20);
  header.size = longAt(fixed, 24);
  const std::size_t nameLength = wordAt(fixed, 28);
  const std::size_t extraLength = wordAt(fixed, 30);
  const std::size_t commentLength = wordAt(fixed, 32);
  const std::uint32_t external = longAt(fixed, 38);
  const unsigned host = static_cast<unsigned char>(fixed[5]);
  std::uint64_t localOffset = longAt(fixed, 42);
  const std::uint64_t total = kFixed + nameLength + extraLength + commentLength;
  if (directory.end - directory.next < total) return Step::End;
  directory.next += total;
  if (nameLength > kMaxNameField) return Step::Reject;
  // Directories, also those stored without a trailing slash: the DOS
  // attribute, or the mode of archives made on UNIX.
  constexpr std::uint32_t kDosDirectory = 0x10;
  constexpr unsigned kHostUnix = 3;
  if ((external & kDosDirectory) != 0 ||
      (host == kHostUnix && ((external >> 16) & 0170000) == 0040000))
    return Step::Reject;
  std::string name;
  std::string extra;
  if (!input_.readBytes(nameLength, name) || !input_.readBytes(extraLength, extra))
    return Step::End;
  std::uint64_t* values[] = {&header.size, &header.compressed, &localOffset};
  if (!applyZip64(extra, values, 3)) return Step::Reject;
  // The member's local header and data must lie within the file.
  const std::uint64_t fileSize = input_.size();
  if (localOffset > fileSize - directory.base ||
      header.compressed > fileSize - directory.base - localOffset)
    return Step::Reject;
  name = cutAtNul(name);
  header.stored = name;
  std::size_t slash = name.find_last_of("/\\");
  header.name = slash == std::string::npos ? name : name.substr(slash + 1);
  return acceptName(header) ? Step::Next : Step::Reject;
}

bool ArchiveReader::readZipDirectory(FoundItem& item) {
  for (;;) {
    Header header;
    Step step = readZipDirectoryEntry(header);
    if (step == Step::End) return false;
    if (step == Step::Next) {
      deliver(header, item);
      return true;
    }
  }
}
