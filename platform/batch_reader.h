// BatchReader: opens a batch of files and reads the first chunk of each in a
// few calls instead of several calls a file. Where the kernel offers
// io_uring, the opens, the type checks, the first reads and the closes of a
// batch go each in one submission; elsewhere (or when QRYIOURING=0 asks for
// it, or the ring fails) each file is opened and read one by one through
// InputFile. Either way every file ends as InputFile::openAt followed by
// readFull would leave it: the same files open (only regular ones), the
// same bytes read, and the file positioned after them.
//
// One reader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/input_file.h"

struct io_uring;

namespace platform {

// One file of a batch: what to open and where its first bytes go, then
// what became of it.
struct BatchFile {
  int directoryFd = -1;
  const std::string* name = nullptr;
  // The listing typed the name as a regular file (see InputFile::openAt).
  bool knownRegular = false;
  char* buffer = nullptr;
  std::size_t want = 0;

  // Open when the file opened; got: the bytes of the first readFull of want,
  // -1 on a read error (set only for an open file).
  InputFile file;
  std::int64_t got = 0;
};

class BatchReader {
 public:
  // useRing: try io_uring; without it, or when it cannot be set up, files
  // are read one by one.
  explicit BatchReader(bool useRing);
  ~BatchReader();
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;

  // io_uring is used unless the environment's QRYIOURING is "0".
  static bool ringWanted();
  // The most files read or closed in one go.
  static constexpr std::size_t kMostFiles = 16;

  // Whether batches go through io_uring.
  bool usesRing() const { return ring_ != nullptr; }

  // Opens and reads each file of files (at most kMostFiles).
  void read(std::span<BatchFile> files);
  // Closes every file of files that is open (through io_uring, along with
  // the next batch: the descriptors are given up at once).
  void close(std::span<BatchFile> files);

 private:
  // Submits the prepared entries and stores each one's result in results
  // (by the index it was prepared with); false when the ring failed, and is
  // given up.
  bool run(std::size_t prepared, int* results);
  void readPlain(BatchFile& file);

  io_uring* ring_ = nullptr;
  // Closes prepared and not yet submitted.
  std::size_t pendingCloses_ = 0;
};

}  // namespace platform
