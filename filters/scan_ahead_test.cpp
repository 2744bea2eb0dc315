#include "filters/scan_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/filter_list.h"
#include "core/found_item.h"
#include "filters/search_criteria.h"
#include "filters/text_filter.h"
#include "platform/child_testutil.h"
#include "platform/dir_listing.h"
#include "platform/environment.h"
#include "platform/input_file.h"
#include "tests/testkit/fixture.h"

namespace {

struct Notice {
  std::string name;
  ScanEvent event;
  std::uint64_t value;
  bool operator==(const Notice& o) const {
    return std::tie(name, event, value) == std::tie(o.name, o.event, o.value);
  }
};

std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << n.name << "(" << static_cast<int>(n.event) << "," << n.value << ")";
}

// Stands for the progress sink: records every report, and answers nonzero
// to the stopAt-th chunk report of the file named stopIn.
class Sink : public ScanObserver {
 public:
  int notify(ScanEvent event, const FoundItem& item, std::uint64_t value) override {
    notices.push_back({item.name, event, value});
    if (event == ScanEvent::kChunk && item.name == stopIn && ++chunks == stopAt) return 1;
    return 0;
  }
  std::vector<Notice> notices;
  std::string stopIn;
  int stopAt = 0;
  int chunks = 0;
};

// A directory of small files, a few of several chunks, and entries that
// cannot be scanned; each judged by two alternatives in the walk's order.
class ScanAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    criteria.setScanObserver(&sink);
    for (int i = 0; i < 40; ++i) {
      const std::string n = std::to_string(i);
      tree.file("d/f" + std::string(i < 10 ? "0" : "") + n + ".txt",
                i % 3 == 0 ? "a needle " + n : "hay " + n);
    }
    std::string big(5 * kScanChunk + 100, '.');
    tree.file("d/g1.dat", big + "needle");
    tree.file("d/g2.dat", big);
    big.replace(kScanChunk - 2, 6, "other!");
    tree.file("d/g3.dat", big);
    tree.dir("d/h.dir");
    ASSERT_TRUE(listing.open(tree.path("d")));
    for (const platform::DirEntry& e : listing.entries())
      names.push_back(std::string(listing.name(e)));
  }

  // Each entry judged in order, as the walk does; with ahead, the scans
  // are offered first and the workers have ended them before any is judged.
  std::vector<bool> judge(ScanAhead* ahead, const std::vector<std::size_t>& skip = {}) {
    sink.notices.clear();
    sink.chunks = 0;
    criteria.setScanAhead(ahead);
    if (ahead != nullptr) {
      for (std::size_t i = 0; i < names.size(); ++i)
        ahead->offer(0, listing.fd(), i, names[i], true);
      ahead->settle();
    }
    std::vector<bool> results;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (std::find(skip.begin(), skip.end(), i) != skip.end()) continue;
      if (ahead != nullptr) ahead->select(0, i);
      FoundItem item;
      item.directoryFd = listing.fd();
      item.name = names[i];
      item.knownRegular = true;
      results.push_back(group.accepts(item));
      if (ahead != nullptr) ahead->release();
    }
    if (ahead != nullptr) ahead->endDirectory(0);
    criteria.setScanAhead(nullptr);
    return results;
  }

  SearchCriteria criteria;
  testkit::TempTree tree;
  platform::DirectoryListing listing;
  std::vector<std::string> names;
  Sink sink;
  // Owned here until a test moves them into group.
  std::unique_ptr<TextValueFilter> needleOwned = std::make_unique<TextValueFilter>(
      criteria, kNoByteLimit, TextPattern("needle", false), false);
  std::unique_ptr<TextValueFilter> otherOwned =
      std::make_unique<TextValueFilter>(criteria, kNoByteLimit, TextPattern("other", false), true);
  TextValueFilter& needle = *needleOwned;
  TextValueFilter& other = *otherOwned;
  FilterList group{false, true};  // needle OR NOT other
};

TEST_F(ScanAheadTest, WorkersReportExactlyWhatTheWalkWould) {
  group.addFilter(std::move(otherOwned));
  group.addFilter(std::move(needleOwned));
  for (const std::vector<std::size_t>& skip : {std::vector<std::size_t>{}, {0, 5, 41}}) {
    const std::vector<bool> expected = judge(nullptr, skip);
    const std::vector<Notice> reports = sink.notices;
    // Batches are read through io_uring where the kernel allows it, or
    // one file at a time.
    for (const char* ring : {"1", "0"}) {
      platform::setEnv("QRYIOURING", ring);
      for (unsigned workers : {1U, 3U}) {
        SCOPED_TRACE(std::to_string(workers) + " workers, ring " + ring);
        ScanAhead ahead({&needle, &other}, workers, 64);
        EXPECT_EQ(expected, judge(&ahead, skip));
        EXPECT_EQ(reports, sink.notices);
        EXPECT_GT(ahead.takenCount(), names.size() - skip.size());
      }
    }
    platform::unsetEnv("QRYIOURING");
  }
}

TEST_F(ScanAheadTest, StopAnswerEndsTheReplayWhereTheWalkWouldStop) {
  group.addFilter(std::move(needleOwned));
  // g1 holds the text in its last chunk: stopping on that chunk still
  // finds it, stopping before does not.
  for (int stopAt : {1, 3, 6}) {
    sink.stopIn = "g1.dat";
    sink.stopAt = stopAt;
    const std::vector<bool> expected = judge(nullptr);
    const std::vector<Notice> reports = sink.notices;
    ScanAhead ahead({&needle}, 2, 64);
    EXPECT_EQ(expected, judge(&ahead)) << stopAt;
    EXPECT_EQ(reports, sink.notices) << stopAt;
  }
}

// Only the scan of the entry being judged is taken, by the filter that it
// was made with; the walk's thread scans what no worker began.
TEST_F(ScanAheadTest, ScansAreTakenOnlyForTheirEntryAndFilter) {
  ScanAhead ahead({&needle}, 1, 4);
  criteria.setScanAhead(&ahead);
  ahead.offer(0, listing.fd(), 0, names[0], true);
  ahead.offer(0, listing.fd(), 3, names[3], true);
  ahead.settle();
  FoundItem item;
  item.directoryFd = listing.fd();
  item.name = names[3];
  ahead.select(0, 3);  // 0 is passed over
  EXPECT_TRUE(needle.accepts(item));
  EXPECT_TRUE(other.accepts(item));  // not offered for this filter: scanned here
  EXPECT_EQ(1u, ahead.takenCount());
  item.name = names[0];
  EXPECT_FALSE(ahead.take(needle, item).has_value());
  ahead.release();
  item.name = names[3];
  EXPECT_FALSE(ahead.take(needle, item).has_value());
  ahead.endDirectory(0);
  criteria.setScanAhead(nullptr);
}

// A scan nobody needs any more stops after the chunk being read: leaving
// the directory does not wait for the rest of a 1 GiB file.
TEST_F(ScanAheadTest, UnneededScanIsCancelledNotWaitedFor) {
  constexpr std::uint64_t kChunks = 32768;
  std::filesystem::resize_file(tree.file("d/huge.dat"), kChunks * kScanChunk);  // sparse
  platform::DirectoryListing fresh;
  ASSERT_TRUE(fresh.open(tree.path("d")));
  ScanAhead ahead({&needle}, 1, 4);
  ahead.offer(0, fresh.fd(), 0, "huge.dat", true);
  while (ahead.chunksRead() == 0) std::this_thread::yield();
  ahead.endDirectory(0);
  const std::uint64_t read = ahead.chunksRead();
  EXPECT_LT(read, kChunks / 2);
  // Ended: nothing is read afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read, ahead.chunksRead());
}

// Files of later directories are offered before the walk gets there: ending
// one directory cancels its own scans and earlier ones, never a later
// directory's, whose scans are then taken as usual.
TEST_F(ScanAheadTest, EndingADirectoryKeepsTheScansOfLaterOnes) {
  group.addFilter(std::move(needleOwned));
  platform::DirectoryListing second;
  ASSERT_TRUE(second.open(tree.path("d")));  // another descriptor, as a later directory
  ScanAhead ahead({&needle}, 2, 64);
  criteria.setScanAhead(&ahead);
  ahead.offer(1, listing.fd(), 0, names[0], true);
  ahead.offer(1, listing.fd(), 1, names[1], true);
  ahead.offer(2, second.fd(), 0, names[0], true);
  ahead.offer(2, second.fd(), 3, names[3], true);
  ahead.settle();
  FoundItem item;
  item.knownRegular = true;
  item.directoryFd = listing.fd();
  item.name = names[1];
  ahead.select(1, 1);
  EXPECT_FALSE(group.accepts(item));  // "hay 1"
  ahead.endDirectory(1);
  EXPECT_EQ(1u, ahead.takenCount());
  // The same name in the other directory: only its own scan answers.
  item.directoryFd = second.fd();
  item.name = names[0];
  ahead.select(2, 0);
  EXPECT_TRUE(group.accepts(item));  // "a needle 0"
  EXPECT_EQ(2u, ahead.takenCount());
  ahead.select(2, 3);
  item.name = names[3];
  item.directoryFd = listing.fd();  // not the descriptor it was offered with
  EXPECT_TRUE(group.accepts(item));
  EXPECT_EQ(2u, ahead.takenCount());
  ahead.cancelAll();
  criteria.setScanAhead(nullptr);
}

// Files of /proc fault in ways a local disk does not: the process's "maps"
// returns about a page per read, however much is asked, long before its end;
// its "mem" opens as a regular file and fails the first read with EIO
// (nothing is mapped at address 0). Each is scanned by the walk's thread
// and by workers.
class ScanFaultTest : public ::testing::Test {
 protected:
  static constexpr const char* kText = "maps-needle-q7";
  static constexpr std::size_t kFillers = 400;

  void SetUp() override {
    criteria.setScanObserver(&sink);
    ASSERT_TRUE(proc.open("/proc/self"));
    // A file named after the text, mapped above a few hundred separate
    // mappings (pages of alternating access), so that its line comes late
    // in "maps".
    page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    region = ::mmap(nullptr, (kFillers + 1) * page, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, region);
    char* base = static_cast<char*>(region);
    for (std::size_t i = 0; i < kFillers; i += 2)
      ASSERT_EQ(0, ::mprotect(base + i * page, page, PROT_READ));
    const int fd = ::open(tree.file(kText, std::string(page, 'x')).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* named = ::mmap(base + kFillers * page, page, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    ::close(fd);
    ASSERT_NE(MAP_FAILED, named);
  }
  void TearDown() override {
    if (region != MAP_FAILED) ::munmap(region, (kFillers + 1) * page);
  }

  // scanned's answer for the entry name of /proc/self, with ahead (when
  // given) having scanned it on a worker.
  bool judge(TextValueFilter& scanned, ScanAhead* ahead, const char* name) {
    sink.notices.clear();
    criteria.setScanAhead(ahead);
    if (ahead != nullptr) {
      ahead->offer(0, proc.fd(), 0, name, false);
      ahead->settle();
      ahead->select(0, 0);
    }
    FoundItem item;
    item.directoryFd = proc.fd();
    item.name = name;
    const bool result = scanned.accepts(item);
    if (ahead != nullptr) {
      EXPECT_EQ(1u, ahead->takenCount()) << "the worker's scan was used";
      ahead->endDirectory(0);
    }
    criteria.setScanAhead(nullptr);
    return result;
  }

  SearchCriteria criteria;
  Sink sink;
  testkit::TempTree tree;
  platform::DirectoryListing proc;
  std::size_t page = 0;
  void* region = MAP_FAILED;
  TextValueFilter filter{criteria, kNoByteLimit, TextPattern(kText, false), false};
};

TEST_F(ScanFaultTest, ShortReadsInTheMiddleDoNotEndTheScan) {
  // The premise: the first read returns less than asked, and the text lies
  // beyond it.
  platform::InputFile maps;
  ASSERT_TRUE(maps.openAt(proc.fd(), "maps"));
  std::string whole(kScanChunk, '\0');
  const std::int64_t first = maps.read(whole.data(), whole.size());
  ASSERT_GT(first, 0);
  ASSERT_LT(static_cast<std::size_t>(first), kScanChunk);
  whole.resize(static_cast<std::size_t>(first));
  for (std::string rest(kScanChunk, '\0');;) {
    const std::int64_t n = maps.readFull(rest.data(), rest.size());
    ASSERT_GE(n, 0);
    whole.append(rest.data(), static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < rest.size()) break;
  }
  const std::size_t at = whole.find(kText);
  ASSERT_NE(std::string::npos, at);
  ASSERT_GT(at, static_cast<std::size_t>(first));

  std::unique_ptr<ScanAhead> one;
  std::unique_ptr<ScanAhead> three =
      std::make_unique<ScanAhead>(std::vector<TextValueFilter*>{&filter}, 3, 8);
  for (ScanAhead* ahead : {one.get(), three.get()}) {
    SCOPED_TRACE(ahead != nullptr ? "workers" : "walk");
    EXPECT_TRUE(judge(filter, ahead, "maps"));
    ASSERT_FALSE(sink.notices.empty());
    EXPECT_EQ(ScanEvent::kEnded, sink.notices.back().event);
  }
}

TEST_F(ScanFaultTest, AReadErrorIsReportedInPlaceOfTheEnd) {
  ScanAhead workers({&filter}, 2, 8);
  for (ScanAhead* ahead : {static_cast<ScanAhead*>(nullptr), &workers}) {
    SCOPED_TRACE(ahead != nullptr ? "workers" : "walk");
    EXPECT_FALSE(judge(filter, ahead, "mem"));
    EXPECT_EQ(
        (std::vector<Notice>{{"mem", ScanEvent::kBegun, 0}, {"mem", ScanEvent::kReadFailed, 0}}),
        sink.notices);
  }
}

// When threads cannot be created, the workers started end and the walk's
// thread scans every file; nothing is offered to the workers.
TEST_F(ScanAheadTest, NoThreadsToBeHadMeansTheWalksThreadScans) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  childtest::Child child([this](childtest::Report& report) {
    // Room for two more thread stacks than the process maps now (stacks
    // cached from earlier threads are mapped already): 64 workers cannot
    // all start.
    pthread_attr_t attributes;
    std::size_t stack = 0;
    pthread_getattr_default_np(&attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    std::ifstream status("/proc/self/status");
    std::uint64_t used = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = used + stack * 5 / 2;
    CHILD_CHECK(report, setrlimit(RLIMIT_AS, &limit) == 0);

    ScanAhead ahead({&needle}, 64, 256);
    CHILD_CHECK(report, !ahead.hasWorkers());
    CHILD_CHECK(report, !ahead.wantsMore());
    criteria.setScanAhead(&ahead);
    ahead.select(0, 0);
    FoundItem item;
    item.directoryFd = listing.fd();
    item.name = names[0];  // "a needle 0"
    CHILD_CHECK(report, needle.accepts(item));
    CHILD_CHECK(report, ahead.takenCount() == 0);
    ahead.endDirectory(0);
    criteria.setScanAhead(nullptr);
  });
  EXPECT_EQ(0, child.wait(20000)) << child.output();
  EXPECT_EQ("", child.report());
}

// Review note: the workers cannot handle a signal. The constructor creates
// them under platform::AllSignalsBlocked, so each starts with every signal
// blocked (a new thread takes its creator's mask) and none ever unblocks
// one; the walk's thread gets its mask back after the last is created, and
// a signal sent meanwhile waits for it. Which thread the kernel picks for a
// signal sent while a thread starts cannot be forced from a test, so there
// is no test of the window itself.

TEST(ScanAheadSetup, ThreadCountAndContentFilters) {
  EXPECT_EQ(2u, ScanAhead::threadCount(2, std::nullopt));
  EXPECT_EQ(8u, ScanAhead::threadCount(32, std::nullopt));
  EXPECT_EQ(1u, ScanAhead::threadCount(0, std::nullopt));
  EXPECT_EQ(1u, ScanAhead::threadCount(4, "1"));
  EXPECT_EQ(12u, ScanAhead::threadCount(4, "12"));
  for (const char* bad : {"", "0", "x", "3x", "-2", "65"})
    EXPECT_EQ(4u, ScanAhead::threadCount(4, std::string(bad))) << bad;

  SearchCriteria criteria;
  auto ownedA = std::make_unique<TextValueFilter>(criteria, 10, TextPattern("a", false), false);
  auto ownedB = std::make_unique<TextValueFilter>(criteria, 10, TextPattern("b", false), false);
  TextValueFilter* a = ownedA.get();
  TextValueFilter* b = ownedB.get();
  FilterList inner(false, true);
  inner.addFilter(std::move(ownedA));
  inner.addFilter(std::move(ownedB));
  FilterList outer(false, false);
  outer.addList(inner);
  std::vector<TextValueFilter*> found = ScanAhead::contentFilters(outer);
  std::sort(found.begin(), found.end());
  std::vector<TextValueFilter*> expected{a, b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, found);
}

}  // namespace
