// The directory listing: one directory read once, its entries sorted by name
// byte-wise so every run gives the same order, each with the attribute byte,
// packed date and time and size the rest of the program works with. This is
// the hot path of the walk: a directory is read with getdents64 into a large
// buffer, all names go into one arena owned by the listing, and an entry is
// stat'ed when it is read only when its type is unknown or a link; its
// details are read when the run needs them for the entry in hand.
//
// The listing owns its directory descriptor while it is open, so a child can
// be opened relative to it (openChild) and files in it can be opened by name
// (InputFile::openAt). A deep walk may release the descriptor of a listing
// whose entries it still needs and get it back later from a child by "..",
// checked against the device and inode it had (releaseDescriptor,
// reopenFromChild), so the number of open descriptors stays bounded at any
// depth. Masks are not applied here: callers match names with the program's
// own patterns.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/attributes.h"

namespace platform {

// One entry, eight bytes, so that a directory of a million entries is
// listed in little memory: the name lives in the listing's arena (see
// DirectoryListing::name), and size, date and time are read only for the
// entry in hand (DirectoryListing::details).
struct DirEntry {
  std::uint32_t nameAt = 0;     // where the name starts in the arena
  std::uint8_t nameLength = 0;  // kLongName: longer, ended by its NUL
  std::uint8_t attributes = 0;  // the read-only bit only once details were read
  bool isLink : 1 = false;      // a symbolic link (the fields describe its target)
  bool noDescend : 1 = false;   // a link, or the mount point of a pseudo file system
  bool isRegular : 1 = false;   // known to be a regular file itself, not a link to one
  bool examined : 1 = false;    // stat'ed for its read-only bit (fillDetails)

  static constexpr std::uint8_t kLongName = 255;
};

// What details() reads for one entry.
struct EntryDetails {
  std::uint64_t size = 0;  // 0 for a directory, a dangling link, or when it cannot be read
  std::uint16_t date = 0;  // day | month << 5 | (year - 1980) << 9, local time
  std::uint16_t time = 0;  // seconds / 2 | minute << 5 | hour << 11
};

// An entry is wanted when each of its hidden, system and directory bits is
// also in set; read-only and archive never keep it out.
inline bool attributesWanted(std::uint8_t entryAttributes, std::uint8_t set) {
  constexpr std::uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (entryAttributes & kSelective & ~set) == 0;
}

// Packed local date and time of a moment in seconds since the epoch.
// Before 1980 gives 1-1-1980 0:00:00, after 2107 gives 12-31-2107 23:59:58.
// The last answer is kept, so the time zone must not change during a run.
struct PackedStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
PackedStamp packTimestamp(std::int64_t unixSeconds);

class DirectoryListing {
 public:
  DirectoryListing() = default;
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  DirectoryListing(DirectoryListing&& other) noexcept;
  DirectoryListing& operator=(DirectoryListing&& other) noexcept;

  // Reads the directory at hostPath (links followed). False, with no
  // entries, when it cannot be opened or read. Reopening reuses the buffers.
  // Entries are typed from the directory itself and stat'ed only when that
  // type is unknown or a link.
  bool open(const std::string& hostPath);
  // Reads the subdirectory name of parent, relative to parent's descriptor,
  // never through a symbolic link. hostPath is the child's host path, used
  // to recognise mount points below it; the listing keeps it only then, so
  // a walk thousands of levels deep holds no path per level.
  bool openChild(const DirectoryListing& parent, std::string_view name, std::string_view hostPath);
  // The same below the directory open as parentFd (which stays open).
  bool openChildAt(int parentFd, std::string_view name, std::string_view hostPath);
  // Closes the descriptor but keeps the entries, remembering which
  // directory it was. False when it could not be identified (the descriptor
  // stays open then).
  bool releaseDescriptor();
  // Gets the released descriptor back as the parent ("..") of child, an
  // open listing of one of this listing's subdirectories. False, and still
  // released, when that parent is not the directory this listing was (it
  // was moved or replaced meanwhile).
  bool reopenFromChild(const DirectoryListing& child);
  // Releases the descriptor and the entries.
  void close();

  const std::vector<DirEntry>& entries() const { return entries_; }
  std::vector<DirEntry>& entries() { return entries_; }
  // The directory's descriptor (-1 when not open).
  int fd() const { return fd_; }
  // Host path of the directory, without a trailing slash (except "/"), as
  // given to open(); for a child only when mount points lie below it, else
  // empty.
  const std::string& hostPath() const { return hostPath_; }
  // Host path of an entry of this directory.
  std::string childPath(std::string_view name) const;

  // The name as the host spells it, followed in the arena by a NUL byte;
  // valid while the listing is neither reopened nor destroyed.
  std::string_view name(const DirEntry& entry) const {
    const char* text = names_.data() + entry.nameAt;
    return {text, entry.nameLength != DirEntry::kLongName ? entry.nameLength : std::strlen(text)};
  }

  // Stats an entry once for its read-only bit, where it was not yet.
  void fillDetails(DirEntry& entry) const;
  // Stats the entry now for its size, date and time, and sets its read-only
  // bit; zeros when it cannot be examined (or the descriptor is released).
  EntryDetails details(DirEntry& entry) const;

 private:
  bool read();
  void describe(DirEntry& entry, std::uint8_t type) const;
  void reset();

  int fd_ = -1;
  // Identity of a released directory, checked when it is reopened.
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::string hostPath_;
  bool checkPseudoMounts_ = false;
  std::vector<char> names_;  // the name arena, each name NUL-terminated
  std::vector<DirEntry> entries_;
};

}  // namespace platform
