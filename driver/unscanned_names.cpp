/*
 * Wraps another ScanObserver, passing every call through and returning its answers. For a failed
 * open, read or extraction under a host-path layout, it also prints one error line per item on
 * standard error. beginItem clears the per-item flag, so it must run before each item's events.
 */
#include "driver/unscanned_names.h"

#include <string>

#include "core/console.h"
#include "core/display_name.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "core/text.h"
#include "output/found_line.h"
#include "output/meter.h"

UnscannedNames::UnscannedNames(ScanObserver& inner, const Settings& settings, Meter& meter)
    : inner_(inner), settings_(settings), meter_(meter) {}

void UnscannedNames::beginItem() {
  named_ = false;
  inner_.beginItem();
}

int UnscannedNames::notify(ScanEvent event, const FoundItem& item, std::uint64_t value) {
  const int answer = inner_.notify(event, item, value);
  const bool failed = event == ScanEvent::kOpenFailed || event == ScanEvent::kReadFailed ||
                      event == ScanEvent::kMemberNotExtracted;
  // formatType is upper-cased before the layout check, so its case does not matter.
  if (failed && isHostPathLayout(upperAscii(settings_.formatType)) && !named_) {
    named_ = true;
    // Named as the host-path layouts name it (ARCHIVE:stored/path for a
    // member), so a pipeline can match it against what it read.
    std::string path;
    appendHostPath(path, item);
    if (settings_.showMeter) meter_.clear();
    printErr("ERROR! File " + displayName(path) + " could not be scanned.\n");
  }
  return answer;
}
