/*
 * Keeps an upper-cased directory mask and, when enabled, tests a path's directory part against it
 * ignoring case. A process-wide instance is created on first access through searchCriteria and
 * replaced by resetSearchCriteria.
 */
#include "driver/search_criteria.h"

#include <memory>

#include "core/path.h"

SearchCriteria::SearchCriteria() : chain_(false, false) {}

void SearchCriteria::setDirectoryMask(const LumString& mask) {
  directoryMask_ = WildString(mask);
  directoryMask_.toUpper();
}

bool SearchCriteria::testDirectory(const LumString& path) const {
  if (!maskEnabled_) return true;
  LumString dir = dirPart(path);
  return directoryMask_.matchesIgnoringCase(dir.view());
}

namespace {
std::unique_ptr<SearchCriteria> gCriteria;
}  // namespace

SearchCriteria& searchCriteria() {
  if (!gCriteria) gCriteria = std::make_unique<SearchCriteria>();
  return *gCriteria;
}

void resetSearchCriteria() { gCriteria = std::make_unique<SearchCriteria>(); }
