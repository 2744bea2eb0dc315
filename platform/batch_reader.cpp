#include "platform/batch_reader.h"

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/environment.h"

namespace platform {
namespace {

// As InputFile::openAt opens a name the listing typed as regular.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_NOATIME;

// ThreadSanitizer follows a descriptor's number from open to close, but it
// sees neither an open nor a close made through the ring. A number closed
// unseen on one thread and reopened unseen on another then looks like one
// descriptor used by both threads without order: a race report on sound
// code. A plain close() is seen and forgets the number's past, so under
// that sanitizer the closes are plain.
#if defined(__SANITIZE_THREAD__)
constexpr bool kPlainCloses = true;
#else
constexpr bool kPlainCloses = false;
#endif

}  // namespace

BatchReader::BatchReader(bool useRing) {
  if (!useRing) return;
  auto* ring = new (std::nothrow) io_uring;
  if (ring == nullptr) return;
  // Containers often forbid io_uring: then files are read one by one.
  if (io_uring_queue_init(static_cast<unsigned>(2 * kMostFiles), ring, 0) != 0) {
    delete ring;
    return;
  }
  ring_ = ring;
}

BatchReader::~BatchReader() {
  if (ring_ == nullptr) return;
  run(0, nullptr);
  io_uring_queue_exit(ring_);
  delete ring_;
}

bool BatchReader::ringWanted() {
  const std::optional<std::string> setting = getEnv("QRYIOURING");
  return !setting || *setting != "0";
}

bool BatchReader::run(std::size_t prepared, int* results) {
  const std::size_t expected = prepared + pendingCloses_;
  if (expected == 0) return true;
  int submitted;
  do {
    submitted = io_uring_submit(ring_);
  } while (submitted == -EINTR);
  // Closes queued by close() went with this submission; their results are
  // of no use.
  bool ok = submitted >= 0 && static_cast<std::size_t>(submitted) == expected;
  if (submitted >= 0) pendingCloses_ = 0;
  for (int i = 0; i < submitted; ++i) {
    io_uring_cqe* cqe = nullptr;
    int error;
    do {
      error = io_uring_wait_cqe(ring_, &cqe);
    } while (error == -EINTR);
    if (error != 0) return false;  // entries left in flight: the ring is not used again
    const std::uint64_t index = io_uring_cqe_get_data64(cqe);
    if (index < kMostFiles) results[index] = cqe->res;
    io_uring_cqe_seen(ring_, cqe);
  }
  return ok;
}

void BatchReader::readPlain(BatchFile& file) {
  file.got = 0;
  if (!file.file.openAt(file.directoryFd, *file.name, file.knownRegular)) return;
  file.got = file.want == 0 ? 0 : file.file.readFull(file.buffer, file.want);
}

void BatchReader::read(std::span<BatchFile> files) {
  if (files.size() > kMostFiles) files = files.first(kMostFiles);
  if (ring_ == nullptr) {
    for (BatchFile& file : files) readPlain(file);
    return;
  }
  // A file the ring cannot settle alone (a link swapped in, O_NOATIME
  // refused, not known to be regular) is opened the plain way, which knows
  // what to do then.
  int fds[kMostFiles];
  int results[kMostFiles];
  struct statx details[kMostFiles];
  std::size_t prepared = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    fds[i] = -1;
    results[i] = -EAGAIN;
    if (!files[i].knownRegular) continue;
    io_uring_sqe* sqe = io_uring_get_sqe(ring_);
    if (sqe == nullptr) continue;  // no room: opened the plain way below
    io_uring_prep_openat(sqe, files[i].directoryFd, files[i].name->c_str(), kOpenFlags, 0);
    io_uring_sqe_set_data64(sqe, i);
    ++prepared;
  }
  bool ringOk = run(prepared, results);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int res = results[i];
    if (res >= 0) {
      fds[i] = res;
    } else if (!files[i].knownRegular || res == -EPERM || res == -ELOOP || res == -EINTR ||
               res == -EAGAIN) {
      readPlain(files[i]);
    } else {
      files[i].got = 0;  // cannot be opened, as the plain open would find
    }
  }
  // The type is checked on the descriptor itself, as the plain open does.
  prepared = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    results[i] = -EAGAIN;
    if (fds[i] < 0 || !ringOk) continue;
    io_uring_sqe* sqe = io_uring_get_sqe(ring_);
    if (sqe == nullptr) continue;  // checked by fstat below
    io_uring_prep_statx(sqe, fds[i], "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &details[i]);
    io_uring_sqe_set_data64(sqe, i);
    ++prepared;
  }
  if (prepared > 0) ringOk = ringOk && run(prepared, results);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (fds[i] < 0) continue;
    std::uint64_t size = 0;
    bool regular = false;
    if (results[i] == 0) {
      size = details[i].stx_size;
      regular = S_ISREG(details[i].stx_mode);
    } else {
      struct stat st = {};
      regular = ::fstat(fds[i], &st) == 0 && S_ISREG(st.st_mode);
      size = static_cast<std::uint64_t>(st.st_size);
    }
    if (!regular) {
      ::close(fds[i]);
      fds[i] = -1;
      files[i].got = 0;
      continue;
    }
    files[i].file.adopt(fds[i], size, 0);
  }
  // The first reads.
  prepared = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    results[i] = -EAGAIN;
    if (fds[i] < 0 || files[i].want == 0 || !ringOk) continue;
    io_uring_sqe* sqe = io_uring_get_sqe(ring_);
    if (sqe == nullptr) continue;  // read the plain way below
    io_uring_prep_read(sqe, fds[i], files[i].buffer, static_cast<unsigned>(files[i].want), 0);
    io_uring_sqe_set_data64(sqe, i);
    ++prepared;
  }
  if (prepared > 0) ringOk = ringOk && run(prepared, results);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (fds[i] < 0) continue;
    BatchFile& file = files[i];
    if (file.want == 0) {
      file.got = 0;
      continue;
    }
    const int res = results[i];
    if (res < 0 && res != -EINTR && res != -EAGAIN) {
      file.got = -1;
      continue;
    }
    // Whatever the ring did not read is read the plain way, which goes on
    // to the end of the chunk unless the file ends.
    const auto had = static_cast<std::size_t>(res > 0 ? res : 0);
    file.file.seek(had);
    const bool atEnd =
        res == 0 || had == file.want || (file.file.size() > 0 && had >= file.file.size());
    if (atEnd) {
      file.got = static_cast<std::int64_t>(had);
      continue;
    }
    const std::int64_t more = file.file.readFull(file.buffer + had, file.want - had);
    file.got = more < 0 ? -1 : static_cast<std::int64_t>(had) + more;
  }
  if (!ringOk) {
    io_uring_queue_exit(ring_);
    delete ring_;
    ring_ = nullptr;
  }
}

void BatchReader::close(std::span<BatchFile> files) {
  if (files.size() > kMostFiles) files = files.first(kMostFiles);
  if (ring_ == nullptr || kPlainCloses) {
    for (BatchFile& file : files) file.file.close();
    return;
  }
  // The closes go with the next batch's opens, or when the reader ends.
  for (BatchFile& file : files) {
    const int fd = file.file.release();
    if (fd < 0) continue;
    io_uring_sqe* sqe = io_uring_get_sqe(ring_);
    if (sqe == nullptr) {
      ::close(fd);
      continue;
    }
    io_uring_prep_close(sqe, fd);
    io_uring_sqe_set_data64(sqe, kMostFiles);
    ++pendingCloses_;
  }
}

}  // namespace platform
