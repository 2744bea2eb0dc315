// FilterList: a filter that combines its member filters with AND (anyMode
// false: every member must accept) or OR (anyMode true: one accepting member
// is enough); its own negated flag inverts the combined answer. Members are
// asked most-recently-added first and the asking stops as soon as the answer
// is known, so members added last are the cheap ones asked first.
//
// Ownership. Every member filter has at most one owner, and hands-on between
// lists move that ownership instead of duplicating it:
// - An owning list (the default) deletes the members it owns when it is
//   destroyed. addFilter on an owning list makes the list the owner.
// - A list set not to own its members (setOwnsMembers(false)) is a
//   collector: it never deletes them. Filters added to it are waiting to be
//   handed on with addList, and the receiver takes them over.
// - addList(other) passes on whatever other owned or collected: the copy it
//   makes (for two or more members) owns them, or this list takes the single
//   member. Other keeps referring to its members but no longer owns them, so
//   it may be destroyed at once, and handing it on a second time shares the
//   members without owning them again.
// - The copy constructor makes a view: the same members, none of them owned.
// A member that a list does not own must outlive the list's use of it. The
// master list of a search therefore owns, directly or through the copies it
// owns, every filter that the switches built and handed to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/filter.h"

class FilterList : public Filter {
 public:
  FilterList(bool isNegated, bool anyMode);
  // Same negated and anyMode, the same member objects (not cloned), owning
  // none of them; filters added to the copy later are owned by it.
  FilterList(const FilterList& other);
  FilterList& operator=(const FilterList&) = delete;
  ~FilterList() override;

  std::uint16_t classNumber() const override { return 273; }
  const char* className() const override { return "FilterList"; }
  std::uint16_t hashKey() const override;
  bool equalTo(const Object& /*other*/) const override { return false; }
  // "\n{" anyMode ", " members separated by ", " "}\n"; for diagnostics.
  void writeTo(std::ostream& out) const override;
  // The contained objects are the member filters, in asking order.
  void visitEach(const std::function<void(Object&)>& fn) override;
  Object* firstMatching(const std::function<bool(const Object&)>& fn) override;
  Object* lastMatching(const std::function<bool(const Object&)>& fn) override;

  // AND or OR over the members' accepts(), short-circuited. An empty AND
  // list accepts everything, an empty OR list nothing.
  bool test(const FoundItem& item) override;
  // True when a member needs them.
  bool needsEntryDetails() const override;

  // Adds other's members as one member: nothing when other is empty; its
  // only member (negation flipped when other is negated) when it has one;
  // otherwise a new list with other's negated and anyMode sharing its
  // members. Ownership moves as described above. other may be this list.
  void addList(FilterList& other);
  // Adds one filter in front. nullptr is ignored.
  void addFilter(Filter* filter);
  std::size_t count() const { return members_.size(); }
  // The member asked index-th (0: the most recently added); nullptr when
  // index >= count().
  Filter* member(std::size_t index) const;

  bool anyMode() const { return anyMode_; }
  bool ownsMembers() const { return ownsMembers_; }
  // Applies to the members held now and to those added later; members that
  // are only shared with this list stay unowned.
  void setOwnsMembers(bool owns);

 private:
  enum class Claim : std::uint8_t {
    kOwned,      // deleted by this list
    kCollected,  // not deleted here; addList hands the ownership on
    kShared,     // someone else owns it
  };
  struct Member {
    Filter* filter;
    Claim claim;
  };

  template <typename Fn>
  bool anyMember(Fn&& fn) const;

  // Stored oldest first: adding in front is a push_back, asking runs
  // backwards.
  std::vector<Member> members_;
  bool anyMode_;
  bool ownsMembers_ = true;
};
