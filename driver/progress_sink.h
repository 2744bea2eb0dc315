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

  // kOpenFailed and kReadFailed count a file that could not be scanned,
  // kMemberNotExtracted a member that could not be extracted (and so not
  // scanned), kEnded a scanned file. The reports of a file scan (all but
  // kMemberNotExtracted) run the key check, whose answer is returned;
  // kBegun, kChunk and kEnded move the meter.
  // Each entry is counted once: a file that two alternatives (or two /$
  // switches) scan is one scanned file, and one that any of them could not
  // scan is counted as not scanned only.
  int notify(ScanEvent event, const FoundItem& item, std::uint64_t value) override;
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
