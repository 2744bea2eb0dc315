// LZH member headers, levels 0 to 3: the header size (or, from level 2 on,
// the first bytes of the total), the method "-lh?-", the sizes, the time
// and date (seconds since 1970 from level 2 on), the attribute and level,
// then the name field of levels 0 and 1 and the chain of extended headers
// of levels 1 to 3, which may hold the name and its directory.
#include <algorithm>
#include <string>

#include "archive/archive_reader.h"
#include "archive/listing_fields.h"

using listing_fields::cutAtNul;

ArchiveReader::Step ArchiveReader::parseLzhHeader(Header& header) {
  // "-lhd-" entries are directories, or links stored as "name|target": no
  // member of their own, though their headers are walked as any.
  char method[5] = {};
  header.lzhDirectory =
      input_.readAt(header.start + 2, method, 5) == 5 && std::string_view(method, 5) == "-lhd-";
  input_.skip(2);  // the rest of the method
  if (!readSizes(header)) return Step::End;
  if (!input_.readWord(header.time) || !input_.readWord(header.date)) return Step::End;
  input_.skip(1);  // the attribute
  if (!input_.readByte(header.level)) return Step::End;
  if (header.level > 3) return Step::Reject;
  // Levels 2 and 3 keep the name in an extended header.
  if (header.level < 2) {
    std::uint8_t length = 0;
    if (!input_.readByte(length)) return Step::End;
    header.nameField = length;
  }
  std::string field;
  if (readNameField(header, field) == Step::End) return Step::End;
  std::replace(field.begin(), field.end(), '\xFF', '/');
  header.stored = field;
  const Step step = readLzhNames(header);
  if (step != Step::Next) return step;
  if (!header.name.empty()) field = header.name;
  if (takeName(header, field) == Step::Reject) return Step::Reject;
  return header.lzhDirectory ? Step::Reject : Step::Next;
}

// An LZH archive ends with a 0 byte where the next header would begin;
// what follows it (padding, a signature block, another file appended) is
// no member's. A header right here is taken even when its size byte is 0.
bool ArchiveReader::lzhEndsHere() {
  std::uint8_t head[7] = {};
  const std::int64_t got = input_.readAt(input_.position(), head, sizeof head);
  if (got <= 0) return true;
  const bool header = got == 7 && head[2] == '-' && head[3] == 'l' &&
                      (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
  return !header && head[0] == 0;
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
    nextSize = sizeBytes == 4 ? listing_fields::longAt(extension, at)
                              : listing_fields::wordAt(extension, at);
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
  header.stored = listing_fields::joinPath(directory, header.name);
  return Step::Next;
}
