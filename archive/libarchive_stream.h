// LibarchiveStream: one archive read front to back through libarchive, for
// the member contents of ZIP and LZH archives and for the listing and the
// contents of the types this program does not walk itself (tar in every
// compression, 7z, single compressed files). The archive file is opened
// through platform::InputFile (inside the walk's open directory) and fed to
// libarchive by callbacks, so libarchive never opens a path itself.
//
// Memory stays bounded whatever an archive declares: reads go into the
// caller's buffer, and libarchive decompresses block by block. Nothing is
// written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_file.h"

struct archive;

// Which readers libarchive is given for an archive.
enum class StreamFormat {
  Zip,       // the central directory first (the file is seekable), else local headers
  Lha,       // LZH
  Tar,       // tar, plain or compressed
  SevenZip,  // 7z
  TarOrRaw,  // a compressed file: a tar inside, or one single file
  Raw,       // a compressed file that holds no tar: its one file
};

class LibarchiveStream {
 public:
  struct Entry {
    std::string path;  // the stored path
    std::uint64_t size = 0;
    bool sizeKnown = false;
    std::int64_t mtime = 0;
    bool mtimeKnown = false;
    bool regular = false;  // a regular file with its own data (no hard link)
  };

  LibarchiveStream() = default;
  ~LibarchiveStream();
  LibarchiveStream(const LibarchiveStream&) = delete;
  LibarchiveStream& operator=(const LibarchiveStream&) = delete;

  // Opens by name inside an open directory (directoryFd >= 0) or by host
  // path. False when the file cannot be opened or libarchive does not take
  // it.
  bool open(int directoryFd, std::string_view name, const std::string& hostPath,
            StreamFormat format);
  void close();
  bool isOpen() const { return archive_ != nullptr; }

  // Moves to the next entry; false at the end or when the archive is
  // damaged (the stream then stays at its end).
  bool next(Entry& entry);
  // Entries read so far: 1 for the first entry after the first next().
  std::uint64_t index() const { return index_; }
  // Whether the archive turned out to hold one raw (decompressed) file
  // rather than a tar; meaningful after the first next().
  bool isRaw() const;
  // Up to capacity bytes of the current entry's data: the count, 0 at its
  // end, -1 when it cannot be read (damage, encryption, an unsupported
  // method).
  std::int64_t read(char* buffer, std::size_t capacity);
  // Whether read() has been called for the current entry.
  bool entryTouched() const { return touched_; }

 private:
  friend struct LibarchiveCallbacks;

  platform::InputFile file_;
  std::uint64_t position_ = 0;
  std::vector<char> block_;
  struct archive* archive_ = nullptr;
  std::uint64_t index_ = 0;
  bool ended_ = false;
  bool touched_ = false;
};
