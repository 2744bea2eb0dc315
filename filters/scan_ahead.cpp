#include "filters/scan_ahead.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/filter_list.h"
#include "core/found_item.h"
#include "filters/text_filter.h"

// One filter's scan of one file as a worker made it. The chunk reports are
// kept as runs of equal steps between byte counts (all chunks but the last
// are usually the same size), so a long file costs a few pairs.
struct ScanAhead::Scan {
  bool openKnown = false;
  bool opened = false;
  bool finished = false;
  bool found = false;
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
  enum class State { kQueued, kRunning, kDone, kWalker };
  std::size_t entry = 0;
  std::string name;
  bool knownRegular = false;
  int directoryFd = -1;
  State state = State::kQueued;
  bool cancelled = false;
  std::vector<Scan> scans;
};

// The observer a worker's scan reports to: it records, and asks a cancelled
// scan to stop.
class ScanAhead::Recorder : public ScanObserver {
 public:
  Recorder(ScanAhead& owner, Job& job, Scan& scan) : owner_(owner), job_(job), scan_(scan) {}
  int notify(int kind, int code, const FoundItem& /*item*/, std::uint64_t value) override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (kind == 0 && code == 0) {
      scan_.openKnown = true;
      scan_.opened = false;
    } else if (kind == 2 && code == 4) {
      scan_.openKnown = true;
      scan_.opened = true;
    } else if (kind == 1 && code == 1) {
      scan_.addChunk(value);
    } else {
      return 0;
    }
    owner_.progress_.notify_all();
    return job_.cancelled || scan_.cancelled ? 1 : 0;
  }

 private:
  ScanAhead& owner_;
  Job& job_;
  Scan& scan_;
};

ScanAhead::ScanAhead(std::vector<TextValueFilter*> filters, unsigned workers, std::size_t window)
    : filters_(std::move(filters)), window_(std::max<std::size_t>(window, 1)) {
  workers = std::max(workers, 1U);
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

ScanAhead::~ScanAhead() {
  endDirectory();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : threads_) t.join();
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
  // A filter shared by two lists is one filter.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void ScanAhead::beginDirectory(int directoryFd) {
  endDirectory();
  directoryFd_ = directoryFd;
}

bool ScanAhead::wantsMore() const { return directoryFd_ >= 0 && jobs_.size() < window_; }

void ScanAhead::offer(std::size_t entry, std::string_view name, bool knownRegular) {
  auto job = std::make_shared<Job>();
  job->entry = entry;
  job->name.assign(name);
  job->knownRegular = knownRegular;
  job->directoryFd = directoryFd_;
  job->scans.resize(filters_.size());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  workAvailable_.notify_one();
}

void ScanAhead::cancel(Job& job) {
  // Called with the mutex held.
  job.cancelled = true;
}

void ScanAhead::select(std::size_t entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (current_) {
    cancel(*current_);
    current_.reset();
  }
  while (!jobs_.empty() && jobs_.front()->entry < entry) {
    cancel(*jobs_.front());
    jobs_.pop_front();
  }
  if (!jobs_.empty() && jobs_.front()->entry == entry) {
    current_ = std::move(jobs_.front());
    jobs_.pop_front();
  }
}

void ScanAhead::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!current_) return;
  cancel(*current_);
  current_.reset();
}

void ScanAhead::endDirectory() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (const std::shared_ptr<Job>& job : jobs_) cancel(*job);
  jobs_.clear();
  if (current_) {
    cancel(*current_);
    current_.reset();
  }
  // The descriptor may close once no worker reads through it.
  progress_.wait(lock, [this] { return running_ == 0; });
  directoryFd_ = -1;
}

void ScanAhead::work() {
  FoundItem item;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    workAvailable_.wait(lock, [this, &job] {
      if (quit_) return true;
      for (const std::shared_ptr<Job>& j : jobs_) {
        if (j->state == Job::State::kQueued && !j->cancelled) {
          job = j;
          return true;
        }
      }
      return false;
    });
    if (quit_) return;
    job->state = Job::State::kRunning;
    ++running_;
    for (std::size_t k = 0; k < filters_.size() && !job->cancelled; ++k) {
      Scan& scan = job->scans[k];
      const TextValueFilter& filter = *filters_[k];
      lock.unlock();
      item.knownRegular = job->knownRegular;
      Recorder recorder(*this, *job, scan);
      const bool found = scanFile(recorder, item, filter.pattern(), job->directoryFd, job->name,
                                  filter.byteLimit());
      lock.lock();
      scan.found = found;
      scan.finished = true;
      progress_.notify_all();
    }
    job->state = Job::State::kDone;
    --running_;
    progress_.notify_all();
  }
}

std::optional<bool> ScanAhead::take(TextValueFilter& filter, const FoundItem& item) {
  if (!current_ || item.inArchive() || item.directoryFd != directoryFd_ ||
      item.name != current_->name)
    return std::nullopt;
  const auto it = std::find(filters_.begin(), filters_.end(), &filter);
  if (it == filters_.end()) return std::nullopt;
  Job& job = *current_;
  Scan& scan = job.scans[static_cast<std::size_t>(it - filters_.begin())];
  std::unique_lock<std::mutex> lock(mutex_);
  if (job.state == Job::State::kQueued) {
    // No worker has begun it: the walk's thread scans it as it comes.
    job.state = Job::State::kWalker;
    return std::nullopt;
  }
  if (job.state == Job::State::kWalker || job.cancelled || scan.cancelled) return std::nullopt;
  progress_.wait(lock, [&scan] { return scan.openKnown || scan.finished; });
  ++taken_;
  if (!scan.opened) {
    lock.unlock();
    filter.notify(0, 0, item, 0);
    return false;
  }
  lock.unlock();
  filter.notify(2, 4, item, 0);
  const bool result = replayChunks(filter, item, scan);
  filter.notify(2, 6, item, 0);
  return result;
}

bool ScanAhead::replayChunks(TextValueFilter& filter, const FoundItem& item, Scan& scan) {
  std::size_t run = 0;
  std::uint64_t inRun = 0;
  std::uint64_t total = 0;
  std::uint64_t replayed = 0;
  constexpr std::size_t kBatch = 64;
  std::uint64_t totals[kBatch];
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    progress_.wait(lock, [&] { return scan.chunks > replayed || scan.finished; });
    if (scan.chunks == replayed) return scan.found;
    std::size_t n = 0;
    while (n < kBatch && replayed + n < scan.chunks) {
      if (inRun == scan.runs[run].second) {
        ++run;
        inRun = 0;
      }
      total += scan.runs[run].first;
      ++inRun;
      totals[n++] = total;
    }
    lock.unlock();
    for (std::size_t i = 0; i < n; ++i) {
      ++replayed;
      if (filter.notify(1, 1, item, totals[i]) == 0) continue;
      // Interrupted here: the text counts as found only if this chunk held
      // it, and a chunk that held it was the scan's last.
      lock.lock();
      progress_.wait(lock, [&] { return scan.chunks > replayed || scan.finished; });
      const bool found = scan.chunks == replayed && scan.found;
      scan.cancelled = true;
      return found;
    }
    lock.lock();
  }
}
