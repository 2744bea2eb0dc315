// XEQ program archives: after the program, entries follow one another
// without a signature, each its size, an 8-byte name (behind a byte that is
// no letter, in some), the date and the time, then its data.
#include "archive/archive_reader.h"
#include "archive/listing_fields.h"

ArchiveReader::Step ArchiveReader::parseXeqHeader(Header& header) {
  // With no signature to find the next entry by, a rejected entry is still
  // read to its end, so that its data is skipped exactly.
  bool rejected = false;
  std::uint16_t size = 0;
  if (!input_.readWord(size)) return Step::End;
  header.size = size;
  skipAmount_ += size;
  if (size == 0) rejected = true;
  std::uint8_t first = 0;
  if (!input_.peekByte(first)) return Step::End;
  if (first >= 32 && first <= 127) {
    header.nameField = 8;
  } else {
    input_.skip(1);
    header.nameField = 9;
  }
  std::string field;
  if (readNameField(header, field) == Step::End) return Step::End;
  field += ".COM";
  header.stored = field;
  if (takeName(header, field) == Step::Reject) rejected = true;
  if (!input_.readWord(header.date)) return Step::End;
  if (!listing_fields::dateIsPlausible(header.date)) rejected = true;
  if (!input_.readWord(header.time)) return Step::End;
  return rejected ? Step::Reject : Step::Next;
}
