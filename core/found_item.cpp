/*
 * Packs calendar values into the 16-bit date and time layouts, clamping each field to the range
 * its bits can hold first.
 */
#include "core/found_item.h"

#include <algorithm>

std::uint16_t FoundItem::packDate(int year, int month, int day) {
  int y = std::clamp(year, 1980, 2107) - 1980;
  int m = std::clamp(month, 0, 15);
  int d = std::clamp(day, 0, 31);
  return static_cast<std::uint16_t>((y << 9) | (m << 5) | d);
}

std::uint16_t FoundItem::packTime(int hour, int minute, int second) {
  int h = std::clamp(hour, 0, 31);
  int m = std::clamp(minute, 0, 63);
  // Halved to fit five bits: 59 becomes 29, read back as 58.
  int s = std::clamp(second, 0, 63) / 2;
  return static_cast<std::uint16_t>((h << 11) | (m << 5) | s);
}
