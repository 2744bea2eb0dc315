// DirectorySearch: walks one drive's directory tree below a start directory.
// In each directory it offers the entries the name mask selects, then (with
// /z) the members of every archive file, then walks the subdirectories,
// depth first. Each entry is filled into the one FoundItem and judged by the
// SearchCriteria; passes, rejections and every directory or archive entered
// are reported to a SearchReceiver, whose nonzero answer stops the walk.
//
// Each directory is read from the host once (sorted), and that one listing
// serves all three passes; subdirectories are opened relative to their
// parent's descriptor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/found_item.h"
#include "core/lum_string.h"
#include "filters/wild_string.h"

namespace platform {
class DirectoryListing;
}
class ArchiveReader;
class SearchCriteria;
struct SearchFlags;

// Event kinds reported through onEvent.
constexpr int kEventRejected = 1;
constexpr int kEventDirectory = 4;
constexpr int kEventArchive = 16;

class SearchReceiver {
 public:
  virtual ~SearchReceiver() = default;
  virtual int onEvent(int kind, FoundItem& item) = 0;
  virtual int onFound(FoundItem& item) = 0;
};

class DirectorySearch {
 public:
  DirectorySearch(SearchCriteria& criteria, SearchReceiver& receiver, SearchFlags& flags);
  ~DirectorySearch();

  // path is a directory followed by a mask, e.g. "C:\DIR\*.*".
  void searchTree(const LumString& path);

  FoundItem& item() { return item_; }

  // Report switches.
  bool reportRejected = true;
  bool reportDirectories = true;
  bool reportArchives = true;
  // Stop flags, set by the receiver's answers and by the key check.
  bool stop = false;
  bool stopDirectory = false;
  bool stopArchive = false;
  bool stopSubdirectories = false;
  // The directory mask is not tested until the run enables it.
  bool directoryTestOff = true;
  // Attributes asked for when files are listed: read-only, hidden, system,
  // archive (directories and volume labels are not).
  std::uint8_t fileAttributes = 0x27;

 private:
  void walk(platform::DirectoryListing& listing, const std::string& mask);
  void listingPass(platform::DirectoryListing& listing, const std::string& mask,
                   bool listFiles, bool listDirectories);
  void archivePass(platform::DirectoryListing& listing);
  void subdirectoryPass(platform::DirectoryListing& listing, const std::string& mask);

  SearchCriteria& criteria_;
  SearchReceiver& receiver_;
  SearchFlags& flags_;
  FoundItem item_;
  WildString maskPattern_;
  std::unique_ptr<ArchiveReader> reader_;
};
