// ARC member headers: after the marker byte and the method, a 13-byte 8.3
// name, the compressed size, date, time, CRC and the original size.
#include "archive/archive_reader.h"
#include "archive/listing_fields.h"

ArchiveReader::Step ArchiveReader::parseArcHeader(Header& header) {
  header.nameField = 13;
  std::string field;
  if (readNameField(header, field) == Step::End) return Step::End;
  if (takeName(header, field) == Step::Reject) return Step::Reject;
  std::uint32_t compressed = 0;
  if (!input_.readLong(compressed)) return Step::End;
  header.compressed = compressed;
  skipAmount_ += compressed;
  if (!input_.readWord(header.date)) return Step::End;
  if (!listing_fields::dateIsPlausible(header.date)) return Step::Reject;
  if (!input_.readWord(header.time)) return Step::End;
  input_.skip(2);  // CRC
  std::uint32_t size = 0;
  if (!input_.readLong(size)) return Step::End;
  header.size = size;
  return Step::Next;
}
