/*
 * Hands out the system clock or a test's replacement, and converts times to and from local
 * calendar fields.
 */
#include "platform/clock.h"

namespace platform {
namespace {

Clock* gReplacement = nullptr;

}  // namespace

std::time_t SystemClock::now() { return std::time(nullptr); }

Clock& clock() {
  static SystemClock system;
  return gReplacement != nullptr ? *gReplacement : system;
}

void setClock(Clock* replacement) { gReplacement = replacement; }

std::tm localTime(std::time_t when) {
  std::tm fields{};
  if (localtime_r(&when, &fields) == nullptr) {
    std::time_t epoch = 0;
    gmtime_r(&epoch, &fields);
  }
  return fields;
}

std::time_t fromLocalTime(const std::tm& fields) {
  std::tm copy = fields;
  // -1 lets mktime apply the zone's daylight saving rule instead of the given flag.
  copy.tm_isdst = -1;
  return std::mktime(&copy);
}

}  // namespace platform
