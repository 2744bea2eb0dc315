// UnscannedNames: names on standard error each file whose contents could not
// be scanned (it could not be opened, its archive member could not be
// extracted, or its read failed), for the host-path layouts /fh and /f0:
// a pipeline reads no summary, so what was left out must be named. Every
// report is passed on to the observer it wraps (the progress sink) first.
#pragma once

#include <cstdint>

#include "core/scan_observer.h"

class Meter;
struct Settings;

class UnscannedNames : public ScanObserver {
 public:
  // Names files only while settings choose a host-path layout.
  UnscannedNames(ScanObserver& inner, const Settings& settings, Meter& meter);

  int notify(ScanEvent event, const FoundItem& item, std::uint64_t value) override;
  void beginItem() override;

 private:
  ScanObserver& inner_;
  const Settings& settings_;
  Meter& meter_;
  // A file two alternatives could not scan is named once.
  bool named_ = false;
};
