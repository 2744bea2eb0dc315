// FoundItem: the record of one directory entry or archive member, filled in
// before anything is decided about it. The directory search owns one
// instance for the whole run and refills it for every entry; the archive
// reader refills the same instance for every member. Filters, the output and
// the per-file command read the fields directly; filters get it by reference
// and keep nothing of it after the call.
//
// Copying copies every field; the container and the directory descriptor
// are shared references (the record owns neither).
#pragma once

#include <cstdint>
#include <string>

#include <string>

class ArchiveReader;

struct FoundItem {
  // The platform's find state for the listing in progress, used only by the
  // directory search: the host path of directoryPath and its open
  // descriptor (for openat), -1 when none is open.
  std::string hostDirectory;
  int directoryFd = -1;
  // The listing saw a regular file (not a link): it can be opened for
  // reading without looking at its type first.
  bool knownRegular = false;

  // Attribute bits as in platform/attributes.h; 0 for archive members.
  std::uint8_t attributes = 0;
  // Packed time: seconds / 2 in bits 0-4, minutes in 5-10, hours in 11-15.
  std::uint16_t time = 0;
  // Packed date: day in bits 0-4, month in 5-8, year - 1980 in 9-15.
  std::uint16_t date = 0;
  std::uint64_t size = 0;
  // The name as the host spells it (any length, case kept).
  std::string name;
  // Normalized program path of the directory holding the entry (or the
  // archive), with a trailing backslash: "C:\" for a root.
  std::string directoryPath;
  // File name of the archive holding the entry; empty outside archives.
  std::string archiveName;
  // The reader whose current archive holds the entry; nullptr outside.
  ArchiveReader* container = nullptr;

  bool inArchive() const { return container != nullptr; }

  int year() const { return ((date >> 9) & 0x7F) + 1980; }
  int month() const { return (date >> 5) & 0x0F; }
  int day() const { return date & 0x1F; }
  int hour() const { return time >> 11; }
  int minute() const { return (time >> 5) & 0x3F; }
  int second() const { return (time & 0x1F) * 2; }

  // Packed forms of calendar values; fields out of range are clamped to the
  // nearest value the packed form can hold (years 1980 to 2107, odd seconds
  // rounded down).
  static std::uint16_t packDate(int year, int month, int day);
  static std::uint16_t packTime(int hour, int minute, int second);
};
