#include "archive/archive_member_contents.h"

#include "archive/archive_reader.h"
#include "core/found_item.h"

namespace {

std::string slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

StreamFormat formatOf(ArchiveType type) {
  switch (type) {
    case ArchiveType::Zip: return StreamFormat::Zip;
    case ArchiveType::Lzh: return StreamFormat::Lha;
    case ArchiveType::Tar: return StreamFormat::Tar;
    case ArchiveType::SevenZip: return StreamFormat::SevenZip;
    default: return StreamFormat::Raw;
  }
}

}  // namespace

ArchiveMemberContents::~ArchiveMemberContents() {
  if (reader_ != nullptr) reader_->setCloseHook(nullptr);
  releaseArchive();
}

void ArchiveMemberContents::attach(ArchiveReader& reader) {
  if (reader_ == &reader && archive_ == reader.openCount()) return;
  releaseArchive();
  if (reader_ != &reader) {
    if (reader_ != nullptr) reader_->setCloseHook(nullptr);
    reader_ = &reader;
    reader.setCloseHook([this](bool gone) {
      releaseArchive();
      if (gone) reader_ = nullptr;
    });
  }
  archive_ = reader.openCount();
}

void ArchiveMemberContents::releaseArchive() {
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
  if (!stream_.isOpen() || stream_.index() > index ||
      (stream_.index() == index && stream_.entryTouched())) {
    if (!openStream(reader)) return false;
  }
  LibarchiveStream::Entry entry;
  while (stream_.index() < index) {
    if (!stream_.next(entry)) return false;
    streamFresh_ = false;
  }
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
  if (listing.isOpen() && listing.index() == reader->memberIndex() && !listing.entryTouched()) {
    source_ = Source::Listing;
    return true;
  }
  if (!streamToIndex(*reader, reader->memberIndex())) return false;
  source_ = Source::Stream;
  return true;
}

std::int64_t ArchiveMemberContents::read(char* buffer, std::size_t capacity) {
  switch (source_) {
    case Source::Listing:
      return reader_ != nullptr ? reader_->listingStream().read(buffer, capacity) : -1;
    case Source::Stream:
      return stream_.read(buffer, capacity);
    case Source::Copy:
      return copy_.read(buffer, capacity);
    case Source::None:
      break;
  }
  return -1;
}

void ArchiveMemberContents::close() {
  copy_.close();
  source_ = Source::None;
}
