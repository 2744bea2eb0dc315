#include "core/filter_list.h"

#include <memory>
#include <ostream>

FilterList::FilterList(bool isNegated, bool anyMode) : anyMode_(anyMode) {
  negated = isNegated;
}

FilterList::FilterList(const FilterList& other)
    : Filter(other), anyMode_(other.anyMode_) {
  members_.reserve(other.members_.size());
  for (const Member& m : other.members_)
    members_.push_back({m.filter, Claim::kShared});
}

FilterList::~FilterList() {
  for (const Member& m : members_)
    if (m.claim == Claim::kOwned) delete m.filter;
}

template <typename Fn>
bool FilterList::anyMember(Fn&& fn) const {
  for (auto at = members_.rbegin(); at != members_.rend(); ++at)
    if (fn(*at->filter)) return true;
  return false;
}

std::uint16_t FilterList::hashKey() const {
  std::uint16_t h = 0;
  anyMember([&h](const Filter& f) {
    h ^= f.hashKey();
    h = static_cast<std::uint16_t>((h << 1) | (h >> 15));
    return false;
  });
  return h;
}

void FilterList::writeTo(std::ostream& out) const {
  out << "\n{" << (anyMode_ ? 1 : 0) << ", ";
  const char* separator = "";
  anyMember([&](const Filter& f) {
    out << separator << f;
    separator = ", ";
    return false;
  });
  out << "}\n";
}

void FilterList::visitEach(const std::function<void(Object&)>& fn) {
  anyMember([&fn](Filter& f) {
    fn(f);
    return false;
  });
}

Object* FilterList::firstMatching(const std::function<bool(const Object&)>& fn) {
  Object* found = nullptr;
  anyMember([&](Filter& f) {
    if (fn(f)) found = &f;
    return found != nullptr;
  });
  return found;
}

Object* FilterList::lastMatching(const std::function<bool(const Object&)>& fn) {
  Object* found = nullptr;
  anyMember([&](Filter& f) {
    if (fn(f)) found = &f;
    return false;
  });
  return found;
}

bool FilterList::test(const FoundItem& item) {
  if (anyMode_) return anyMember([&item](Filter& f) { return f.accepts(item); });
  return !anyMember([&item](Filter& f) { return !f.accepts(item); });
}

bool FilterList::needsEntryDetails() const {
  for (const Member& m : members_) {
    if (m.filter->needsEntryDetails()) return true;
  }
  return false;
}

void FilterList::addFilter(Filter* filter) {
  if (filter == nullptr) return;
  try {
    members_.push_back(
        {filter, ownsMembers_ ? Claim::kOwned : Claim::kCollected});
  } catch (...) {
    if (ownsMembers_) delete filter;
    throw;
  }
}

void FilterList::addList(FilterList& other) {
  if (other.members_.empty()) return;

  if (other.members_.size() == 1) {
    // Copied out: when other is this list, push_back may move the vector.
    Member only = other.members_.front();
    if (other.negated) only.filter->negated = !only.filter->negated;
    Claim claim = Claim::kShared;
    if (only.claim != Claim::kShared)
      claim = ownsMembers_ ? Claim::kOwned : Claim::kCollected;
    members_.push_back({only.filter, claim});
    // Only now that this list holds it may other let go of it.
    other.members_.front().claim = Claim::kShared;
    return;
  }

  auto copy = std::make_unique<FilterList>(other.negated, other.anyMode_);
  copy->members_.reserve(other.members_.size());
  members_.reserve(members_.size() + 1);
  // From here nothing allocates, so the claims move all or not at all.
  for (Member& m : other.members_) {
    bool claimed = m.claim != Claim::kShared;
    copy->members_.push_back(
        {m.filter, claimed ? Claim::kOwned : Claim::kShared});
    m.claim = Claim::kShared;
  }
  members_.push_back(
      {copy.release(), ownsMembers_ ? Claim::kOwned : Claim::kCollected});
}

Filter* FilterList::member(std::size_t index) const {
  if (index >= members_.size()) return nullptr;
  return members_[members_.size() - 1 - index].filter;
}

void FilterList::setOwnsMembers(bool owns) {
  ownsMembers_ = owns;
  for (Member& m : members_) {
    if (m.claim == Claim::kShared) continue;
    m.claim = owns ? Claim::kOwned : Claim::kCollected;
  }
}
