/*
 * Builds the master list, stores an upper-cased directory mask for directory tests, and passes
 * content-scan reports on to the scan observer, if one is set.
 */
#include "filters/search_criteria.h"

#include <memory>
#include <string>

#include "core/path.h"

SearchCriteria::SearchCriteria() : chain_(false, false) {}

void SearchCriteria::setDirectoryMask(std::string_view mask) {
  directoryMask_ = WildString(mask);
  directoryMask_.toUpper();
}

bool SearchCriteria::testDirectory(std::string_view path) const {
  // A disabled mask passes every directory, even when a mask has been set.
  if (!maskEnabled_) return true;
  const std::string dir = dirPart(path);
  return directoryMask_.matchesIgnoringCase(dir);
}

int SearchCriteria::relay(ScanEvent event, const FoundItem& item, std::uint64_t value) {
  if (scanObserver_ == nullptr) return 0;
  return scanObserver_->notify(event, item, value);
}
