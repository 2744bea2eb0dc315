/*
 * Serves the bytes of an ArchiveReader's current member from one of several sources, chosen in
 * open: a kept copy, the reader's listing stream, an own libarchive stream, or an extracted copy.
 * read dispatches on that source and records a small member's bytes, so that opening the same
 * member again replays them. attach ties the object to one reader through its close hook and open
 * count, and releaseArchive drops all state tied to that archive. streamToName and streamToIndex
 * move the stream forward, reopening it only when the wanted member lies behind it.
 */
#include "archive/archive_member_contents.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_reader.h"
#include "core/found_item.h"

namespace {

// Stored names may use backslashes; comparing with '/' throughout matches them to libarchive's
// paths.
std::string slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

StreamFormat formatOf(ArchiveType type) {
  switch (type) {
    case ArchiveType::Zip:
      return StreamFormat::Zip;
    case ArchiveType::Lzh:
      return StreamFormat::Lha;
    case ArchiveType::Tar:
      return StreamFormat::Tar;
    case ArchiveType::SevenZip:
      return StreamFormat::SevenZip;
    default:
      return StreamFormat::Raw;
  }
}

}  // namespace

ArchiveMemberContents::~ArchiveMemberContents() {
  // Removing the hook keeps the reader from calling into a destroyed object.
  if (reader_ != nullptr) reader_->setCloseHook(nullptr);
  releaseArchive();
}

void ArchiveMemberContents::attach(ArchiveReader& reader) {
  // A changed open count means the reader has opened another archive since, so the old state is
  // released.
  if (reader_ == &reader && archive_ == reader.openCount()) return;
  releaseArchive();
  if (reader_ != &reader) {
    if (reader_ != nullptr) reader_->setCloseHook(nullptr);
    reader_ = &reader;
    reader.setCloseHook([this](bool gone) {
      releaseArchive();
      // The hook gets true when the reader itself is going away.
      if (gone) reader_ = nullptr;
    });
  }
  archive_ = reader.openCount();
}

void ArchiveMemberContents::releaseArchive() {
  kept_.clear();
  keptMember_ = 0;
  keptWhole_ = false;
  copy_.close();
  stream_.close();
  streamFresh_ = false;
  currentName_.clear();
  extraction_.release();
  source_ = Source::None;
}

bool ArchiveMemberContents::openStream(ArchiveReader& reader) {
  currentName_.clear();
  ++streamOpens_;
  streamFresh_ = stream_.open(reader.directoryFd(), reader.candidate().name,
                              reader.archiveHostPath(), formatOf(reader.type()));
  return streamFresh_;
}

bool ArchiveMemberContents::streamToIndex(ArchiveReader& reader, std::uint64_t index) {
  // An entry already read from cannot be read again, so being at the index is not enough.
  if (!stream_.isOpen() || stream_.index() > index ||
      (stream_.index() == index && stream_.entryTouched())) {
    if (!openStream(reader)) return false;
  }
  LibarchiveStream::Entry entry;
  while (stream_.index() < index) {
    if (!stream_.next(entry)) return false;
    streamFresh_ = false;
  }
  // Member indexes start at 1, so index 0 gives false.
  return index != 0;
}

bool ArchiveMemberContents::streamToName(ArchiveReader& reader, const std::string& stored) {
  const std::string wanted = slashed(stored);
  if (!stream_.isOpen() && !openStream(reader)) return false;
  if (stream_.index() > 0 && !stream_.entryTouched() && currentName_ == wanted) return true;
  // Forward from here; a member behind the stream's place (asked for again,
  // or stored out of order) needs one more pass from the start.
  bool fromStart = streamFresh_;
  LibarchiveStream::Entry entry;
  for (;;) {
    while (stream_.next(entry)) {
      streamFresh_ = false;
      currentName_ = slashed(entry.path);
      // Only regular entries match, so a directory with the wanted name is passed over.
      if (entry.regular && currentName_ == wanted) return true;
    }
    if (fromStart || !openStream(reader)) return false;
    fromStart = true;
  }
}

bool ArchiveMemberContents::open(const FoundItem& item) {
  close();
  ArchiveReader* reader = item.container;
  if (reader == nullptr) return false;
  attach(*reader);
  const ArchiveType type = reader->type();
  // A member kept whole is replayed from memory without touching the archive.
  if (keptWhole_ && keptMember_ == reader->memberNumber()) {
    source_ = Source::Kept;
    keptRead_ = 0;
    return true;
  }
  kept_.clear();
  keptWhole_ = false;
  keptMember_ = reader->memberNumber();
  switch (type) {
    case ArchiveType::Xeq:
      return false;
    case ArchiveType::Arc:
    case ArchiveType::Arj:
    case ArchiveType::Zoo:
      if (!extraction_.openMember(*reader, item.name, item.size + kExtractionReserve, copy_))
        return false;
      source_ = Source::Copy;
      return true;
    case ArchiveType::Zip:
    case ArchiveType::Lzh:
      if (!streamToName(*reader, reader->storedName())) return false;
      source_ = Source::Stream;
      return true;
    default:
      break;
  }
  LibarchiveStream& listing = reader->listingStream();
  // Reading from the listing's own stream saves a second decompression, but only while it stands
  // untouched on this member.
  if (listing.isOpen() && listing.index() == reader->memberIndex() && !listing.entryTouched()) {
    source_ = Source::Listing;
    return true;
  }
  if (!streamToIndex(*reader, reader->memberIndex())) return false;
  source_ = Source::Stream;
  return true;
}

std::int64_t ArchiveMemberContents::read(char* buffer, std::size_t capacity) {
  std::int64_t got = -1;
  switch (source_) {
    case Source::Kept: {
      const std::size_t count = std::min(capacity, kept_.size() - keptRead_);
      std::memcpy(buffer, kept_.data() + keptRead_, count);
      keptRead_ += count;
      return static_cast<std::int64_t>(count);
    }
    case Source::Listing:
      got = reader_ != nullptr ? reader_->listingStream().read(buffer, capacity) : -1;
      break;
    case Source::Stream:
      got = stream_.read(buffer, capacity);
      break;
    case Source::Copy:
      // Extracted copies are read from disk and never kept.
      return copy_.read(buffer, capacity);
    case Source::None:
      return -1;
  }
  // Kept while it is small and read from its start to its end.
  if (got > 0 && keptMember_ != 0 && kept_.size() + static_cast<std::size_t>(got) <= kKeptMember) {
    kept_.append(buffer, static_cast<std::size_t>(got));
  } else if (got != 0) {
    keptMember_ = 0;
    kept_.clear();
  }
  if (got == 0 && keptMember_ != 0) keptWhole_ = true;
  return got;
}

void ArchiveMemberContents::close() {
  // The stream stays open so that the next member can continue from its place.
  copy_.close();
  source_ = Source::None;
}
