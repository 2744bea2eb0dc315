// ARJ member headers: the basic header (its size, then a fixed part of at
// least 30 bytes, the path and the comment), its CRC, and extended headers
// until one of size 0. The archive's own header and every entry that is no
// file are walked and passed over.
#include <algorithm>

#include "archive/archive_reader.h"

namespace {

// ARJ's limit on the basic header.
constexpr std::uint16_t kArjMaxBasicSize = 2600;
constexpr int kArjFixedPart = 30;

}  // namespace

ArchiveReader::Step ArchiveReader::parseArjHeader(Header& header) {
  if (!input_.readWord(header.basicSize)) return Step::End;
  if (header.basicSize == 0) return Step::End;  // the end of the archive
  if (header.basicSize > kArjMaxBasicSize) return Step::Reject;
  std::uint8_t fixedSize = 0;
  if (!input_.readByte(fixedSize)) return Step::End;
  if (static_cast<std::int8_t>(fixedSize) < kArjFixedPart) return Step::Reject;
  header.extra = static_cast<std::int8_t>(fixedSize) - kArjFixedPart;
  input_.skip(2);  // archiver version, version needed
  if (!input_.readByte(header.host)) return Step::End;
  input_.skip(2);  // flags, method
  if (!input_.readByte(header.entryType)) return Step::End;
  // Only files (binary or text), not the archive header, comments,
  // directories, volume labels or types no archiver writes.
  if (header.entryType > 1) return Step::Reject;
  input_.skip(1);
  if (!input_.readWord(header.time) || !input_.readWord(header.date)) return Step::End;
  if (!readSizes(header)) return Step::End;
  input_.skip(4);  // CRC
  if (!input_.readWord(header.pathOffset)) return Step::End;
  input_.skip(4);  // file mode, host data
  input_.skip(header.extra);
  std::string field;
  const Step step = readArjPath(header, field);
  return step == Step::Next ? takeName(header, field) : step;
}

ArchiveReader::Step ArchiveReader::readArjPath(Header& header, std::string& field) {
  // A NUL-terminated path; the path offset says where its file name begins.
  std::uint8_t byte = 0;
  for (;;) {
    if (!input_.readByte(byte)) return Step::End;
    if (byte == 0) break;
    if (field.size() == kMaxNameField) return Step::Reject;
    field.push_back(static_cast<char>(byte));
  }
  header.stored = field;
  field.erase(0, std::min<std::size_t>(header.pathOffset, field.size()));
  return skipToArjData(header);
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
