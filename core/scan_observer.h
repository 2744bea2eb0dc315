// ScanObserver: the one-operation interface through which the content scan
// and the archive member extraction report progress and failures. The
// program's implementation (the progress sink) counts scanned and unscanned
// files for the summary, moves the meter and checks the keyboard.
//
// Kinds and codes: kind 0 code 0, a file failed to open; kind 1 code 0, an
// archive member failed to be extracted; kind 2, scan progress: code 0 the
// scan failed, 4 scan begins, 5 a chunk was read, 6 scan finished. value is
// the number of bytes read so far.
#pragma once

#include <cstdint>

struct FoundItem;

class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  // Nonzero means: stop scanning this file.
  virtual int notify(int kind, int code, const FoundItem& item, std::uint64_t value) = 0;
  // A new entry is about to be judged: the reports until the next call
  // concern one file, however many alternatives or switches scan it.
  virtual void beginItem() {}
};
