/*
 * Tests ArchiveExtraction and makeExtractionDirectory with shell scripts written into a private
 * bin directory, the only entry of PATH, while QRYTMP points at a private tmp directory. Each
 * script appends its arguments to a log file, so the log's lines count program calls and show
 * their arguments. openArchive writes an archive, opens it with an ArchiveReader and lists its
 * first member, which openMember then asks for. EnvGuard puts every changed variable back when the
 * fixture or case ends.
 */
#include "archive/member_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/test_archives.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/testkit/fixture.h"

namespace {

using test_archives::Member;

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
 public:
  // The earlier value, or nullopt when unset, is saved before the change; as the destructor
  // restores in reverse, a name set twice ends at the value it had before the first set.
  void set(const char* name, const std::optional<std::string>& value) {
    saved_.push_back({name, platform::getEnv(name)});
    apply(name, value);
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  // nullopt unsets the variable, while an empty string sets it empty, which
  // makeExtractionDirectory skips as a candidate.
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      platform::setEnv(name, *value);
    } else {
      platform::unsetEnv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class MemberExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("bin");
    tree.dir("tmp");
    // Only the stand-in programs in bin can be found.
    env.set("PATH", tree.path("bin"));
    env.set("QRYTMP", tree.path("tmp"));
  }
  // A stand-in program: logs its arguments and its working directory, then
  // runs body there.
  void fakeProgram(const std::string& name, const std::string& body) {
    tree.file("bin/" + name,
              "#!/bin/sh\necho \"$@\" >> '" + tree.path("log") + "'\n" + body + "\n");
    tree.setMode("bin/" + name, 0755);
  }
  std::string log() { return testkit::readFile(tree.path("log")); }
  // Each script run echoes exactly one line, so the newline count equals the number of calls as
  // long as no argument holds a newline.
  long calls() {
    const std::string text = log();
    return std::count(text.begin(), text.end(), '\n');
  }
  // Opens the archive and reads its first member.
  void openArchive(ArchiveReader& reader, FoundItem& item, const std::string& file,
                   const std::string& content) {
    tree.file("arc/" + file, content);
    // The DOS directory "C:\ARC\" is tied to the host arc directory, which is where the program is
    // later told to find the archive.
    reader.setDirectory("C:\\ARC\\", tree.path("arc"));
    reader.setCandidate(ArchiveCandidate{file, content.size(), 0, 0, 0});
    ASSERT_TRUE(reader.detectType());
    ASSERT_TRUE(reader.open());
    ASSERT_TRUE(reader.readNext(item));
  }
  // One read of at most 64 bytes; an error or an empty file gives "".
  std::string contents(platform::FileBeneath& file) {
    char buffer[64];
    const long long got = file.read(buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
  }

  testkit::TempTree tree;
  EnvGuard env;
  ArchiveExtraction extraction;
};

// One program call extracts every member of an archive; the next archive
// gets its own call and its own directory, and nothing is left.
TEST_F(MemberExtractionTest, OneCallPerArchive) {
  // B.TXT is written under D while the archive stores it at the top, so none of the stored, listed
  // or flattened names match; the same open archive is not extracted again, leaving one call.
  fakeProgram("unar", "printf one > A.TXT; mkdir -p D; printf two > D/B.TXT");
  ArchiveReader reader;
  FoundItem item;
  openArchive(reader, item, "x.arc", test_archives::arc({{"A.TXT", "1"}, {"B.TXT", "2"}}));
  platform::FileBeneath file;
  ASSERT_TRUE(extraction.openMember(reader, "A.TXT", 100, file));
  EXPECT_EQ("one", contents(file));
  ASSERT_TRUE(reader.readNext(item));
  EXPECT_FALSE(extraction.openMember(reader, "B.TXT", 100, file)) << "not where it is stored";
  EXPECT_EQ(1, calls()) << log();
  // Reopening with the same reader changes its open count, so the first directory is released and
  // a second extraction runs.
  openArchive(reader, item, "y.arc", test_archives::arc({{"A.TXT", "1"}}));
  ASSERT_TRUE(extraction.openMember(reader, "A.TXT", 100, file));
  EXPECT_EQ(2, calls()) << log();
  EXPECT_NE(std::string::npos, log().find("-o . " + tree.path("arc/y.arc"))) << log();
  extraction.release();
  EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
}

// A type whose programs are all missing is given up for the rest of the
// run; the other types are still tried, and program archives never run.
TEST_F(MemberExtractionTest, AMissingProgramGivesUpItsTypeOnly) {
  ArchiveReader arcReader;
  FoundItem arcItem;
  openArchive(arcReader, arcItem, "x.arc", test_archives::arc({{"A.TXT", "1"}}));
  ArchiveReader zooReader;
  FoundItem zooItem;
  openArchive(zooReader, zooItem, "x.zoo", test_archives::zoo({{"B.TXT", "2"}}));
  platform::FileBeneath file;
  // Neither unar nor arc is in bin yet, so ARC is marked and openMember fails.
  EXPECT_FALSE(extraction.openMember(arcReader, "A.TXT", 100, file));
  EXPECT_TRUE(extraction.archiveTypeMarked(ArchiveType::Arc));
  // The script now exists, yet the marked ARC type runs nothing, as the empty log shows; ZOO, only
  // marked on its own failure, is extracted.
  fakeProgram("unar", "printf 2 > B.TXT; printf 1 > A.TXT");
  EXPECT_FALSE(extraction.openMember(arcReader, "A.TXT", 100, file));
  EXPECT_EQ("", log());
  EXPECT_TRUE(extraction.openMember(zooReader, "B.TXT", 100, file));
  EXPECT_FALSE(extraction.archiveTypeMarked(ArchiveType::Zoo));
  extraction.release();
  EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
}

TEST_F(MemberExtractionTest, TemporaryDirectoryGoesToTheFirstCandidateWithRoom) {
  tree.file("plain-file");
  const std::string missing = tree.path("missing");
  static const struct {
    const char* what;
    const char* qrytmp;
    const char* temp;
    const char* tmp;
    const char* tmpdir;
    const char* expected;
  } cases[] = {
      {"QRYTMP first", "a", "b", "c", "d", "a"},
      {"unset and empty skipped", nullptr, "", "c", "d", "c"},
      {"missing and non-directories skipped", "missing", "plain-file", nullptr, "d", "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Candidates come from the cases' names mapped to paths under the tree; "missing" is never
    // created and "plain-file" is a file, so both fail isDirectory.
    for (const char* d : {"a", "b", "c", "d"}) tree.dir(d);
    auto value = [&](const char* v) -> std::optional<std::string> {
      if (v == nullptr) return std::nullopt;
      return *v == '\0' ? std::string() : tree.path(v);
    };
    EnvGuard guard;
    guard.set("QRYTMP", value(c.qrytmp));
    guard.set("TEMP", value(c.temp));
    guard.set("TMP", value(c.tmp));
    guard.set("TMPDIR", value(c.tmpdir));
    std::string path;
    {
      auto made = makeExtractionDirectory(100 + kExtractionReserve);
      ASSERT_NE(nullptr, made);
      path = made->path();
      EXPECT_EQ(std::filesystem::path(tree.path(c.expected)),
                std::filesystem::path(path).parent_path());
      EXPECT_TRUE(std::filesystem::is_empty(path));
      // A file two levels deep inside the new directory, so leaving the block must remove its
      // contents as well as the directory itself.
      tree.file(path.substr(tree.root().size() + 1) + "/left/over");
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "removed with its contents";
  }
  // No file system has this much room.
  EXPECT_EQ(nullptr, makeExtractionDirectory(std::uint64_t{1} << 62));
}

}  // namespace
