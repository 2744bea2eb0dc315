// ScanObserver: the one-operation interface through which the content scan
// and the archive member extraction report progress and failures. The
// program's implementation (the progress sink) counts scanned and unscanned
// files for the summary, moves the meter and checks the keyboard.
#pragma once

#include <cstdint>

struct FoundItem;

// What a report is about. A scan of one file reports either kOpenFailed
// alone, or kBegun, any number of kChunk, and then exactly one of kEnded or
// kReadFailed.
enum class ScanEvent {
  // The file could not be opened (missing, no access, not a regular file).
  // Nothing else is reported for this scan; the file could not be scanned.
  kOpenFailed,
  // The file is open and its scan begins; value is 0.
  kBegun,
  // A chunk was read and searched; value is the number of bytes read so
  // far. A nonzero answer ends the scan with the result up to this chunk.
  kChunk,
  // A read of the file failed (an error other than an interrupted call):
  // the scan ends here, and the file could not be scanned. Reported in
  // place of kEnded.
  kReadFailed,
  // The scan ended without a read error: at the end of the file, at the
  // byte limit, when the text was found, or when the observer stopped it.
  // The file was scanned.
  kEnded,
  // An archive member could not be extracted, so it could not be scanned
  // either; no scan is reported for it.
  kMemberNotExtracted,
};

class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  // The answer counts for kChunk only: nonzero means stop scanning this
  // file. Every other report should be answered 0.
  virtual int notify(ScanEvent event, const FoundItem& item, std::uint64_t value) = 0;
  // A new entry is about to be judged: the reports until the next call
  // concern one file, however many alternatives or switches scan it.
  virtual void beginItem() {}
};
