#include "driver/progress_sink.h"

#include <utility>

#include "cmdline/settings.h"
#include "core/found_item.h"
#include "driver/run_state.h"
#include "output/meter.h"

ProgressSink::ProgressSink(RunStatistics& stats, const Settings& settings, Meter& meter,
                           std::function<int()> keyCheck)
    : stats_(stats), settings_(settings), meter_(meter), keyCheck_(std::move(keyCheck)) {}

void ProgressSink::beginItem() {
  scannedCounted_ = false;
  notScannedCounted_ = false;
  notExtractedCounted_ = false;
}

void ProgressSink::countNotScanned() {
  if (notScannedCounted_) return;
  notScannedCounted_ = true;
  ++stats_.filesNotScanned;
}

int ProgressSink::notify(int kind, int code, const FoundItem& item, std::uint64_t value) {
  RunStatistics& stats = stats_;
  switch (kind) {
    case 0:
      if (code == 0) countNotScanned();
      return 0;
    case 1:
      if (code == 0) {
        if (!notExtractedCounted_) ++stats.filesNotExtracted;
        notExtractedCounted_ = true;
        countNotScanned();
      }
      return 0;
    case 2: {
      const int answer = keyCheck_ ? keyCheck_() : 0;
      if (code == 0) countNotScanned();
      if (code == 6 && !scannedCounted_) {
        scannedCounted_ = true;
        ++stats.filesScanned;
      }
      // The text is built only when the meter will draw it: a scan reports
      // every 32 KB chunk.
      if ((code == 4 || code == 5 || code == 6) && settings_.showMeter && meter_.willDraw()) {
        meter_.show(scanProgressText(item, value));
      }
      return answer;
    }
    default:
      return 0;
  }
}
