/*
 * Places each built-in filter factory in the slot given by its letter's position in
 * kFilterSwitchOrder, so lookups and replacements by letter reach that same slot.
 */
#include "cmdline/filter_switches.h"

#include <array>
#include <cstddef>

#include "core/settings.h"
#include "filters/attribute_filter.h"
#include "filters/date_filter.h"
#include "filters/name_filter.h"
#include "filters/search_criteria.h"
#include "filters/size_filter.h"
#include "filters/text_filter.h"
#include "filters/time_filter.h"

namespace {

struct BuiltInSwitch {
  char letter;
  FilterSwitchFactory make;
};

// One line per filter class that is built in.
constexpr BuiltInSwitch kBuiltInSwitches[] = {
    {'$', &makeSwitch<TextOptionFilter>}, {'d', &makeSwitch<DateFilter>},
    {'t', &makeSwitch<TimeFilter>},       {'a', &makeSwitch<AttributeFilter>},
    {'s', &makeSwitch<SizeFilter>},       {'x', &makeSwitch<ExcludeFilter>},
};

// kFilterSwitchOrder is a char array with no terminating zero, so its sizeof is its letter count,
// 6.
constexpr std::size_t kSlots = sizeof(kFilterSwitchOrder);

int slotOf(char letter) {
  // Only A to Z are folded, so 'X' finds slot 5 while '$' matches as it is; a letter outside the
  // order gives -1.
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter + 32);
  for (std::size_t i = 0; i < kSlots; ++i)
    if (kFilterSwitchOrder[i] == letter) return static_cast<int>(i);
  return -1;
}

}  // namespace

FilterSwitches::FilterSwitches() {
  for (const BuiltInSwitch& entry : kBuiltInSwitches) {
    const int slot = slotOf(entry.letter);
    // An entry whose letter has no slot is dropped.
    if (slot >= 0) factories_[static_cast<std::size_t>(slot)] = entry.make;
  }
}

FilterSwitchFactory FilterSwitches::factory(char letter) const {
  const int slot = slotOf(letter);
  // nullptr both for a letter outside the order and for a slot the constructor left empty.
  return slot < 0 ? nullptr : factories_[static_cast<std::size_t>(slot)];
}

FilterSwitchFactory FilterSwitches::replace(char letter, FilterSwitchFactory make) {
  const int slot = slotOf(letter);
  if (slot < 0) return nullptr;
  FilterSwitchFactory previous = factories_[static_cast<std::size_t>(slot)];
  factories_[static_cast<std::size_t>(slot)] = make;
  return previous;
}
