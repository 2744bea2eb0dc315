#include "core/filter_list.h"

#include <utility>

FilterList::FilterList(bool isNegated, bool anyMode) : anyMode_(anyMode) { negated = isNegated; }

FilterList::~FilterList() = default;

bool FilterList::test(const FoundItem& item) {
  // An OR list is decided by the first member that accepts, an AND list by
  // the first that refuses.
  for (auto at = members_.rbegin(); at != members_.rend(); ++at)
    if ((*at)->accepts(item) == anyMode_) return anyMode_;
  return !anyMode_;
}

bool FilterList::needsEntryDetails() const {
  for (const auto& m : members_) {
    if (m->needsEntryDetails()) return true;
  }
  return false;
}

void FilterList::addFilter(std::unique_ptr<Filter> filter) {
  if (filter == nullptr) return;
  members_.push_back(std::move(filter));
}

void FilterList::addList(FilterList& other) {
  if (&other == this || other.members_.empty()) return;

  if (other.members_.size() == 1) {
    members_.reserve(members_.size() + 1);
    // From here nothing throws, so the member moves whole or not at all.
    std::unique_ptr<Filter> only = std::move(other.members_.front());
    other.members_.clear();
    if (other.negated) only->negated = !only->negated;
    members_.push_back(std::move(only));
    return;
  }

  auto copy = std::make_unique<FilterList>(other.negated, other.anyMode_);
  members_.reserve(members_.size() + 1);
  copy->members_ = std::move(other.members_);
  other.members_.clear();
  members_.push_back(std::move(copy));
}

Filter* FilterList::member(std::size_t index) const {
  if (index >= members_.size()) return nullptr;
  return members_[members_.size() - 1 - index].get();
}
