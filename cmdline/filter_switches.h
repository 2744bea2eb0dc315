// The filter switches the option parser builds, by switch letter: '$'
// (text), 'd' (date), 't' (time), 'a' (attributes), 's' (size) and 'x'
// (exclusions). The parser asks a FilterSwitches table for a factory
// instead of naming the classes, so it works with whichever filter classes
// are built in; a letter without a factory is skipped.
//
// A filter class is built in by one entry in the table kBuiltInSwitches in
// filter_switches.cpp (and the include of its header there):
//     {'s', &makeSwitch<SizeFilter>},
// Tests put their own factory in place with replace on a table of their
// own and hand that table to the parser.
#pragma once

#include <array>
#include <memory>
#include <type_traits>

#include "filters/option_filter.h"

class ArgumentList;
class SearchCriteria;
struct SearchFlags;
struct Settings;

// What a filter switch may read and write besides the command line: the
// settings (the summary's descriptions; the name argument), the search flags
// (acceptAll) and the criteria (where content scans report).
struct SwitchTargets {
  Settings& settings;
  SearchFlags& flags;
  SearchCriteria& criteria;
};

using FilterSwitchFactory = std::unique_ptr<OptionFilter> (*)(ArgumentList&, const SwitchTargets&);

// The letters of the filter switches in the order the parser builds them.
// The master list asks the switch built last first, so the text filter,
// which reads file contents, is asked last.
inline constexpr char kFilterSwitchOrder[] = {'$', 'd', 't', 'a', 's', 'x'};

class FilterSwitches {
 public:
  // The built-in factories.
  FilterSwitches();

  // The factory for a letter (case-insensitive); nullptr when none is built in.
  FilterSwitchFactory factory(char letter) const;
  // Replaces the factory of one of the letters above (nullptr removes it) and
  // returns the previous one. Other letters are ignored (nullptr returned).
  FilterSwitchFactory replace(char letter, FilterSwitchFactory make);

 private:
  std::array<FilterSwitchFactory, sizeof(kFilterSwitchOrder)> factories_{};
};

// A switch class constructed from the ArgumentList and the pieces of targets
// its constructor asks for.
template <typename SwitchClass>
std::unique_ptr<SwitchClass> buildSwitch(ArgumentList& owner, const SwitchTargets& targets) {
  if constexpr (std::is_constructible_v<SwitchClass, ArgumentList&, Settings&, SearchFlags&,
                                        SearchCriteria&>) {
    return std::make_unique<SwitchClass>(owner, targets.settings, targets.flags, targets.criteria);
  } else {
    return std::make_unique<SwitchClass>(owner, targets.settings, targets.flags);
  }
}

// The factory of a switch class.
template <typename SwitchClass>
std::unique_ptr<OptionFilter> makeSwitch(ArgumentList& owner, const SwitchTargets& targets) {
  return buildSwitch<SwitchClass>(owner, targets);
}
