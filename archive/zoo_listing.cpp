// ZOO directory entries: a chain, each entry holding the absolute position
// of the next. An entry has its type, the next entry's and its data's
// positions, date, time, CRC, sizes, versions, the deleted flag, the
// comment, a 13-byte 8.3 name and, in type 2 entries, a long name and a
// directory.
#include "archive/archive_reader.h"
#include "archive/listing_fields.h"

ArchiveReader::Step ArchiveReader::parseZooHeader(Header& header) {
  const Step step = readZooEntry(header);
  if (step == Step::Reject) {
    // Go on along the chain, or look for the next tag right here when the
    // chain does not lead forward.
    const std::uint64_t here = input_.position();
    skipAmount_ = header.next > here ? static_cast<std::int64_t>(header.next - here) : 0;
  }
  return step;
}

ArchiveReader::Step ArchiveReader::readZooEntry(Header& header) {
  if (!input_.readByte(header.entryType)) return Step::End;
  input_.skip(1);  // method
  std::uint32_t next = 0;
  if (!input_.readLong(next)) return Step::End;
  header.next = next;
  input_.skip(4);  // where the data begins
  if (!input_.readWord(header.date) || !input_.readWord(header.time)) return Step::End;
  input_.skip(2);  // CRC
  std::uint32_t size = 0;
  if (!input_.readLong(size)) return Step::End;
  header.size = size;
  // The name field sits right after the comment size; before it, the flag
  // of an entry that was deleted from the archive.
  std::uint8_t deleted = 0;
  if (input_.readAt(header.start + 30, &deleted, 1) != 1) return Step::End;
  if (deleted != 0) return Step::Reject;
  if (!skipTo(header.start + 38)) return Step::Reject;
  std::string field;
  if (!input_.readBytes(13, field)) return Step::End;
  field = listing_fields::cutAtNul(field);
  header.stored = field;
  if (header.entryType == 2) {
    const Step step = readZooLongName(header);
    if (step != Step::Next) return step;
    if (!header.name.empty()) field = header.name;
  }
  const Step step = takeName(header, field);
  if (step != Step::Next) return step;
  skipAmount_ =
      static_cast<std::int64_t>(header.next) - static_cast<std::int64_t>(input_.position());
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
  longName = listing_fields::cutAtNul(longName);
  directory = listing_fields::cutAtNul(directory);
  if (!longName.empty()) header.name = longName;
  header.stored = listing_fields::joinPath(directory, longName.empty() ? header.stored : longName);
  return Step::Next;
}
