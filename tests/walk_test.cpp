// End-to-end tests of the walk on hostile and awkward trees: depth without
// limit, start paths that climb or begin with a period, repeated drive
// letters, the host's spelling of typed paths, names with control bytes and
// quotes, and the exit codes of runs that could not do what was asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::runQryOn;
using testkit::RunResult;
using testkit::TempTree;

// A chain d/d/.../d (levels deep) with X.TXT at the bottom and Y.TXT two
// levels down, built and removed through descriptors: its paths are far
// longer than the host lets a path be, and a recursive removal would run
// out of descriptors. It lives on the memory file system where there is
// one: on a disk, making and removing 20,000 directories takes minutes.
class Chain {
 public:
  explicit Chain(int levels) : levels_(levels) {
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    std::string pattern = base + "/qrychain.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
      ::mkdirat(fd, "d", 0755);
      int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
      if (i == 1) ::close(::openat(fd, "Y.TXT", O_CREAT | O_WRONLY, 0644));
    }
    if (fd >= 0) {
      ::close(::openat(fd, "X.TXT", O_CREAT | O_WRONLY, 0644));
      ::close(fd);
    }
  }
  ~Chain() {
    if (root_.empty()) return;
    int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels_ && fd >= 0; ++i) {
      int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) return;
    ::unlinkat(fd, "X.TXT", 0);
    for (int i = 0; i < levels_; ++i) {
      ::unlinkat(fd, "Y.TXT", 0);
      int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = up;
      ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    ::close(fd);
    ::rmdir(root_.c_str());
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  const std::string& root() const { return root_; }
  std::string foundLine() const {
    std::string line = "C:\\";
    for (int i = 0; i < levels_; ++i) line += "d\\";
    return line + "X.TXT\n";
  }

 private:
  std::string root_;
  int levels_;
};

// Runs qry through the shell: script gets qry's path as $0 and the
// arguments as "$@".
RunResult runThroughShell(const std::string& drives, const std::string& script,
                          std::vector<std::string> args, RunOptions options = {}) {
  args.insert(args.begin(), {"-c", script, QRY_BINARY});
  options.binary = "/bin/sh";
  return runQryOn(drives, args, options);
}

TEST(DeepTree, ChainFarDeeperThanAPathIsFound) {
  Chain chain(20000);
  ASSERT_FALSE(chain.root().empty());
  auto r = runQryOn("C:=" + chain.root(), {"C:\\X.TXT", "/fp", "/fs!"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(r.out == chain.foundLine()) << r.out.size() << " bytes; " << r.err;
}

TEST(DeepTree, FewDescriptorsAreEnoughForAnyDepth) {
  Chain chain(1500);
  ASSERT_FALSE(chain.root().empty());
  // Every level holding its directory open would need 1,500 descriptors.
  auto r = runThroughShell("C:=" + chain.root(), "ulimit -n 64 && exec \"$0\" \"$@\"",
                           {"C:\\*.TXT", "/fp", "/fs!"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Order is as ever: a directory's own files before its subdirectories,
  // and the walk goes on below once it came back up.
  EXPECT_TRUE(r.out == "C:\\d\\d\\Y.TXT\n" + chain.foundLine()) << r.out.size() << " bytes";
}

// C:\  a.txt  .config\r.txt  DOC\B.TXT  DIR\a.txt  DIR\SUB\s.txt
// DIR\SUB\.config\c.txt; searches run from C:\DIR\SUB.
class StartPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"a.txt", ".config/r.txt", "DOC/B.TXT", "DIR/a.txt", "DIR/SUB/s.txt",
                          "DIR/SUB/.config/c.txt"})
      tree.file(f);
    inSub.workingDirectory = tree.path("DIR/SUB");
  }
  std::string drives() const { return "C:=" + tree.root(); }

  TempTree tree;
  RunOptions inSub;
};

TEST_F(StartPathTest, AbsolutePathsResolveFromTheRoot) {
  static const struct {
    const char* name;
    const char* out;
  } cases[] = {
      // "." and ".." after a backslash are the root's; the root's parent is
      // the root.
      {"C:\\..\\*.txt", "C:\\a.txt\n"},
      {"C:\\.\\*.txt", "C:\\a.txt\n"},
      {"C:\\..\\..\\*.txt", "C:\\a.txt\n"},
      {"C:\\DOC\\..\\.\\*.txt", "C:\\a.txt\n"},
      // A name that begins with a period is a plain name.
      {"C:\\.config\\*.txt", "C:\\.config\\r.txt\n"},
      {".config\\*.txt", "C:\\.config\\r.txt\n"},
      // Relative only without a backslash after the drive.
      {"..\\*.txt", "C:\\DIR\\a.txt\n"},
      {".\\*.txt", "C:\\DIR\\SUB\\s.txt\n"},
      {".\\.config\\*.txt", "C:\\DIR\\SUB\\.config\\c.txt\n"},
      {"C:*.txt", "C:\\DIR\\SUB\\s.txt\n"},
      {"C:..\\..\\..\\*.txt", "C:\\a.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = runQryOn(drives(), {c.name, "/r", "/fp", "/fs!"}, inSub);
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(r.exitCode, 1);
  }
}

TEST_F(StartPathTest, EachDriveOnceAndTheHostsSpelling) {
  for (const char* name : {"CC:\\DOC\\*.txt", "C-DC:\\DOC\\*.txt"}) {
    SCOPED_TRACE(name);
    auto r = runQryOn(drives(), {name, "/fp", "/fs!"}, inSub);
    EXPECT_EQ(r.out, "C:\\DOC\\B.TXT\n") << r.err;
  }
  auto r = runQryOn(drives(), {"CC:\\DOC\\*.txt", "/fs."}, inSub);
  EXPECT_NE(r.out.find("\n1 directory searched."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nDrive C: was searched.\n"), std::string::npos) << r.out;

  // Typed in lower case, printed as the host spells it, drive letter upper.
  r = runQryOn(drives(), {"c:\\doc\\*.txt", "/fp", "/fs!"}, inSub);
  EXPECT_EQ(r.out, "C:\\DOC\\B.TXT\n") << r.err;
  r = runQryOn(drives(), {"c:\\doc\\*.txt", "/fs."}, inSub);
  EXPECT_NE(r.out.find("\nStart Dir: \\DOC\n"), std::string::npos) << r.out;
}

TEST_F(StartPathTest, MissingStartDirectoryExitsTwo) {
  auto r = runQryOn(drives(), {"C:\\nonexist\\*.txt", "/fs!"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("ERROR! Directory C:\\nonexist not found.\n"), std::string::npos) << r.err;
  // On another drive that has it, the search is done and counts.
  tree.file("other/nonexist/n.txt");
  r = runQryOn(drives() + ";D:=" + tree.path("other"), {"CD:\\nonexist\\*.txt", "/fp", "/fs!"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "D:\\nonexist\\n.txt\n");
  EXPECT_NE(r.err.find("ERROR! Directory C:\\nonexist not found.\n"), std::string::npos) << r.err;
}

TEST(OutputFailure, UnwritableOutputExitsTwo) {
  TempTree tree;
  tree.file("a.txt");
  const std::string drives = "C:=" + tree.root();
  for (const char* mask : {"C:\\*", "C:\\*.none"}) {
    SCOPED_TRACE(mask);
    auto r = runThroughShell(drives, "exec \"$0\" \"$@\" >/dev/full", {mask, "/fp"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("ERROR! Output could not be written"), std::string::npos) << r.err;
  }
}

std::int64_t accessTime(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_atime;
}

TEST(OutputFailure, ClosedPipeEndsTheWalkEarlyAndQuietly) {
  TempTree tree;
  // About 400 KB of found lines; the reader leaves after the first 64 KB.
  const std::string deep = std::string(200, 'x') + "/" + std::string(200, 'y') + "/";
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 100; ++f) tree.file(std::to_string(d) + deep + std::to_string(f) + ".txt");
  // Directories are read ahead of the walk, a bounded number of them: the
  // last lies further on than that.
  for (int d = 0; d < 60; ++d) tree.file("m" + std::to_string(100 + d) + "/m.txt");
  tree.file("zz-last/z.txt");
  // Reading a directory marks its access time when that is older than its
  // change, so an old stamp on the last directory tells whether the walk
  // got there.
  const std::string last = tree.path("zz-last");
  struct timespec times[2] = {{946684800, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, last.c_str(), times, 0), 0);
  const std::string drives = "C:=" + tree.root();
  // The reader takes one byte and goes; qry's exit code comes out on fd 3.
  auto closed = runThroughShell(
      drives, "exec 3>&1; { \"$0\" \"$@\"; echo \"rc=$?\" >&3; } | head -c 1 >/dev/null",
      {"C:\\*.txt", "/fp"});
  EXPECT_EQ(closed.out, "rc=2\n");
  EXPECT_EQ(closed.err.find("ERROR!"), std::string::npos) << closed.err;
  const bool reachedLast = accessTime(last) != 946684800;

  auto full = runThroughShell(drives, "exec \"$0\" \"$@\" >/dev/null", {"C:\\*.txt", "/fp"});
  EXPECT_EQ(full.exitCode, 1) << full.err;
  if (accessTime(last) == 946684800) GTEST_SKIP() << "the file system keeps no access times";
  EXPECT_FALSE(reachedLast);
}

// The fields of one CSV record (RFC 4180: quoted fields, "" for a quote).
std::vector<std::string> readCsvRecord(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return quoted ? std::vector<std::string>{} : fields;
}

TEST(NamesOnOutput, ControlBytesAndQuotesKeepOneLinePerItem) {
  TempTree tree;
  tree.file("new\nline.txt");
  tree.file("a\"b,c.txt");
  tree.file("tab\there.txt");
  const std::string drives = "C:=" + tree.root();
  static const struct {
    const char* layout;
    const char* out;
  } cases[] = {
      {"/fp", "C:\\a\"b,c.txt\nC:\\new?line.txt\nC:\\tab?here.txt\n"},
      {"/fb",
       "%1 C:\\a\"b,c.txt %2 %3 %4 %5 %6 %7 %8 %9\n"
       "%1 C:\\new?line.txt %2 %3 %4 %5 %6 %7 %8 %9\n"
       "%1 C:\\tab?here.txt %2 %3 %4 %5 %6 %7 %8 %9\n"},
      {"/fcN", "   a\"b,c.txt\nnew?line.txt\ntab?here.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    auto r = runQryOn(drives, {"C:\\*.txt", c.layout, "/fs!"});
    EXPECT_EQ(r.out, c.out) << r.err;
  }

  auto r = runQryOn(drives, {"C:\\*.txt", "/f,NP", "/fs!"});
  std::vector<std::vector<std::string>> records;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    records.push_back(readCsvRecord(r.out.substr(at, end - at)));
  const std::vector<std::vector<std::string>> expected = {
      {"a\"b,c.txt", "C:\\"}, {"new?line.txt", "C:\\"}, {"tab?here.txt", "C:\\"}};
  EXPECT_EQ(records, expected) << r.out;
}

TEST(DeepTree, ArchiveMembersBelowTheStartAreExtractedFromTheirOwnDirectory) {
  TempTree tree;
  tree.file("sub/deeper/m.txt", "a needle in a member");
  const std::string zip = "cd " + tree.path("sub/deeper") + " && zip -q a.zip m.txt && rm m.txt";
  ASSERT_EQ(0, std::system(zip.c_str())) << zip;
  auto r = runQryOn("C:=" + tree.root(), {"C:\\*.txt", "/z", "/$needle", "/fp", "/fs!"});
  EXPECT_EQ(r.out, "C:\\sub\\deeper\\m.txt\n") << r.err;
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
