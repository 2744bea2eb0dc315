// FilterList: a filter that combines its member filters with AND (anyMode
// false: every member must accept) or OR (anyMode true: one accepting member
// is enough); its own negated flag inverts the combined answer. Members are
// asked most-recently-added first and the asking stops as soon as the answer
// is known, so members added last are the cheap ones asked first.
//
// A list owns its members. Filters travel between lists by moving: a switch
// builds its filters into lists of its own and hands them to the master
// list with addList, which leaves the switch's list empty.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/filter.h"

class FilterList : public Filter {
 public:
  FilterList(bool isNegated, bool anyMode);
  FilterList(const FilterList&) = delete;
  FilterList& operator=(const FilterList&) = delete;
  ~FilterList() override;

  // AND or OR over the members' accepts(), short-circuited. An empty AND
  // list accepts everything, an empty OR list nothing.
  bool test(const FoundItem& item) override;
  // True when a member needs them.
  bool needsEntryDetails() const override;

  // Moves other's members in as one member and leaves other empty: nothing
  // when other is empty; its only member (negation flipped when other is
  // negated) when it has one; otherwise a new list with other's negated and
  // anyMode holding its members. Adding a list to itself changes nothing.
  void addList(FilterList& other);
  // Adds one filter in front. nullptr is ignored.
  void addFilter(std::unique_ptr<Filter> filter);
  std::size_t count() const { return members_.size(); }
  // The member asked index-th (0: the most recently added); nullptr when
  // index >= count().
  Filter* member(std::size_t index) const;

  bool anyMode() const { return anyMode_; }

 private:
  // Stored oldest first: adding in front is a push_back, asking runs
  // backwards.
  std::vector<std::unique_ptr<Filter>> members_;
  bool anyMode_;
};
