#include "driver/progress_sink.h"

#include <utility>

#include "core/found_item.h"
#include "core/run_state.h"
#include "core/settings.h"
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
  // Another alternative may have read it whole before this one failed: the
  // file still could not be scanned.
  if (scannedCounted_) {
    scannedCounted_ = false;
    --stats_.filesScanned;
  }
}

int ProgressSink::notify(ScanEvent event, const FoundItem& item, std::uint64_t value) {
  RunStatistics& stats = stats_;
  if (event == ScanEvent::kMemberNotExtracted) {
    if (!notExtractedCounted_) ++stats.filesNotExtracted;
    notExtractedCounted_ = true;
    countNotScanned();
    return 0;
  }
  const int answer = keyCheck_ ? keyCheck_() : 0;
  switch (event) {
    case ScanEvent::kOpenFailed:
    case ScanEvent::kReadFailed:
      countNotScanned();
      break;
    case ScanEvent::kEnded:
      if (!scannedCounted_ && !notScannedCounted_) {
        scannedCounted_ = true;
        ++stats.filesScanned;
      }
      break;
    default:
      break;
  }
  // The text is built only when the meter will draw it: a scan reports
  // every 32 KB chunk.
  const bool progress =
      event == ScanEvent::kBegun || event == ScanEvent::kChunk || event == ScanEvent::kEnded;
  if (progress && settings_.showMeter && meter_.willDraw()) {
    meter_.show(scanProgressText(item, value));
  }
  return answer;
}
