// OptionFilter: the parser of one filter switch (the name argument, /x, /s,
// /d, /t, /a, /$). It reads every occurrence of its letter from the
// ArgumentList, turns each occurrence into one group of element filters
// (the elements of an occurrence are ORed), collects the groups in its own
// list (the groups are ANDed), and, when the summary will be shown, builds
// the switch's description text for it.
//
// Ownership. The switch object lives only while the option parser handles
// its letter. Its own list and the group lists own the element filters until
// they are moved on with addList (core/filter_list.h): after the parser has
// called addList(list()) on the master list, the master list owns every
// filter the switch built, and the switch can be destroyed. Filters that
// were never handed on (the parser keeps a name mask that the directory
// listing applies itself) are deleted with the switch.
//
// RangeOptionFilter adds what the size, date and time switches share: the
// `!` element prefix and the split of an element at its first `-`.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filter_list.h"

class ArgumentList;
struct SearchFlags;
struct Settings;

// The group list of one occurrence: OR, not negated, holding the element
// filters until they are handed on with addList.
class GroupList : public FilterList {
 public:
  GroupList() : FilterList(false, true) {}
};

class OptionFilter {
 public:
  // The width of the screen the descriptions are laid out for.
  static constexpr std::size_t kScreenColumns = 80;

  // Describes itself when settings show the summary; clears the flags'
  // acceptAll when it builds element filters that entries must pass.
  OptionFilter(ArgumentList& owner, char letter, const Settings& settings, SearchFlags& flags);
  virtual ~OptionFilter();
  OptionFilter(const OptionFilter&) = delete;
  OptionFilter& operator=(const OptionFilter&) = delete;

  // The value of the first occurrence of the letter; std::nullopt when the
  // switch is absent. An empty value is completed by defaultArgument first.
  virtual std::optional<std::string> readArgument();
  // The same for the next occurrence.
  virtual std::optional<std::string> readNextArgument();
  virtual ArgumentList& owner() const { return owner_; }
  // Parses every occurrence and returns the number of groups in list()
  // (0 when the switch was not given or yielded nothing).
  virtual std::size_t process();
  // Appends the switch's default value to an empty argument (none here).
  virtual void defaultArgument(std::string& argument);
  // Each occurrence cut at "," and "'" into elements; one group per
  // occurrence that yields a filter.
  virtual void parseArgument();
  // Builds the filter(s) of one element, adds them to groupList with
  // addFilter and, when describing, fills elementDescription.
  virtual void parseElement(const std::string& element, std::string& elementDescription,
                            FilterList& groupList) = 0;

  // The switch's own list (AND over its groups), for the master list's
  // addList.
  FilterList& list() { return list_; }
  const std::string& description() const { return description_; }
  char letter() const { return letter_; }
  bool describing() const { return describe_; }
  // The moment the switch object was made, as seconds and local calendar
  // fields (relative dates and times count from it).
  std::time_t nowSeconds() const { return nowSeconds_; }
  const std::tm& now() const { return now_; }

  // The split of a range element ("Min-Max", "Value", "-Max", "Min-") at
  // its first '-'. Without a '-' the same text gives both sides; an empty
  // side sets no limit.
  struct RangeText {
    bool hasLower = false;
    std::string lowerText;
    bool hasUpper = false;
    std::string upperText;
    bool hasDash = false;
  };
  static RangeText splitRange(std::string_view element);
  // The elements of one occurrence: maximal runs of text between "," and
  // "'" (no empty elements).
  static std::vector<std::string> splitElements(std::string_view argument);

 protected:
  // Description pieces; derived classes set their title and indent.
  void setTitle(std::string_view title) { title_ = title; }
  void setIndent(std::size_t width);
  void setNegationMark(std::string_view mark) { negationMark_ = mark; }
  const std::string& negationMark() const { return negationMark_; }
  void setUpperCase(bool upper) { upperCase_ = upper; }
  // parseArgument for switches whose occurrence is one element, handed
  // whole to parseElement (which splits it, groups and describes it itself).
  void parseWholeOccurrences();
  // The occurrences a readArgument collected, handed out one by one as
  // given (no default, no upper-casing); std::nullopt when none is left.
  void setOccurrences(std::vector<std::string> occurrences);
  std::optional<std::string> nextOccurrence();

  // A warning about the occurrence being parsed: "In "/s1MB-" " + text.
  void warn(std::string_view text) const;
  // Warnings about a number written in the occurrence: none when all of
  // text is the number; its unread rest; or, when it holds no digits, that
  // it was read as readAs.
  void checkNumber(std::string_view text, std::string_view readAs) const;

  // Element filters of the range, attribute and text switches mean that
  // entries must be tested: the search may no longer pass every entry.
  void clearAcceptAll();

  // Lays out the element descriptions of one group (joined by " | ", in
  // braces when there are several, wrapped at the last usable column) and
  // appends them to description(): the layout the range, attribute and text
  // switches share. Call once per group that added something.
  void appendGroupDescription(const std::vector<std::string>& elements);
  // Starts a further group on a new line: line break, indent, "& ".
  void appendContinuation();

  ArgumentList& owner_;
  SearchFlags& flags_;
  FilterList list_;
  std::string description_;
  std::optional<std::string> argument_;
  std::string elementDescription_;
  char letter_;
  bool upperCase_ = true;
  bool describe_;

  std::string title_;
  std::string lineBreak_{"\n"};
  std::string groupOpener_{"{ "};
  std::string groupCloser_{" }"};
  std::string indent_{"      "};
  std::string andJoiner_{"& "};
  std::string orJoiner_{" | "};
  std::string continuationPrefix_;
  std::size_t column_ = 0;
  std::size_t lastColumn_ = kScreenColumns - 1;

 private:
  std::string negationMark_{"!"};
  std::vector<std::string> occurrences_;
  std::size_t nextOccurrence_ = 0;
  // The occurrence being parsed as typed, with its switch character.
  std::string currentWord_;
  std::time_t nowSeconds_;
  std::tm now_;
};

class RangeOptionFilter : public OptionFilter {
 public:
  using OptionFilter::OptionFilter;

 protected:
  // The element prefix: a leading '!' is taken off into elementText_ and
  // reported (the caller negates its filter); when describing, the
  // negation mark starts elementDescription. Clears the search's
  // accept-everything shortcut.
  bool takeElementPrefix(std::string_view element, std::string& elementDescription);

  // The current element without its '!'.
  std::string elementText_;
};
