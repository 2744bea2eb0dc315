// Filter: the interface of every filter that judges a found item. The
// search, and the lists that combine filters, only ever call accepts(); each
// concrete filter supplies test(). A filter holds no reference to the item
// after the call.
//
// negated inverts the answer of test(); it is set by a leading "!" on a
// filter element, by a switch that excludes, and by FilterList::addList when
// it hands on the single member of a negated list.
#pragma once

struct FoundItem;

class Filter {
 public:
  Filter() = default;
  Filter(const Filter&) = default;
  Filter& operator=(const Filter&) = default;
  virtual ~Filter();

  // test(item), inverted when negated is set.
  bool accepts(const FoundItem& item) { return test(item) != negated; }
  // The filter's own judgement, without negated. Not const: the content
  // filter counts and extracts files as it tests them.
  virtual bool test(const FoundItem& item) = 0;
  // Whether test() reads the item's size, date, time or read-only bit. Only
  // then must the directory listing look up every entry's details; filters
  // of names and contents say no.
  virtual bool needsEntryDetails() const { return true; }

  bool negated = false;
};
