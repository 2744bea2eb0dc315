// One member header of an archive read straight from the file (ZIP, LZH,
// ARC, ARJ, ZOO, XEQ), read by its type's parser on its own: the step the
// reader's walk takes for each header it finds, without the walk around it
// (the search for the next signature, the LZH end byte, the fallback from
// the ZIP central directory to the local headers). It lets one header be
// looked at, and each parser be checked header by header.
//
// The reader must be open on the archive with its type set; it is left in
// no state to go on listing (open it again for that).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

// What the walk does with a header: lists it, passes over it, or ends the
// member list there.
enum class HeaderOutcome { Member, PassedOver, End };

struct HeaderReading {
  HeaderOutcome outcome = HeaderOutcome::End;
  std::string name;    // the listed name (no path)
  std::string stored;  // the stored name, path included
  std::uint64_t size = 0;
  std::uint64_t compressed = 0;
  // As stored: LZH headers of levels 2 and 3 and ARJ headers from UNIX
  // hosts hold the seconds since 1970, high word in date, low word in time.
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  // Where the walk goes on from: the next entry of an XEQ archive, the
  // place from which the other types look for the next signature.
  std::uint64_t next = 0;

  bool operator==(const HeaderReading&) const = default;
};

class HeaderListing {
 public:
  // Reads the header that begins at `start` (an XEQ entry's first byte,
  // the others' signature; for LZH, the header size before the method). An
  // End outcome also when no header of the type begins there.
  static HeaderReading readAt(ArchiveReader& reader, std::uint64_t start) {
    if (!reader.input_.isOpen() || listedByLibarchive(reader.type_) || !reader.input_.seekTo(start))
      return {};
    reader.skipAmount_ = 0;
    if (reader.type_ == ArchiveType::Xeq) {
      reader.headerStart_ = start;
    } else if (!reader.findSignature() || reader.headerStart_ != start) {
      return {};
    }
    ArchiveReader::Header header;
    header.start = start;
    HeaderReading reading = read(reader.parseHeader(header), header);
    const std::int64_t skip = reader.skipAmount_;
    reading.next = reader.input_.position() + static_cast<std::uint64_t>(skip > 0 ? skip : 0);
    reader.skipAmount_ = 0;
    return reading;
  }

  // The entries of the ZIP central directory open() found, one reading
  // each, up to the End that closes them; none when it found no readable
  // directory. `next` is not set.
  static std::vector<HeaderReading> zipDirectory(ArchiveReader& reader) {
    std::vector<HeaderReading> entries;
    if (!reader.input_.isOpen() || reader.type_ != ArchiveType::Zip ||
        !reader.zipDirectory_.present)
      return entries;
    for (;;) {
      ArchiveReader::Header header;
      entries.push_back(read(reader.readZipDirectoryEntry(header), header));
      if (entries.back().outcome == HeaderOutcome::End) return entries;
    }
  }

 private:
  static HeaderReading read(ArchiveReader::Step step, const ArchiveReader::Header& header) {
    HeaderReading reading;
    reading.outcome = step == ArchiveReader::Step::Next     ? HeaderOutcome::Member
                      : step == ArchiveReader::Step::Reject ? HeaderOutcome::PassedOver
                                                            : HeaderOutcome::End;
    reading.name = header.name;
    reading.stored = header.stored;
    reading.size = header.size;
    reading.compressed = header.compressed;
    reading.date = header.date;
    reading.time = header.time;
    return reading;
  }
};
