// ArchiveReader: reads the member directories of archive files (ZIP, LZH,
// ARC, ARJ, ZOO and self-extracting programs) so their members can be offered
// like files. The type index of the archive being read is reached through a
// found member's container.
#pragma once

#include <string_view>

enum class ArchiveType { Zip = 0, Lzh = 1, Arc = 2, Arj = 3, Zoo = 4, Xeq = 5 };

// "ZIP", "LZH", "ARC", "ARJ", "ZOO", "XEQ".
std::string_view archiveTypeName(ArchiveType type);

class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  ArchiveType type() const { return type_; }

 protected:
  ArchiveType type_ = ArchiveType::Zip;
};
