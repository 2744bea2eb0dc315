#include "archive/member_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/test_archives.h"
#include "filters/text_pattern.h"
#include "platform/environment.h"
#include "tests/testkit/fixture.h"

namespace {

using test_archives::Member;

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    saved_.push_back({name, platform::getEnv(name)});
    apply(name, value);
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      platform::setEnv(name, *value);
    } else {
      platform::unsetEnv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class Recorder : public ScanObserver {
 public:
  int notify(ScanEvent event, const FoundItem& /*item*/, std::uint64_t /*value*/) override {
    scans.push_back(event);
    return 0;
  }
  std::vector<ScanEvent> scans;
};

class MemberExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("bin");
    tree.dir("tmp");
    // Only the fake archivers in bin can be found.
    env.set("PATH", tree.path("bin"));
    env.set("QRYTMP", tree.path("tmp"));
  }
  // A fake archiver: a shell script that logs its arguments (one per line,
  // then "--") and its working directory, then runs body.
  void fakeArchiver(const std::string& name, const std::string& body) {
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" -- >> '" + tree.path("log") +
                         "'\npwd >> '" + tree.path("log") + "'\n" + body + "\n";
    tree.file("bin/" + name, script);
    tree.setMode("bin/" + name, 0755);
  }
  std::string log() { return testkit::readFile(tree.path("log")); }

  // Reads the archive's members until the one stored under storedName.
  void readMember(ArchiveReader& reader, FoundItem& item, const std::string& file,
                  const std::string& content, const std::string& storedName) {
    tree.file("arc/" + file, content);
    reader.setDirectory("C:\\ARC\\", tree.path("arc"));
    reader.setCandidate(ArchiveCandidate{file, content.size(), 0, 0, 0});
    ASSERT_TRUE(reader.detectType());
    ASSERT_TRUE(reader.open());
    while (reader.readNext(item)) {
      if (reader.storedName() == storedName) {
        item.container = &reader;
        return;
      }
    }
    FAIL() << storedName << " not in " << file;
  }

  bool tmpIsEmpty() { return std::filesystem::is_empty(tree.path("tmp")); }

  testkit::TempTree tree;
  EnvGuard env;
  // Fresh marks; its archivers are looked up along the PATH set above.
  MemberExtractor extractor;
};

// The output directory and the last argument, as 7zz gets them.
const char* const kSevenZipTargets =
    "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; last=\"$a\"; done\n"
    "copy=\"$out/${last##*/}\"\n";

TEST_F(MemberExtractionTest, SevenZipIsGivenTheExactStoredName) {
  fakeArchiver("7zz", std::string(kSevenZipTargets) + "printf 'copy' > \"$copy\"");
  ArchiveReader reader;
  FoundItem item;
  readMember(reader, item, "x.zip",
             test_archives::zip({{"a.txt", "1"}, {"dir/-x @list *.txt", "2"}}),
             "dir/-x @list *.txt");
  std::string tmp = tree.dir("tmp/one");
  std::string copy;
  ASSERT_EQ(Extraction::Extracted, extractor.extractMember(item, tmp, &copy));
  EXPECT_EQ(tmp + "/-x @list *.txt", copy);
  EXPECT_EQ("copy", testkit::readFile(copy));
  EXPECT_EQ("e\n-tzip\n-o" + tmp +
                "\n-y\n-aoa\n-spd\n-ssc-\n-p\n-bso0\n-bse0\n-bsp0\n--\n" +
                tree.path("arc/x.zip") + "\ndir/-x @list *.txt\n--\n",
            log().substr(0, log().rfind("--\n") + 3));
}

TEST_F(MemberExtractionTest, OnlyAWrittenRegularFileCountsAsExtracted) {
  static const struct {
    const char* what;
    const char* body;
    Extraction expected;
  } cases[] = {
      {"written", "printf 'c' > \"$copy\"", Extraction::Extracted},
      {"written, answer 1", "printf 'c' > \"$copy\"; exit 1", Extraction::Failed},
      {"nothing matched, answer 0", "exit 0", Extraction::Failed},
      {"a link", "ln -s /etc/hostname \"$copy\"", Extraction::Failed},
      {"a directory", "mkdir \"$copy\"", Extraction::Failed},
  };
  ArchiveReader reader;
  FoundItem item;
  readMember(reader, item, "x.lzh", test_archives::lzh0({"OLD\\DOS.TXT", "1"}), "OLD\\DOS.TXT");
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakeArchiver("7zz", std::string("PATH=/bin:/usr/bin\n") + kSevenZipTargets + c.body);
    std::string tmp = tree.dir("tmp/" + std::to_string(++round));
    EXPECT_EQ(c.expected, extractor.extractMember(item, tmp, nullptr));
  }
  // 7-Zip writes LZH paths with '/'.
  EXPECT_NE(std::string::npos, log().find("-tlzh\n"));
  EXPECT_NE(std::string::npos, log().find("\nOLD/DOS.TXT\n--\n"));
}

TEST_F(MemberExtractionTest, ArcRunsInsideTheTemporaryDirectory) {
  fakeArchiver("arc", "printf 'c' > \"$3\"");
  ArchiveReader reader;
  FoundItem item;
  readMember(reader, item, "x.arc", test_archives::arc({{"ONE.TXT", "1"}, {"A?.TXT", "2"}}),
             "ONE.TXT");
  std::string tmp = tree.dir("tmp/arc");
  std::string copy;
  const std::string before = std::filesystem::current_path();
  ASSERT_EQ(Extraction::Extracted, extractor.extractMember(item, tmp, &copy));
  EXPECT_EQ(before, std::filesystem::current_path().string());
  EXPECT_EQ("xo\n" + tree.path("arc/x.arc") + "\nONE.TXT\n--\n" + tmp + "\n", log());

  // A name that arc would take for a pattern is never handed to it.
  ArchiveReader wild;
  readMember(wild, item, "y.arc", test_archives::arc({{"A?.TXT", "2"}}), "A?.TXT");
  EXPECT_EQ(Extraction::Failed, extractor.extractMember(item, tmp, &copy));
  EXPECT_EQ(std::string::npos, log().find("A?.TXT"));
}

TEST_F(MemberExtractionTest, ScansTheCopyAndRemovesTheDirectory) {
  fakeArchiver("7zz", std::string(kSevenZipTargets) + "printf 'a needle here' > \"$copy\"");
  ArchiveReader reader;
  FoundItem item;
  readMember(reader, item, "x.arj",
             test_archives::arjHeader("DIR\\NOTE.TXT", 4, "x", 0, 0, 0x18216000) +
                 test_archives::arjEnd(),
             "DIR\\NOTE.TXT");
  static const struct {
    const char* text;
    bool found;
  } cases[] = {{"NEEDLE", true}, {"haystack", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Recorder observer;
    std::vector<int> reports;
    EXPECT_EQ(c.found,
              extractor.scanArchiveMember(item, TextPattern(c.text, false), ~0ULL, observer,
                                          [&](int code) { reports.push_back(code); }));
    EXPECT_EQ(std::vector<int>{1}, reports);
    EXPECT_EQ(ScanEvent::kEnded, observer.scans.back()) << "the copy was scanned to its end";
    EXPECT_TRUE(tmpIsEmpty());
  }

  // Failures remove the directory too.
  fakeArchiver("7zz", std::string(kSevenZipTargets) + "printf 'x' > \"$copy\"; exit 2");
  std::vector<int> reports;
  Recorder observer;
  EXPECT_FALSE(extractor.scanArchiveMember(item, TextPattern("x", false), ~0ULL, observer,
                                           [&](int code) { reports.push_back(code); }));
  EXPECT_EQ(std::vector<int>{0}, reports);
  EXPECT_TRUE(observer.scans.empty());
  EXPECT_TRUE(tmpIsEmpty());
  EXPECT_FALSE(extractor.archiveTypeMarked(ArchiveType::Arj)) << "the archiver was there";
}

TEST_F(MemberExtractionTest, AMissingArchiverGivesUpItsTypeOnly) {
  ArchiveReader zipReader;
  FoundItem zipItem;
  readMember(zipReader, zipItem, "x.zip", test_archives::zip({{"A.TXT", "1"}}), "A.TXT");
  ArchiveReader lzhReader;
  FoundItem lzhItem;
  readMember(lzhReader, lzhItem, "x.lzh", test_archives::lzh0({"B.TXT", "2"}), "B.TXT");
  ArchiveReader xeqReader;
  FoundItem xeqItem;
  readMember(xeqReader, xeqItem, "x.com", test_archives::xeq({{"PROG", "3"}}), "PROG.COM");

  std::vector<int> reports;
  auto scan = [&](const FoundItem& item) {
    Recorder observer;
    return extractor.scanArchiveMember(item, TextPattern("1", false), ~0ULL, observer,
                                       [&](int code) { reports.push_back(code); });
  };
  EXPECT_FALSE(scan(zipItem));
  EXPECT_TRUE(extractor.archiveTypeMarked(ArchiveType::Zip));
  // Once the archiver shows up, the marked type is still not tried.
  fakeArchiver("7zz", std::string(kSevenZipTargets) + "printf '2' > \"$copy\"");
  EXPECT_FALSE(scan(zipItem));
  EXPECT_EQ("", log());
  EXPECT_FALSE(scan(lzhItem));
  EXPECT_NE("", log());
  EXPECT_FALSE(extractor.archiveTypeMarked(ArchiveType::Lzh));
  // Program archives never run here.
  EXPECT_FALSE(scan(xeqItem));
  EXPECT_TRUE(extractor.archiveTypeMarked(ArchiveType::Xeq));
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), reports);
  EXPECT_TRUE(tmpIsEmpty());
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
      EXPECT_EQ(std::filesystem::path(tree.path(c.expected)), std::filesystem::path(path).parent_path());
      EXPECT_TRUE(std::filesystem::is_empty(path));
      tree.file(path.substr(tree.root().size() + 1) + "/left/over");
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "removed with its contents";
  }
  // No file system has this much room.
  EXPECT_EQ(nullptr, makeExtractionDirectory(std::uint64_t{1} << 62));
}

}  // namespace
