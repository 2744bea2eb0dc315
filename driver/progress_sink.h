// ProgressSink: where the content scan and the archive member extraction
// report. It counts the files whose contents were scanned, could not be
// scanned or could not be extracted (for the summary), moves the progress
// meter while a file is read, and lets the keyboard interrupt a long scan.
// The Application owns one and hands it to the search criteria.
#pragma once

#include <cstdint>
#include <functional>

#include "core/scan_observer.h"

class Meter;
struct RunStatistics;
struct Settings;

class ProgressSink : public ScanObserver {
 public:
  // The counters go to stats; meter moves when settings show it.
  // keyCheck reads the keyboard between chunks of a scan; nonzero asks the
  // scan to stop.
  ProgressSink(RunStatistics& stats, const Settings& settings, Meter& meter,
               std::function<int()> keyCheck);

  // Kind 0 code 0: a file failed to open. Kind 1 code 0: a member failed to
  // be extracted. Kind 2: scan progress (code 0 failed, 4 begins, 5 a chunk
  // was read, 6 finished), answered by the key check. Anything else is
  // ignored and answers 0.
  // Each counter moves at most once per entry: a file that two alternatives
  // (or two /$ switches) scan is one scanned file.
  int notify(int kind, int code, const FoundItem& item, std::uint64_t value) override;
  void beginItem() override;

 private:
  void countNotScanned();

  RunStatistics& stats_;
  const Settings& settings_;
  Meter& meter_;
  std::function<int()> keyCheck_;
  bool scannedCounted_ = false;
  bool notScannedCounted_ = false;
  bool notExtractedCounted_ = false;
};
