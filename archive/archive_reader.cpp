#include "archive/archive_reader.h"

std::string_view archiveTypeName(ArchiveType type) {
  static constexpr std::string_view kNames[] = {"ZIP", "LZH", "ARC", "ARJ", "ZOO", "XEQ"};
  return kNames[static_cast<int>(type)];
}
