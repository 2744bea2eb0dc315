// SearchCriteria: judges the entries the walk offers. It holds the master
// filter list (AND of every filter switch's contribution), the directory mask
// that limits in which directories entries are listed, and the scan observer
// through which the content filter reports. The Application owns it; the
// option parser fills it, the walk asks it.
#pragma once

#include <cstdint>
#include <string_view>

#include "archive/archive_member_contents.h"
#include "core/filter_list.h"
#include "core/found_item.h"
#include "core/scan_observer.h"
#include "filters/wild_string.h"

class ScanAhead;

class SearchCriteria {
 public:
  SearchCriteria();

  bool testItem(const FoundItem& item) {
    if (scanObserver_ != nullptr) scanObserver_->beginItem();
    return chain_.accepts(item);
  }
  // True when the mask is disabled; otherwise the directory part of path
  // without the drive (it begins and ends with a backslash) must match the
  // mask as a whole, ignoring case.
  bool testDirectory(std::string_view path) const;
  void addList(FilterList& list) { chain_.addList(list); }

  void setDirectoryMask(std::string_view mask);
  void enableDirectoryMask(bool on) { maskEnabled_ = on; }
  bool directoryMaskEnabled() const { return maskEnabled_; }

  FilterList& chain() { return chain_; }
  const FilterList& chain() const { return chain_; }
  ScanObserver* scanObserver() const { return scanObserver_; }
  void setScanObserver(ScanObserver* observer) { scanObserver_ = observer; }
  // Passes a scan report on to the scan observer and returns its answer
  // (for a chunk, nonzero stops the scan). Without an observer nothing is
  // passed on and the answer is 0.
  int relay(ScanEvent event, const FoundItem& item, std::uint64_t value);
  // Where content scans begun on worker threads are taken from; nullptr
  // when every scan runs on the walk's thread.
  ScanAhead* scanAhead() const { return scanAhead_; }
  void setScanAhead(ScanAhead* ahead) { scanAhead_ = ahead; }
  // The bytes of the archive members the content filter scans.
  MemberContents& memberContents() { return contents_; }

 private:
  FilterList chain_;
  WildString directoryMask_;
  bool maskEnabled_ = false;
  ScanObserver* scanObserver_ = nullptr;
  ScanAhead* scanAhead_ = nullptr;
  ArchiveMemberContents contents_;
};
