/*
 * Feeds one archive file to libarchive through platform::InputFile. open() chooses libarchive's
 * readers by StreamFormat and installs the read, skip and seek callbacks. Those callbacks share
 * the stream's file_, position_ and block_. Calls go in the order open(), then next() for each
 * entry, then read() for that entry's data. index_ stays 0 until the first next(), so read()
 * refuses before then. ended_ latches after a failed header, and touched_ is cleared on each
 * next() and set on each read().
 */
#include "archive/libarchive_stream.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>

namespace {

// Each read callback hands libarchive at most this many bytes, so the memory used per stream stays
// fixed.
constexpr std::size_t kBlock = 65536;

}  // namespace

// libarchive's callbacks: the file is read block by block into the
// stream's own buffer.
struct LibarchiveCallbacks {
  static la_ssize_t read(struct archive*, void* self, const void** buffer);
  static la_int64_t skip(struct archive*, void* self, la_int64_t request);
  static la_int64_t seek(struct archive*, void* self, la_int64_t offset, int whence);
};

LibarchiveStream::~LibarchiveStream() { close(); }

// A return of 0 at end of file tells libarchive the input is over; -1 passes a read failure on.
// position_ is advanced so skip and SEEK_CUR start from the true offset.
la_ssize_t LibarchiveCallbacks::read(struct archive*, void* self, const void** buffer) {
  auto* stream = static_cast<LibarchiveStream*>(self);
  const std::int64_t got = stream->file_.read(stream->block_.data(), stream->block_.size());
  if (got < 0) return -1;
  stream->position_ += static_cast<std::uint64_t>(got);
  *buffer = stream->block_.data();
  return got;
}

la_int64_t LibarchiveCallbacks::skip(struct archive*, void* self, la_int64_t request) {
  auto* stream = static_cast<LibarchiveStream*>(self);
  if (request <= 0) return 0;
  const std::uint64_t size = stream->file_.size();
  std::uint64_t target = stream->position_ + static_cast<std::uint64_t>(request);
  // The target is clamped to the file size, and the count actually skipped is returned. For
  // example, position 1000, request 5000 and size 3000 give target 3000, so 2000 is reported.
  if (target > size) target = size;
  if (!stream->file_.seek(target)) return 0;
  const auto skipped = static_cast<la_int64_t>(target - stream->position_);
  stream->position_ = target;
  return skipped;
}

// SEEK_SET uses the offset as it is. For example, SEEK_END with -22 on a 100-byte file gives 78. A
// negative target is fatal, and one past the end is clamped to the size.
la_int64_t LibarchiveCallbacks::seek(struct archive*, void* self, la_int64_t offset, int whence) {
  auto* stream = static_cast<LibarchiveStream*>(self);
  const auto size = static_cast<la_int64_t>(stream->file_.size());
  la_int64_t target = offset;
  if (whence == SEEK_CUR) target = static_cast<la_int64_t>(stream->position_) + offset;
  if (whence == SEEK_END) target = size + offset;
  if (target < 0) return ARCHIVE_FATAL;
  if (target > size) target = size;
  if (!stream->file_.seek(static_cast<std::uint64_t>(target))) return ARCHIVE_FATAL;
  stream->position_ = static_cast<std::uint64_t>(target);
  return target;
}

bool LibarchiveStream::open(int directoryFd, std::string_view name, const std::string& hostPath,
                            StreamFormat format) {
  // Closing first lets the same stream be reopened on another file.
  close();
  const bool opened = directoryFd >= 0 ? file_.openAt(directoryFd, name) : file_.open(hostPath);
  if (!opened) return false;
  position_ = 0;
  // The buffer must exist before archive_read_open1, which already calls the read callback.
  block_.resize(kBlock);
  archive_ = archive_read_new();
  if (archive_ == nullptr) {
    file_.close();
    return false;
  }
  switch (format) {
    case StreamFormat::Zip:
      archive_read_support_format_zip_seekable(archive_);
      archive_read_support_format_zip_streamable(archive_);
      break;
    case StreamFormat::Lha:
      archive_read_support_format_lha(archive_);
      break;
    case StreamFormat::Tar:
      archive_read_support_filter_all(archive_);
      archive_read_support_format_tar(archive_);
      archive_read_support_format_gnutar(archive_);
      break;
    case StreamFormat::SevenZip:
      archive_read_support_format_7zip(archive_);
      break;
    // The raw reader is registered beside tar, so a compressed file holding no tar still yields
    // one entry, which isRaw() reports.
    case StreamFormat::TarOrRaw:
      archive_read_support_filter_all(archive_);
      archive_read_support_format_tar(archive_);
      archive_read_support_format_gnutar(archive_);
      archive_read_support_format_raw(archive_);
      break;
    case StreamFormat::Raw:
      archive_read_support_filter_all(archive_);
      archive_read_support_format_raw(archive_);
      break;
  }
  // libarchive keeps `this`, so the stream must not move while open; copying is deleted.
  archive_read_set_callback_data(archive_, this);
  archive_read_set_read_callback(archive_, &LibarchiveCallbacks::read);
  archive_read_set_skip_callback(archive_, &LibarchiveCallbacks::skip);
  archive_read_set_seek_callback(archive_, &LibarchiveCallbacks::seek);
  // On failure, close() frees both the archive object and the file.
  if (archive_read_open1(archive_) != ARCHIVE_OK) {
    close();
    return false;
  }
  index_ = 0;
  ended_ = false;
  touched_ = false;
  return true;
}

void LibarchiveStream::close() {
  if (archive_ != nullptr) {
    archive_read_free(archive_);
    archive_ = nullptr;
  }
  file_.close();
  index_ = 0;
  ended_ = false;
  touched_ = false;
}

bool LibarchiveStream::next(Entry& entry) {
  if (archive_ == nullptr || ended_) return false;
  struct archive_entry* header = nullptr;
  const int status = archive_read_next_header(archive_, &header);
  // A warning still counts as an entry. End of archive or a fatal error latches ended_, so later
  // calls return false without asking libarchive again.
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
    ended_ = true;
    return false;
  }
  // index_ is raised before the fields are filled, so read() accepts data once the first header
  // has been returned.
  ++index_;
  touched_ = false;
  const char* path = archive_entry_pathname(header);
  if (path == nullptr) path = archive_entry_pathname_utf8(header);
  entry.path = path != nullptr ? path : "";
  entry.sizeKnown = archive_entry_size_is_set(header) != 0;
  const la_int64_t size = archive_entry_size(header);
  // An unset or negative size is reported as 0.
  entry.size = entry.sizeKnown && size > 0 ? static_cast<std::uint64_t>(size) : 0;
  entry.mtimeKnown = archive_entry_mtime_is_set(header) != 0;
  entry.mtime = entry.mtimeKnown ? archive_entry_mtime(header) : 0;
  // The raw reader gives no file type: its one entry is the file itself.
  const bool raw = archive_format(archive_) == ARCHIVE_FORMAT_RAW;
  entry.regular = raw || (archive_entry_filetype(header) == AE_IFREG &&
                          archive_entry_hardlink(header) == nullptr);
  return true;
}

bool LibarchiveStream::isRaw() const {
  return archive_ != nullptr && archive_format(archive_) == ARCHIVE_FORMAT_RAW;
}

std::int64_t LibarchiveStream::read(char* buffer, std::size_t capacity) {
  // No data is served before the first next() or after close().
  if (archive_ == nullptr || index_ == 0) return -1;
  touched_ = true;
  for (;;) {
    const la_ssize_t got = archive_read_data(archive_, buffer, capacity);
    if (got >= 0) return got;
    // ARCHIVE_RETRY repeats the call. A count of 0 is the entry's end.
    if (got == ARCHIVE_RETRY) continue;
    // A warning with no data still means the bytes are not to be trusted.
    return -1;
  }
}
