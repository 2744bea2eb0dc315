// ArchiveMemberContents: the bytes of archive members for the content scan
// (core/member_contents.h), read the fastest sound way for each type:
// - ZIP and LZH (listed by our own readers): libarchive, in process. The
//   archive is opened once for a run of its members and read front to back;
//   a member is found by its stored name (libarchive reads a ZIP's central
//   directory in the order our reader lists it), and only when a member
//   lies behind the stream's place is the archive opened again.
// - tar, 7z and single compressed files (listed by libarchive): straight
//   from the listing's own stream while it stands at the member, else from
//   a second stream moved to the member's index.
// - ARC, ARJ, ZOO: copies extracted by one outside program per archive
//   (archive/member_extraction.h).
// - XEQ: none.
// Nothing is written for the in-process types, and memory stays bounded
// whatever a member declares or inflates to. The bytes of a small member
// read to its end are kept until the next member, so that the other
// alternatives of the text switch read them again without another pass
// over the archive.
//
// The search criteria own one; it keeps the current archive's state and
// lets it go when the walk closes the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/libarchive_stream.h"
#include "archive/member_extraction.h"
#include "core/member_contents.h"
#include "platform/file_system.h"

class ArchiveReader;

class ArchiveMemberContents : public MemberContents {
 public:
  ArchiveMemberContents() = default;
  ~ArchiveMemberContents() override;
  ArchiveMemberContents(const ArchiveMemberContents&) = delete;
  ArchiveMemberContents& operator=(const ArchiveMemberContents&) = delete;

  bool open(const FoundItem& item) override;
  std::int64_t read(char* buffer, std::size_t capacity) override;
  void close() override;

  // Opens of the in-process stream so far (one per archive when members are
  // asked for in order).
  std::uint64_t streamOpens() const { return streamOpens_; }

 private:
  // Members up to this size are kept for a second reading.
  static constexpr std::size_t kKeptMember = 1 << 20;

  enum class Source { None, Listing, Stream, Copy, Kept };
  void attach(ArchiveReader& reader);
  void releaseArchive();
  bool openStream(ArchiveReader& reader);
  bool streamToName(ArchiveReader& reader, const std::string& stored);
  bool streamToIndex(ArchiveReader& reader, std::uint64_t index);

  ArchiveReader* reader_ = nullptr;  // the reader whose close hook is ours
  std::uint64_t archive_ = 0;
  std::string currentName_;  // the stream's current entry, '/' separated
  LibarchiveStream stream_;
  bool streamFresh_ = false;  // opened and no entry read yet
  std::uint64_t streamOpens_ = 0;
  ArchiveExtraction extraction_;
  platform::FileBeneath copy_;
  Source source_ = Source::None;
  // The bytes of the member last read from a stream, while complete.
  std::string kept_;
  std::uint64_t keptMember_ = 0;  // its member number; 0: none
  bool keptWhole_ = false;
  std::size_t keptRead_ = 0;  // how far the current reading of kept_ is
};
