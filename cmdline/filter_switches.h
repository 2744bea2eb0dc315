// The filter switches the option parser builds, by switch letter: '$'
// (text), 'd' (date), 't' (time), 'a' (attributes), 's' (size) and 'x'
// (exclusions). The parser asks this table for a factory instead of naming
// the classes, so it works with whichever filter classes are built in; a
// letter without a factory is skipped.
//
// A filter class is built in by one entry in the table kBuiltInSwitches in
// filter_switches.cpp (and the include of its header there):
//     {'s', &makeSwitch<SizeFilter>},
// Tests may put their own factory in place with setFilterSwitch and restore
// the previous one afterwards. The table is process-wide.
#pragma once

#include <memory>

#include "filters/option_filter.h"

class ArgumentList;

using FilterSwitchFactory = std::unique_ptr<OptionFilter> (*)(ArgumentList&);

// The letters of the filter switches in the order the parser builds them.
// The master list asks the switch built last first, so the text filter,
// which reads file contents, is asked last.
inline constexpr char kFilterSwitchOrder[] = {'$', 'd', 't', 'a', 's', 'x'};

// The factory for a letter (case-insensitive); nullptr when none is built in.
FilterSwitchFactory filterSwitch(char letter);
// Replaces the factory of one of the letters above (nullptr removes it) and
// returns the previous one. Other letters are ignored (nullptr returned).
FilterSwitchFactory setFilterSwitch(char letter, FilterSwitchFactory factory);

// The factory of a switch class constructed from the ArgumentList.
template <typename SwitchClass>
std::unique_ptr<OptionFilter> makeSwitch(ArgumentList& owner) {
  return std::make_unique<SwitchClass>(owner);
}
