#include "filters/scan_ahead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "core/filter_list.h"
#include "core/found_item.h"
#include "filters/text_filter.h"
#include "platform/batch_reader.h"
#include "platform/break_signal.h"

// One filter's scan of one file as a worker made it. The chunk reports are
// kept as runs of equal steps between byte counts (all chunks but the last
// are usually the same size), so a long file costs a few pairs.
struct ScanAhead::Scan {
  bool openKnown = false;
  bool opened = false;
  bool finished = false;
  bool found = false;
  // It ended on a read error (after its last chunk).
  bool readFailed = false;
  bool cancelled = false;
  std::uint64_t chunks = 0;
  std::uint64_t lastTotal = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // step, count

  void addChunk(std::uint64_t total) {
    const std::uint64_t step = total - lastTotal;
    if (!runs.empty() && runs.back().first == step)
      ++runs.back().second;
    else
      runs.emplace_back(step, 1);
    lastTotal = total;
    ++chunks;
  }
};

struct ScanAhead::Job {
  enum State : int { kQueued, kRunning, kDone, kWalker };
  std::uint64_t directory = 0;
  std::size_t entry = 0;
  std::string name;
  bool knownRegular = false;
  int directoryFd = -1;
  std::atomic<int> state{kQueued};
  std::atomic<bool> cancelled{false};
  // Too long for the walk's thread to scan while it helps: left to a worker,
  // or to the walk's thread when it gets there.
  std::atomic<bool> large{false};
  // Moves on with every report, after the report is in scans.
  std::atomic<std::uint32_t> progress{0};
  std::mutex mutex;  // guards scans
  std::vector<Scan> scans;

  void moved() {
    progress.fetch_add(1, std::memory_order_release);
    progress.notify_all();
  }
};

// The observer a worker's scan reports to: it records, and asks a cancelled
// scan to stop.
class ScanAhead::Recorder : public ScanObserver {
 public:
  Recorder(ScanAhead& owner, Job& job, Scan& scan) : owner_(owner), job_(job), scan_(scan) {}
  int notify(ScanEvent event, const FoundItem& /*item*/, std::uint64_t value) override {
    bool stop = false;
    {
      std::lock_guard<std::mutex> lock(job_.mutex);
      switch (event) {
        case ScanEvent::kOpenFailed:
          scan_.openKnown = true;
          scan_.opened = false;
          break;
        case ScanEvent::kBegun:
          scan_.openKnown = true;
          scan_.opened = true;
          break;
        case ScanEvent::kChunk:
          scan_.addChunk(value);
          owner_.chunksRead_.fetch_add(1, std::memory_order_relaxed);
          break;
        case ScanEvent::kReadFailed:
          scan_.readFailed = true;
          break;
        default:
          // The end is recorded when scanFile returns.
          return 0;
      }
      stop = scan_.cancelled;
    }
    job_.moved();
    return stop || job_.cancelled.load(std::memory_order_relaxed) ? 1 : 0;
  }

 private:
  ScanAhead& owner_;
  Job& job_;
  Scan& scan_;
};

ScanAhead::ScanAhead(std::vector<TextValueFilter*> filters, unsigned workers, std::size_t window)
    : filters_(std::move(filters)),
      window_(std::max<std::size_t>(window, 1)),
      wakeBatch_(std::max<std::size_t>(window_ / 4, 1)),
      useRing_(platform::BatchReader::ringWanted()) {
  workers = std::max(workers, 1U);
  threads_.reserve(workers);
  // The signal handlers expect the walk's thread: a worker starts with
  // every signal blocked, so no signal can reach it even before its first
  // instruction. The walk's thread gets its own mask back.
  platform::AllSignalsBlocked blocked;
  try {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No threads to be had: the workers started end, and the walk's thread
    // scans every file itself, as with one thread.
    stopWorkers();
  }
}

ScanAhead::~ScanAhead() {
  cancelAll();
  stopWorkers();
}

void ScanAhead::stopWorkers() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    quit_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

unsigned ScanAhead::threadCount(unsigned cores, const std::optional<std::string>& setting) {
  if (setting) {
    unsigned value = 0;
    const char* first = setting->data();
    const char* last = first + setting->size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && value >= 1 && value <= 64) return value;
  }
  return std::clamp(cores, 1U, 8U);
}

std::vector<TextValueFilter*> ScanAhead::contentFilters(const Filter& filter) {
  std::vector<TextValueFilter*> found;
  auto visit = [&found](const Filter& f, auto& self) -> void {
    if (const auto* text = dynamic_cast<const TextValueFilter*>(&f)) {
      found.push_back(const_cast<TextValueFilter*>(text));
    } else if (const auto* list = dynamic_cast<const FilterList*>(&f)) {
      for (std::size_t i = 0; i < list->count(); ++i) self(*list->member(i), self);
    }
  };
  visit(filter, visit);
  // In asking order, so that a worker scans first what is asked first; a
  // filter shared by two lists is one filter.
  std::vector<TextValueFilter*> unique;
  for (TextValueFilter* f : found)
    if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
  return unique;
}

void ScanAhead::offer(std::uint64_t directory, int directoryFd, std::size_t entry,
                      std::string_view name, bool knownRegular) {
  auto job = std::make_shared<Job>();
  job->directory = directory;
  job->entry = entry;
  job->name.assign(name);
  job->knownRegular = knownRegular;
  job->directoryFd = directoryFd;
  job->scans.resize(filters_.size());
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    jobs_.push_back(std::move(job));
    // A sleeping worker is woken for a batch of files, not for each: woken
    // for every file the walk's thread lets into a full window, it would
    // sleep again after each, at the cost of two context switches a file.
    // Files no worker has begun are scanned by the walk's thread anyway.
    if (sleepers_ > 0 && ++offeredWhileAsleep_ >= wakeBatch_) {
      offeredWhileAsleep_ = 0;
      wake = true;
    }
  }
  if (wake) workAvailable_.notify_one();
}

void ScanAhead::retire(std::shared_ptr<Job> job) {
  job->cancelled = true;
  if (job->state.load() == Job::kRunning) retired_.push_back(std::move(job));
}

void ScanAhead::select(std::uint64_t directory, std::size_t entry) {
  release();
  std::lock_guard<std::mutex> lock(queueMutex_);
  auto before = [&](const Job& job) {
    return job.directory < directory || (job.directory == directory && job.entry < entry);
  };
  while (!jobs_.empty() && before(*jobs_.front())) {
    retire(std::move(jobs_.front()));
    jobs_.pop_front();
  }
  if (!jobs_.empty() && jobs_.front()->directory == directory && jobs_.front()->entry == entry) {
    current_ = std::move(jobs_.front());
    jobs_.pop_front();
  }
}

void ScanAhead::release() {
  if (!current_) return;
  std::lock_guard<std::mutex> lock(queueMutex_);
  retire(std::move(current_));
  current_.reset();
}

void ScanAhead::endDirectory(std::uint64_t directory) {
  release();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    while (!jobs_.empty() && jobs_.front()->directory <= directory) {
      retire(std::move(jobs_.front()));
      jobs_.pop_front();
    }
  }
  // Their descriptors may close once no worker reads through them; a
  // cancelled scan ends after its chunk.
  for (const std::shared_ptr<Job>& job : retired_) {
    for (std::uint32_t seen = job->progress.load(std::memory_order_acquire);
         job->state.load() == Job::kRunning; seen = job->progress.load(std::memory_order_acquire))
      job->progress.wait(seen);
  }
  retired_.clear();
}

void ScanAhead::cancelAll() { endDirectory(UINT64_MAX); }

void ScanAhead::settle() {
  for (;;) {
    bool queued = false;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      for (const std::shared_ptr<Job>& job : jobs_) queued = queued || job->state == Job::kQueued;
      if (current_ && current_->state == Job::kQueued) queued = true;
    }
    if (!queued && running_.load() == 0) return;
    workAvailable_.notify_all();
    std::this_thread::yield();
  }
}

// What a thread needs to scan batches: its reader, one chunk buffer per
// file of a batch, the batch's files and an item for the reports.
static_assert(ScanAhead::kBatch <= platform::BatchReader::kMostFiles);

struct ScanAhead::Scanner {
  explicit Scanner(const ScanAhead& owner)
      : reader(owner.useRing_),
        chunk(scanChunkSize(owner.filters_.front()->byteLimit(),
                            owner.filters_.front()->pattern().length())),
        buffers(new (std::nothrow) char[chunk * kBatch]),
        most(buffers ? kBatch : 1),
        files(kBatch) {
    batch.reserve(kBatch);
  }
  platform::BatchReader reader;
  std::size_t chunk;
  std::unique_ptr<char[]> buffers;
  // Files taken at once: one when there is no room for the buffers.
  std::size_t most;
  std::vector<platform::BatchFile> files;
  std::vector<std::shared_ptr<Job>> batch;
  FoundItem item;
  // The walk's thread, helping: it takes no file it could be kept at for
  // long, since keys and the break are heard only between its scans.
  bool helping = false;
};

namespace {

constexpr std::uint64_t kLargestHelped = std::uint64_t{1} << 20;

}  // namespace

bool ScanAhead::claim(Scanner& scanner) {
  for (auto it = jobs_.rbegin(); it != jobs_.rend() && scanner.batch.size() < scanner.most; ++it) {
    int queued = Job::kQueued;
    if ((*it)->cancelled || (scanner.helping && (*it)->large)) continue;
    if ((*it)->state.compare_exchange_strong(queued, Job::kRunning)) scanner.batch.push_back(*it);
  }
  if (!scanner.batch.empty()) running_.fetch_add(1);
  return !scanner.batch.empty();
}

void ScanAhead::work() {
  Scanner scanner(*this);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      while (!quit_ && !claim(scanner)) {
        ++sleepers_;
        workAvailable_.wait(lock);
        --sleepers_;
      }
      if (quit_) {
        if (!scanner.batch.empty()) running_.fetch_sub(1);
        return;
      }
    }
    scanBatch(scanner);
  }
}

bool ScanAhead::help() {
  if (!helper_) {
    helper_ = std::make_unique<Scanner>(*this);
    helper_->helping = true;
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!claim(*helper_)) return false;
  }
  scanBatch(*helper_);
  return true;
}

void ScanAhead::scanBatch(Scanner& scanner) {
  std::vector<std::shared_ptr<Job>>& batch = scanner.batch;
  // Nearest the walk first: it is the one the walk's thread may wait for.
  std::reverse(batch.begin(), batch.end());
  // The first filter's scans begin with the batch: its files are opened and
  // their first chunks read in a few calls, each into its own buffer.
  const TextValueFilter& first = *filters_.front();
  const std::span<platform::BatchFile> opened(scanner.files.data(),
                                              scanner.buffers ? batch.size() : 0);
  for (std::size_t i = 0; i < opened.size(); ++i) {
    platform::BatchFile& file = opened[i];
    file.directoryFd = batch[i]->directoryFd;
    file.name = &batch[i]->name;
    file.knownRegular = batch[i]->knownRegular;
    file.buffer = scanner.buffers.get() + i * scanner.chunk;
    file.want = static_cast<std::size_t>(std::min<std::uint64_t>(scanner.chunk, first.byteLimit()));
  }
  scanner.reader.read(opened);
  FoundItem& item = scanner.item;
  bool givenBack = false;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Job& job = *batch[i];
    if (scanner.helping && !opened.empty() && opened[i].file.size() > kLargestHelped) {
      // Nothing of it is recorded yet: it goes back to the queue as it was.
      job.large = true;
      job.state = Job::kQueued;
      givenBack = true;
      continue;
    }
    for (std::size_t k = 0; k < filters_.size() && !job.cancelled; ++k) {
      Scan& scan = job.scans[k];
      const TextValueFilter& filter = *filters_[k];
      item.knownRegular = job.knownRegular;
      Recorder recorder(*this, job, scan);
      bool found = false;
      if (k > 0 || opened.empty()) {
        found = scanFile(recorder, item, filter.pattern(), job.directoryFd, job.name,
                         filter.byteLimit());
      } else if (!opened[i].file.isOpen()) {
        recorder.notify(ScanEvent::kOpenFailed, item, 0);
      } else {
        found = scanOpenFile(recorder, item, filter.pattern(), opened[i].file, filter.byteLimit(),
                             opened[i].buffer, scanner.chunk, opened[i].got);
      }
      {
        std::lock_guard<std::mutex> lock(job.mutex);
        scan.found = found;
        scan.finished = true;
      }
      job.moved();
    }
    job.state = Job::kDone;
    job.moved();
  }
  scanner.reader.close(opened);
  batch.clear();
  running_.fetch_sub(1);
  running_.notify_all();
  if (givenBack) workAvailable_.notify_one();
}

template <class Ready>
void ScanAhead::waitFor(Job& job, Ready ready) {
  for (;;) {
    const std::uint32_t seen = job.progress.load(std::memory_order_acquire);
    {
      std::lock_guard<std::mutex> lock(job.mutex);
      if (ready()) return;
    }
    // Rather than sleep until the worker gets on, the walk's thread scans
    // a batch further ahead itself, while there is one.
    if (help()) continue;
    job.progress.wait(seen);
  }
}

std::optional<bool> ScanAhead::take(TextValueFilter& filter, const FoundItem& item) {
  if (!current_ || item.inArchive() || item.directoryFd != current_->directoryFd ||
      item.name != current_->name)
    return std::nullopt;
  const auto it = std::find(filters_.begin(), filters_.end(), &filter);
  if (it == filters_.end()) return std::nullopt;
  Job& job = *current_;
  Scan& scan = job.scans[static_cast<std::size_t>(it - filters_.begin())];
  int queued = Job::kQueued;
  // No worker has begun it: the walk's thread scans it as it comes.
  if (job.state.compare_exchange_strong(queued, Job::kWalker)) return std::nullopt;
  if (queued == Job::kWalker) return std::nullopt;
  bool opened = false;
  waitFor(job, [&] {
    opened = scan.opened;
    return scan.openKnown || scan.finished;
  });
  ++taken_;
  if (!opened) {
    filter.notify(ScanEvent::kOpenFailed, item, 0);
    return false;
  }
  filter.notify(ScanEvent::kBegun, item, 0);
  bool readFailed = false;
  const bool result = replayChunks(filter, item, job, scan, readFailed);
  filter.notify(readFailed ? ScanEvent::kReadFailed : ScanEvent::kEnded, item, 0);
  return result;
}

bool ScanAhead::replayChunks(TextValueFilter& filter, const FoundItem& item, Job& job, Scan& scan,
                             bool& readFailed) {
  std::size_t run = 0;
  std::uint64_t inRun = 0;
  std::uint64_t total = 0;
  std::uint64_t replayed = 0;
  constexpr std::size_t kReplayBatch = 64;
  std::uint64_t totals[kReplayBatch];
  for (;;) {
    std::size_t n = 0;
    bool done = false;
    bool found = false;
    waitFor(job, [&] {
      if (scan.chunks == replayed && !scan.finished) return false;
      while (n < kReplayBatch && replayed + n < scan.chunks) {
        if (inRun == scan.runs[run].second) {
          ++run;
          inRun = 0;
        }
        total += scan.runs[run].first;
        ++inRun;
        totals[n++] = total;
      }
      done = n == 0;
      found = scan.found;
      readFailed = done && scan.readFailed;
      return true;
    });
    if (done) return found;
    for (std::size_t i = 0; i < n; ++i) {
      ++replayed;
      if (filter.notify(ScanEvent::kChunk, item, totals[i]) == 0) continue;
      // Interrupted here: the text counts as found only if this chunk held
      // it, and a chunk that held it was the scan's last. A read error
      // after this chunk is one the walk's own scan would not have met.
      bool foundHere = false;
      waitFor(job, [&] {
        if (scan.chunks == replayed && !scan.finished) return false;
        foundHere = scan.chunks == replayed && scan.found;
        scan.cancelled = true;
        return true;
      });
      return foundHere;
    }
  }
}
