// The name filters: the name mask of the positional argument
// ("[DriveSpec:][PathSpec]NameMask[\]") and the exclusion switch /x. Both
// take each occurrence whole as one OrString, so a mask may hold
// alternatives ("*.[COM,EXE,BAT]", "FILE1,FILE2"); every alternative becomes
// one NameValueFilter, and the alternatives of one occurrence are ORed.
//
// - NameFilter: the shared parsing and description of name masks.
// - NameMaskFilter (letter 0): the positional argument. Reading it also
//   records the whole argument for the search (the settings' nameArgument) and
//   switches directories mode on for a trailing backslash; its mask is the
//   name part, upper-cased ("*.*" when empty). isDosMask() tells whether the
//   directory listing can apply the mask by itself.
// - ExcludeFilter ('x'): its own list is negated, so whatever one
//   occurrence matches is excluded.
// - NameValueFilter: one alternative; its test matches the item's host name
//   against the pattern ignoring case, with the appended-dot rule.
//
// Ownership follows OptionFilter (filters/option_filter.h): the switches
// build NameValueFilters that the master list owns once it has taken the
// switch's list with addList.
#pragma once

#include <optional>
#include <string>

#include "filters/option_filter.h"
#include "filters/value_filter.h"
#include "filters/wild_string.h"

class NameValueFilter : public ValueFilter<WildString> {
 public:
  explicit NameValueFilter(const WildString& pattern) : ValueFilter<WildString>(pattern) {}

  const WildString& pattern() const { return value_; }
  bool test(const FoundItem& item) override;
  bool needsEntryDetails() const override { return false; }
};

class NameFilter : public OptionFilter {
 public:
  NameFilter(ArgumentList& owner, char letter, const Settings& settings, SearchFlags& flags);

  // One group per occurrence, each occurrence taken whole: separators and
  // brackets are OrString's business.
  void parseArgument() override;
  // Expands text into its alternatives, adds one NameValueFilter per
  // alternative to groupList, hands the group to list() and describes it.
  void parseElement(const std::string& text, std::string& groupDescription,
                    FilterList& groupList) override;

  // The name argument's mask (the name part of the first name, upper-cased);
  // empty for the exclusion switch.
  const WildString& mask() const { return mask_; }

 protected:
  WildString mask_;

  // Appends the group's alternatives to the switch's description.
  void describeGroup(const FilterList& groupList, std::string& groupDescription);
};

class NameMaskFilter : public NameFilter {
 public:
  // Writes the name argument and directories mode to settings and flags.
  NameMaskFilter(ArgumentList& owner, Settings& settings, SearchFlags& flags);

  std::optional<std::string> readArgument() override;
  std::optional<std::string> readNextArgument() override;
  void defaultArgument(std::string& argument) override;

  // True when the directory listing can apply maskText itself: no
  // alternatives, no '?', and every '*' at the end of the name or the
  // extension part. May append ".*" to maskText ("AB*" becomes "AB*.*").
  virtual bool isDosMask(std::string& maskText);

 private:
  Settings& settings_;
};

class ExcludeFilter : public NameFilter {
 public:
  ExcludeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags);

  void defaultArgument(std::string& argument) override;
  // As NameFilter's, except that an alternative ending in a backslash
  // ("NODE_MODULES\") names directories to prune: it goes to the search
  // flags' prunedDirectories instead of the name test.
  void parseElement(const std::string& text, std::string& groupDescription,
                    FilterList& groupList) override;
};
