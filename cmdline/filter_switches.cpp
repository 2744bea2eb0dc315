#include "cmdline/filter_switches.h"

#include <array>
#include <cstddef>

#include "filters/attribute_filter.h"
#include "filters/date_filter.h"
#include "filters/name_filter.h"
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
    {'$', &makeSwitch<TextOptionFilter>},
    {'d', &makeSwitch<DateFilter>},
    {'t', &makeSwitch<TimeFilter>},
    {'a', &makeSwitch<AttributeFilter>},
    {'s', &makeSwitch<SizeFilter>},
    {'x', &makeSwitch<ExcludeFilter>},
};

constexpr std::size_t kSlots = sizeof(kFilterSwitchOrder);

int slotOf(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter + 32);
  for (std::size_t i = 0; i < kSlots; ++i)
    if (kFilterSwitchOrder[i] == letter) return static_cast<int>(i);
  return -1;
}

std::array<FilterSwitchFactory, kSlots>& table() {
  static std::array<FilterSwitchFactory, kSlots> factories = [] {
    std::array<FilterSwitchFactory, kSlots> built{};
    for (const BuiltInSwitch& entry : kBuiltInSwitches) {
      int slot = slotOf(entry.letter);
      if (slot >= 0) built[static_cast<std::size_t>(slot)] = entry.make;
    }
    return built;
  }();
  return factories;
}

}  // namespace

FilterSwitchFactory filterSwitch(char letter) {
  int slot = slotOf(letter);
  return slot < 0 ? nullptr : table()[static_cast<std::size_t>(slot)];
}

FilterSwitchFactory setFilterSwitch(char letter, FilterSwitchFactory factory) {
  int slot = slotOf(letter);
  if (slot < 0) return nullptr;
  FilterSwitchFactory previous = table()[static_cast<std::size_t>(slot)];
  table()[static_cast<std::size_t>(slot)] = factory;
  return previous;
}
