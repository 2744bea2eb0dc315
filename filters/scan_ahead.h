// ScanAhead: content scans of upcoming files on worker threads, while the
// walk goes on. The walk offers, in walk order, the files that the text
// filter may be asked about: those of the directory being listed and of the
// directories it has listed ahead of it. A fixed window of them ahead of
// the entry being judged is scanned by the workers, each worker with its
// own chunk buffer. When the criteria ask a TextValueFilter about the entry
// whose scan a worker has begun, the filter takes the scan from here
// instead of reading the file itself: the reports the scan made (open
// failed, begun, each chunk with its byte count, ended or read failed) are
// replayed, on the walk's thread, to the filter's own observer and so to
// the progress sink, in the order and number a scan on the walk's thread
// would have made them.
// A nonzero answer to a chunk report ends the scan there with the result up
// to that chunk, just as it would have. A file no worker has begun yet is
// scanned by the walk's thread itself, as without workers; and rather than
// wait for a worker to end a scan, the walk's thread takes a batch further
// ahead and scans it as a worker would.
//
// Scans are taken in batches of up to kBatch files: the batch's files are
// opened and their first chunks read together (platform::BatchReader,
// through io_uring unless QRYIOURING=0 or the kernel refuses it), which
// costs a few calls for the batch in place of several calls a file.
//
// Each offered file names its directory by a number that grows in walk
// order, and its entry in that directory's listing. Results nobody asks for
// (the walk stopped or skipped, another filter decided first, a directory
// listed ahead is not entered after all) are cancelled: the worker stops
// after the chunk it is reading. A directory's descriptor must stay open
// until endDirectory (or cancelAll) has dealt with its files, which waits
// only for such cancelled chunks.
//
// The walk's thread alone calls the public operations. Each job has its own
// lock shared by one worker and the walk's thread; the queue's lock is taken
// once per job by each side.
//
// Identity: a scan is used only for the entry it was made for, the same
// directory descriptor and name, and only by the filter it was made with.
//
// Memory is bounded: at most window files are offered ahead, each holding
// its name and a few pairs of chunk counts (runs of equal steps, whatever
// the file's size); each worker, and the walk's thread once it helps, keeps
// one 32 KB buffer per file of a batch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class Filter;
struct FoundItem;
class TextValueFilter;

class ScanAhead {
 public:
  // filters: every content filter of the criteria, each scanned for every
  // offered file; workers: threads started (at least 1), each with every
  // signal blocked; when one cannot be created, those started end and none
  // is used. window: files scanned or waiting ahead of the judged entry at
  // most.
  ScanAhead(std::vector<TextValueFilter*> filters, unsigned workers, std::size_t window);
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // Room for another file in the window; never when no worker could be
  // started.
  bool wantsMore() const { return !threads_.empty() && jobs_.size() < window_; }
  // Workers are running: false when the threads could not be created, and
  // the walk's thread scans every file.
  bool hasWorkers() const { return !threads_.empty(); }
  // A file that may be tested: entry entry of the listing of directory
  // (numbered in walk order), opened as name relative to directoryFd.
  // Files are offered in walk order.
  void offer(std::uint64_t directory, int directoryFd, std::size_t entry, std::string_view name,
             bool knownRegular);
  // The walk is about to judge entry of directory: earlier scans are
  // cancelled, and the scan of this one (if any) is the one take answers
  // from.
  void select(std::uint64_t directory, std::size_t entry);
  // The entry is judged: whatever of its scan was not asked for is cancelled.
  void release();
  // The walk is done with the files of directory and of those before it:
  // their scans are cancelled, and once this returns no worker uses their
  // descriptors.
  void endDirectory(std::uint64_t directory);
  // Cancels every scan offered; no worker uses any descriptor afterwards.
  void cancelAll();

  // The result of filter's scan of item when a worker has begun it, its
  // reports replayed to the filter; nullopt when the caller must scan.
  std::optional<bool> take(TextValueFilter& filter, const FoundItem& item);

  // Tests: waits until the workers have begun and ended every offered
  // scan, so that take answers from them; and how many scans it did.
  void settle();
  std::size_t takenCount() const { return taken_; }
  // Tests: chunks the workers have read so far.
  std::uint64_t chunksRead() const { return chunksRead_.load(std::memory_order_relaxed); }

  // The threads that scan contents for a machine with cores processors and
  // the setting text (nullopt when unset): the setting when it is a number
  // 1 to 64, otherwise the cores, at most 8. 1 means the walk's thread
  // alone; more means that many workers, the walk's thread scanning only
  // what none of them has begun.
  static unsigned threadCount(unsigned cores, const std::optional<std::string>& setting);
  // The content filters within filter (a filter list is searched through),
  // in the order they are asked.
  static std::vector<TextValueFilter*> contentFilters(const Filter& filter);

  // Files a thread takes to scan at once.
  static constexpr std::size_t kBatch = 16;

 private:
  struct Scan;
  struct Job;
  class Recorder;
  struct Scanner;

  void work();
  // Takes up to a batch of the queued jobs farthest ahead for scanner;
  // called with the queue's lock held. False when none was queued.
  bool claim(Scanner& scanner);
  // Scans the batch claimed, and empties it.
  void scanBatch(Scanner& scanner);
  // The walk's thread, about to wait for a worker, scans a batch itself:
  // false when nothing was left to take.
  bool help();
  // Ends and joins the workers.
  void stopWorkers();
  // Waits until ready(), asked with the job's lock held, is true.
  template <class Ready>
  void waitFor(Job& job, Ready ready);
  // Replays the chunk reports of scan; the result up to where the filter's
  // observer stopped it. readFailed: the scan was replayed to its end and
  // that end was a read error.
  bool replayChunks(TextValueFilter& filter, const FoundItem& item, Job& job, Scan& scan,
                    bool& readFailed);
  // A job out of the queue: cancelled, and kept until it ends if a worker
  // is scanning it. Called with the queue's lock held.
  void retire(std::shared_ptr<Job> job);

  std::vector<TextValueFilter*> filters_;
  std::size_t window_;
  // Files offered while a worker sleeps before one is woken.
  std::size_t wakeBatch_;
  // Workers open and read their batches through io_uring.
  bool useRing_;
  std::shared_ptr<Job> current_;
  // Cancelled jobs a worker may still be scanning; endDirectory waits for
  // them before their descriptors may close.
  std::vector<std::shared_ptr<Job>> retired_;
  std::size_t taken_ = 0;
  // The walk's thread's own means to scan a batch, made when first needed.
  std::unique_ptr<Scanner> helper_;

  // The queue: offered jobs in entry order. Workers take the last one no
  // one has begun, so they work from the far end of the window while the
  // walk's thread, coming from the near end, scans what no worker has begun.
  std::mutex queueMutex_;
  std::condition_variable workAvailable_;
  std::deque<std::shared_ptr<Job>> jobs_;
  unsigned sleepers_ = 0;
  std::size_t offeredWhileAsleep_ = 0;
  bool quit_ = false;
  // Jobs a worker is scanning (for settle).
  std::atomic<unsigned> running_{0};
  std::atomic<std::uint64_t> chunksRead_{0};
  std::vector<std::thread> threads_;
};
