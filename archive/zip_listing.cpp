// ZIP members: from the central directory when the archive has a readable
// one (its end record, or the ZIP64 locator and end record, say where),
// else from the local headers, which follow one another with each member's
// data. ZIP64 extra fields give the values escaped to 0xFFFFFFFF.
#include <algorithm>
#include <string>

#include "archive/archive_reader.h"
#include "archive/listing_fields.h"

using listing_fields::cutAtNul;
using listing_fields::longAt;
using listing_fields::quadAt;
using listing_fields::wordAt;

ArchiveReader::Step ArchiveReader::parseZipHeader(Header& header) {
  input_.skip(6);  // version needed, flags, method
  if (!input_.readWord(header.time) || !input_.readWord(header.date)) return Step::End;
  input_.skip(4);  // CRC
  if (!readSizes(header)) return Step::End;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  if (!input_.readWord(nameLength)) return Step::End;
  header.nameField = nameLength;
  if (!input_.readWord(extraLength)) return Step::End;
  header.extra = extraLength;
  skipAmount_ += extraLength;
  if (header.nameField > std::int64_t{kMaxNameField}) {
    // Passed over with its name, extra field and data, which may hold
    // headers of its own (a stored ZIP), when they lie within the file.
    skipAmount_ += nameLength;
    const std::uint64_t here = input_.position();
    const std::uint64_t left = input_.size() > here ? input_.size() - here : 0;
    if (static_cast<std::uint64_t>(skipAmount_) > left) skipAmount_ = 0;
    return Step::Reject;
  }
  std::string field;
  if (readNameField(header, field) == Step::End) return Step::End;
  if (!readZip64Sizes(header)) return Step::Reject;
  return takeName(header, field);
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
  const std::uint64_t tailStart =
      fileSize > kEndRecord + 0xFFFF ? fileSize - kEndRecord - 0xFFFF : 0;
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
      if (entries >= kZip64Limit || directorySize >= kZip64Limit || directoryOffset >= kZip64Limit)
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
      if (input_.readAt(start, signature, 4) != 4 || std::string_view(signature, 4) != "PK\x01\x02")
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
