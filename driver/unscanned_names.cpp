#include "driver/unscanned_names.h"

#include <string>

#include "core/console.h"
#include "core/display_name.h"
#include "core/found_item.h"
#include "core/settings.h"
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
  const bool quietLayout = settings_.formatType == 'H' || settings_.formatType == '0';
  if (failed && quietLayout && !named_) {
    named_ = true;
    std::string path = item.hostDirectory;
    if (path != "/") path += '/';
    // A member is named as the host-path layouts name it: ARCHIVE:member.
    path += item.inArchive() ? item.archiveName + ":" + item.name : item.name;
    if (settings_.showMeter) meter_.clear();
    printErr("ERROR! File " + displayName(path) + " could not be scanned.\n");
  }
  return answer;
}
