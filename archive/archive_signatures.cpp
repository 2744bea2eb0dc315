// Typing a file by its signature, and the member lists that libarchive
// reads for us: tar (plain or compressed), 7z, and single compressed files.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "core/text.h"
#include "platform/dir_listing.h"

namespace {

using namespace std::string_view_literals;

bool startsWith(std::string_view bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
}

// The extension a single compressed file's name loses for its one member.
std::string withoutLastExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

bool ArchiveReader::probeSignature() {
  if (!openInput()) {
    reportOpenFailure();
    return false;
  }
  char head[512] = {};
  const std::int64_t got = input_.readAt(0, head, sizeof head);
  const std::string_view bytes(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  std::optional<ArchiveType> type;
  std::optional<ArchiveType> compressed;
  if (startsWith(bytes, "PK\x03\x04"sv) || startsWith(bytes, "PK\x05\x06"sv) ||
      // NOLINTNEXTLINE(bugprone-branch-clone): a ZIP found by its end record is tried last
      startsWith(bytes, "PK\x07\x08"sv)) {
    type = ArchiveType::Zip;
  } else if (bytes.size() >= 7 && startsWith(bytes, "-l"sv, 2) &&
             (bytes[4] == 'h' || bytes[4] == 'z') && bytes[6] == '-') {
    type = ArchiveType::Lzh;
  } else if (startsWith(bytes, "\x60\xEA"sv)) {
    type = ArchiveType::Arj;
  } else if (startsWith(bytes, "\xDC\xA7\xC4\xFD"sv, 20)) {
    type = ArchiveType::Zoo;
  } else if (bytes.size() >= 2 && bytes[0] == 0x1A && bytes[1] >= 1 && bytes[1] <= 20) {
    type = ArchiveType::Arc;
  } else if (startsWith(bytes, "7z\xBC\xAF\x27\x1C"sv)) {
    type = ArchiveType::SevenZip;
  } else if (startsWith(bytes, "ustar"sv, 257)) {
    type = ArchiveType::Tar;
  } else if (startsWith(bytes, "\x1F\x8B"sv)) {
    compressed = ArchiveType::Gzip;
  } else if (startsWith(bytes, "BZh"sv)) {
    compressed = ArchiveType::Bzip2;
  } else if (startsWith(bytes,
                        "\xFD"
                        "7zXZ\x00"sv)) {
    compressed = ArchiveType::Xz;
  } else if (startsWith(bytes, "\x28\xB5\x2F\xFD"sv)) {
    compressed = ArchiveType::Zstd;
  } else if (upperAscii(candidate_.name).ends_with(".ZIP") && findZipDirectory().present) {
    // A ZIP behind a program or other leading bytes: its end record says
    // where it is. Only files named so are read from the end: under /z*
    // every file is probed, and most are no archive.
    type = ArchiveType::Zip;
  }
  input_.close();
  if (compressed) return probeCompressed(*compressed);
  if (type) type_ = *type;
  return type.has_value();
}

// A compressed file holds a tar or one single file: libarchive's first
// header tells (a file of zeros reads as an empty tar: a single file).
bool ArchiveReader::probeCompressed(ArchiveType single) {
  LibarchiveStream stream;
  if (!stream.open(directoryFd_, candidate_.name, archiveHostPath(), StreamFormat::TarOrRaw)) {
    type_ = single;
    return true;
  }
  LibarchiveStream::Entry entry;
  const bool first = stream.next(entry);
  type_ = first && !stream.isRaw() ? ArchiveType::Tar : single;
  return true;
}

bool ArchiveReader::readListedNext(FoundItem& item) {
  if (ended_ || !listing_.isOpen()) return false;
  LibarchiveStream::Entry entry;
  while (listing_.next(entry)) {
    if (!entry.regular) continue;
    Header header;
    if (listing_.isRaw()) {
      // One member: the file decompressed, under the file's name without
      // the compression's extension. Its size is known only by counting.
      header.name = withoutLastExtension(candidate_.name);
      header.stored = header.name;
      std::uint64_t total = 0;
      std::vector<char> sink(65536);
      for (;;) {
        const std::int64_t got = listing_.read(sink.data(), sink.size());
        if (got <= 0) break;
        total += static_cast<std::uint64_t>(got);
      }
      header.size = total;
    } else {
      header.stored = entry.path;
      std::string path = entry.path;
      while (!path.empty() && path.back() == '/') path.pop_back();
      const std::size_t slash = path.rfind('/');
      header.name = slash == std::string::npos ? path : path.substr(slash + 1);
      header.size = entry.size;
    }
    if (header.name.size() > kMaxNameField || !acceptName(header)) continue;
    if (entry.mtimeKnown && !listing_.isRaw()) {
      const std::int64_t seconds =
          std::clamp<std::int64_t>(entry.mtime, 0, std::numeric_limits<std::uint32_t>::max());
      const platform::PackedStamp stamp = platform::packTimestamp(seconds);
      header.date = stamp.date;
      header.time = stamp.time;
    } else {
      header.date = candidate_.date;
      header.time = candidate_.time;
    }
    deliver(header, item);
    memberIndex_ = listing_.index();
    return true;
  }
  ended_ = true;
  return false;
}
