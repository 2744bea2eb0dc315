// End-to-end searches inside archives: member listings of archives made by
// the real archivers (zip, arj, arc, jlha), member filters, text found in
// members through extraction with 7zz and arc, members that cannot be
// extracted, the archive extension list, and the summary's archive lines.
// A test whose tools are missing is skipped (CI installs them). Archivers
// that hang let Ctrl-C and the end signals arrive during an extraction.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/test_archives.h"
#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::PtySession;
using testkit::RunOptions;
using testkit::runQry;
using testkit::runQryOn;

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / tool;
    std::error_code ec;
    if (!candidate.parent_path().empty() && std::filesystem::is_regular_file(candidate, ec))
      return true;
    start = end + 1;
  }
  return false;
}

struct ArchiveKind {
  const char* file;   // the archive's name in the fixture
  const char* tool;   // the program that makes it
  const char* make;   // its command line, run in the source directory
  const char* type;   // the attribute column's text
  bool subdirectory;  // whether DIR/FILE.TXT can be stored
};

const ArchiveKind kKinds[] = {
    {"t.zip", "zip", "zip -q -X ../arch/t.zip DIR/FILE.TXT Other.txt BIG.DAT", "*ZIP", true},
    {"t.arj", "arj", "arj a -i ../arch/t.arj DIR/FILE.TXT Other.txt BIG.DAT >/dev/null", "*ARJ",
     true},
    {"t.lzh", "jlha", "jlha a ../arch/t.lzh DIR/FILE.TXT Other.txt BIG.DAT >/dev/null", "*LZH",
     true},
    {"t.arc", "arc", "arc a ../arch/t.arc BIG.DAT Other.txt >/dev/null", "*ARC", false},
};

// The source files, stamped on even seconds (the packed time's resolution):
//   DIR/FILE.TXT  "hello budget world"  15 June 1999 10:20:30
//   Other.txt     "other text"           3 February 2001 4:05:06
//   BIG.DAT       5000 x                 3 February 2001 4:05:06
class ArchiveTest : public ::testing::TestWithParam<ArchiveKind> {
 protected:
  void SetUp() override {
    tree.dir("arch");
    tree.dir("tmp");
    tree.file("src/DIR/FILE.TXT", "hello budget world\n");
    tree.file("src/Other.txt", "other text\n");
    tree.sizedFile("src/BIG.DAT", 5000);
    tree.setTime("src/DIR/FILE.TXT", 1999, 6, 15, 10, 20, 30);
    tree.setTime("src/Other.txt", 2001, 2, 3, 4, 5, 6);
    tree.setTime("src/BIG.DAT", 2001, 2, 3, 4, 5, 6);
  }

  // Makes the parameter's archive; false when its tool is missing.
  bool make() {
    const ArchiveKind& kind = GetParam();
    if (!onPath(kind.tool)) return false;
    std::string command = "cd '" + tree.path("src") + "' && " + kind.make;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return true;
  }

  testkit::RunResult search(std::vector<std::string> args) {
    RunOptions options;
    options.env["QRYTMP"] = tree.path("tmp");
    return runQryOn("C:=" + tree.path("arch"), args, options);
  }

  std::string line(const std::string& name, const std::string& size, const std::string& stamp) {
    return std::string(GetParam().file) + "\\" + name + " " + size + " " + stamp + " " +
           GetParam().type + "\n";
  }

  testkit::TempTree tree;
};

#define MAKE_OR_SKIP()                                                   \
  do {                                                                   \
    if (!make()) GTEST_SKIP() << GetParam().tool << " is not installed"; \
  } while (0)

TEST_P(ArchiveTest, ListsMembersUnderTheirOwnNamesSizesAndStamps) {
  MAKE_OR_SKIP();
  auto r = search({"C:\\*.*", "/z.", "/fpZ\\N_S_D_T_A", "/fs!"});
  std::string expected;
  const std::string old = "6-15-99 10:20:30";
  const std::string recent = "2-3-1 4:05:06";
  if (GetParam().subdirectory) {
    expected = line("FILE.TXT", "19", old) + line("Other.txt", "11", recent) +
               line("BIG.DAT", "5000", recent);
  } else {
    expected = line("BIG.DAT", "5000", recent) + line("Other.txt", "11", recent);
  }
  EXPECT_EQ(expected, r.out) << r.err;
  EXPECT_EQ(1, r.exitCode);
}

TEST_P(ArchiveTest, FiltersMembersByNameSizeAndDate) {
  MAKE_OR_SKIP();
  static const struct {
    std::vector<std::string> args;
    const char* withPaths;
    const char* without;
  } cases[] = {
      {{"C:\\*.TXT"}, "FILE.TXT\nOther.txt\n", "Other.txt\n"},
      {{"C:\\*.*", "/s1K-"}, "BIG.DAT\n", "BIG.DAT\n"},
      {{"C:\\*.*", "/d-12/31/1999"}, "FILE.TXT\n", ""},
      {{"C:\\*.*", "/s-100", "/d1/1/2000-"}, "Other.txt\n", "Other.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"/z.", "/fpN", "/fs!"});
    auto r = search(args);
    EXPECT_EQ(GetParam().subdirectory ? c.withPaths : c.without, r.out) << r.err;
  }
}

TEST_P(ArchiveTest, FindsTextInsideMembersByExtraction) {
  MAKE_OR_SKIP();
  // ZIP and LZH are read in process; ARC and ARJ need an outside program.
  const std::string tool = GetParam().tool;
  if ((tool == "arc" || tool == "arj") && !onPath("unar") && !onPath(tool.c_str()))
    GTEST_SKIP() << "no program extracts " << tool;
  // Stored compressed, so only an extracted copy shows the text.
  auto r = search({"C:\\*.*", "/z.", "/$xxxxxxxxxxxxxxxx", "/fpN"});
  EXPECT_EQ("BIG.DAT\n", r.out.substr(0, r.out.find('\n') + 1)) << r.out << r.err;
  EXPECT_NE(std::string::npos,
            r.out.find("1 archive file searched.  1 file found in 1 archive file."))
      << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("could not be extracted")) << r.out;
  std::string scanned =
      GetParam().subdirectory ? "Scanned contents of 3 files." : "Scanned contents of 2 files.";
  EXPECT_NE(std::string::npos, r.out.find(scanned)) << r.out;

  r = search({"C:\\*.*", "/z.", "/$budget,OTHER", "/fpN", "/fs!"});
  EXPECT_EQ(GetParam().subdirectory ? "FILE.TXT\nOther.txt\n" : "Other.txt\n", r.out) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp"))) << "temporary copies are removed";
}

INSTANTIATE_TEST_SUITE_P(Tools, ArchiveTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ArchiveKind>& param) {
                           return std::string(param.param.tool);
                         });

// Archives written byte by byte: no tools needed.
class HandMadeArchiveTest : public ::testing::Test {
 protected:
  testkit::RunResult search(std::vector<std::string> args) {
    RunOptions options;
    options.env["QRYTMP"] = tree.path("tmp");
    return runQryOn("C:=" + tree.path("root"), args, options);
  }
  testkit::TempTree tree;
};

TEST_F(HandMadeArchiveTest, ZooMembersAreSearchedProgramArchiveMembersAreNot) {
  if (!onPath("unar")) GTEST_SKIP() << "unar is not installed";
  tree.dir("tmp");
  tree.file("root/t.zoo", test_archives::zoo({{"ONE.TXT", "one"}, {"TWO.TXT", "two"}}));
  tree.file("root/p.com", test_archives::xeq({{"PROG", "one"}}));
  auto r = search({"C:\\*.*", "/z.", "/$one", "/fpZ\\N"});
  EXPECT_EQ(1, r.exitCode) << r.out << r.err;
  EXPECT_EQ(0u, r.out.find("t.zoo\\ONE.TXT\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("2 archive files searched.  1 file found")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("1 file could not be extracted from archives.  \n"))
      << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
}

// The types libarchive lists, typed by signature whatever their names say.
TEST_F(HandMadeArchiveTest, TarsJarsAndCompressedFilesBySignature) {
  if (!onPath("tar") || !onPath("gzip") || !onPath("zip"))
    GTEST_SKIP() << "tar, gzip or zip missing";
  tree.file("src/lib/Main.class", "class with needle inside");
  tree.file("src/lib/Other.class", "nothing here");
  tree.file("src/notes.txt", "a needle in a text");
  tree.setTime("src/lib/Main.class", 2001, 2, 3, 4, 5, 6);
  tree.dir("root");
  const std::string src = tree.path("src");
  const std::string root = tree.path("root");
  std::string make = "cd '" + src + "' && tar czf '" + root + "/t.tgz' lib && zip -qr '" + root +
                     "/app.jar' lib && tar cf '" + root +
                     "/lying.zip' lib && gzip -c notes.txt > '" + root +
                     "/notes.txt.gz' && cp notes.txt '" + root + "/text.jar'";
  ASSERT_EQ(0, std::system(make.c_str()));

  auto r = search({"C:\\*.*", "/z.JAR", "/fpZ\\N_A", "/fs!"});
  EXPECT_EQ("app.jar\\Main.class *ZIP\napp.jar\\Other.class *ZIP\n", r.out) << r.err;

  // The list names whole extensions: "TGZ" is not "GZ".
  r = search({"C:\\*.*", "/z.TGZ", "/$needle", "/fpZ\\N_S_A", "/fs!"});
  EXPECT_EQ("t.tgz\\Main.class 24 *TAR\n", r.out) << r.err;
  r = search({"C:\\*.*", "/z.TGZ,GZ", "/$needle", "/fpZ\\N_S_A", "/fs!"});
  EXPECT_EQ("notes.txt.gz\\notes.txt 18 *GZ^\nt.tgz\\Main.class 24 *TAR\n", r.out) << r.err;
  r = search({"C:\\*.*", "/z.TGZ", "/$needle", "/fpN_D", "/fs!"});
  EXPECT_NE(std::string::npos, r.out.find("Main.class 2-3-1\n")) << r.out;

  r = search({"C:\\*.*", "/z.ZIP,GZ", "/$needle", "/fpZ\\N_A", "/fs!"});
  EXPECT_EQ("lying.zip\\Main.class *TAR\nnotes.txt.gz\\notes.txt *GZ^\n", r.out) << r.err;

  // /z* looks at every file's signature; stored paths show with /fh.
  r = search({"C:\\*.*", "/z.*", "/$needle", "/fh", "/fs!"});
  EXPECT_EQ(root + "/app.jar:lib/Main.class\n" + root + "/lying.zip:lib/Main.class\n" + root +
                "/notes.txt.gz:notes.txt\n" + root + "/t.tgz:lib/Main.class\n",
            r.out)
      << r.err;
}

// Members are scanned in the same chunks as files: a text across the first
// chunk's end is found, and "=#n" stops the scan after n bytes.
TEST_F(HandMadeArchiveTest, MemberScansKeepTheChunkOverlapAndTheLimit) {
  if (!onPath("zip")) GTEST_SKIP() << "zip is not installed";
  tree.file("src/edge.txt", std::string(32765, 'x') + "needle" + std::string(100, 'y'));
  tree.file("src/late.txt", std::string(50000, 'x') + "needle");
  tree.dir("root");
  std::string make = "cd '" + tree.path("src") + "' && zip -q ../root/t.zip edge.txt late.txt";
  ASSERT_EQ(0, std::system(make.c_str()));
  auto r = search({"C:\\*.*", "/z.", "/$needle", "/fpN", "/fs!"});
  EXPECT_EQ("edge.txt\nlate.txt\n", r.out) << r.err;
  r = search({"C:\\*.*", "/z.", "/$=#40000needle", "/fpN", "/fs!"});
  EXPECT_EQ("edge.txt\n", r.out) << r.err;
  r = search({"C:\\*.*", "/z.", "/$=!needle", "/fpN", "/fs!"});
  EXPECT_EQ("", r.out) << r.err;
}

// A temporary directory swapped for a link while the archive is extracted:
// the program (here a stand-in for unar) writes into the directory it was
// started in, the search reads only what was written there, and nothing is
// left behind.
TEST_F(HandMadeArchiveTest, SwappedTemporaryDirectoryIsNeverFollowed) {
  tree.dir("tmp");
  tree.dir("bin");
  tree.dir("moved");
  tree.file("victim/IN.TXT", "decoy\n");
  tree.file("root/a.arc", test_archives::arc({{"IN.TXT", "needle"}}));
  const std::string tmp = tree.path("tmp");
  // The second process: moves the fresh directory away, puts a link to the
  // victim in its place, then writes the member into ".".
  tree.file("bin/unar", "#!/bin/sh\nfor d in '" + tmp + "'/qry*; do mv \"$d\" '" +
                            tree.path("moved") + "/'; ln -s '" + tree.path("victim") +
                            "' \"$d\"; done\nprintf 'needle\\n' > IN.TXT\n");
  tree.setMode("bin/unar", 0755);
  RunOptions options;
  options.env["QRYTMP"] = tmp;
  options.env["PATH"] = tree.path("bin") + ":/usr/bin:/bin";
  auto found =
      runQryOn("C:=" + tree.path("root"), {"C:\\*.*", "/z.", "/$needle", "/fpN", "/fs!"}, options);
  EXPECT_EQ("IN.TXT\n", found.out) << found.err;
  auto decoy =
      runQryOn("C:=" + tree.path("root"), {"C:\\*.*", "/z.", "/$decoy", "/fpN", "/fs!"}, options);
  EXPECT_EQ("", decoy.out) << decoy.err;
  EXPECT_EQ("decoy\n", testkit::readFile(tree.path("victim/IN.TXT")));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(tree.path("victim")), {}));
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  for (const auto& moved : std::filesystem::directory_iterator(tree.path("moved")))
    EXPECT_TRUE(std::filesystem::is_empty(moved.path())) << moved.path();
}

TEST_F(HandMadeArchiveTest, ExtensionListAndColumnLayout) {
  std::string zip = test_archives::zip({{"DIR/IN.TXT", "12345"}});
  tree.file("root/a.zip", zip);
  tree.file("root/b.pak", zip);
  tree.file("root/c.arj",
            test_archives::arjHeader("IN.ARJ", 0, "1", 0, 0, 0x18216000) + test_archives::arjEnd());
  tree.symlink("root/gone.zip", "nowhere");

  auto r = search({"C:\\*.*", "/z.", "/fpZ\\N", "/fs!"});
  EXPECT_EQ("a.zip\\IN.TXT\nc.arj\\IN.ARJ\n", r.out);
  EXPECT_EQ(std::string::npos, r.err.find("b.pak"));
  EXPECT_NE(std::string::npos, r.err.find("Cannot open archive C:\\gone.zip for input.\n"))
      << r.err;

  r = search({"C:\\*.*", "/z.ZIP", "/fpZ\\N", "/fs!"});
  EXPECT_EQ("a.zip\\IN.TXT\n", r.out) << r.err;

  // Members show their archive's type and name in the column layout.
  r = search({"C:\\IN.*", "/z", "/fs!"});
  EXPECT_NE(std::string::npos, r.out.find("IN.TXT      5   1-1-92 12:00 *ZIP C:\\ [a.zip]\n"))
      << r.out;
  EXPECT_NE(std::string::npos, r.out.find("IN.ARJ      1   1-1-92 12:00 *ARJ C:\\ [c.arj]\n"))
      << r.out;
}

// Extraction with an archiver that is slow or planted: three archives, so a
// search that missed a break would go on to the others.
class ExtractionSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("tmp");
    tree.dir("bin");
    for (const char* name : {"root/a.arc", "root/b.arc", "root/c.arc"})
      tree.file(name, test_archives::arc({{"IN.TXT", "needle"}}));
  }
  // An unar on PATH before the real one; it notes that it ran.
  void fakeUnar(const std::string& body) {
    tree.file("bin/unar", "#!/bin/sh\necho ran >> " + tree.path("ran") + "\n" + body + "\n");
    tree.setMode("bin/unar", 0755);
  }
  RunOptions options() {
    RunOptions o;
    o.env["QRYDRIVES"] = "C:=" + tree.path("root");
    o.env["QRYTMP"] = tree.path("tmp");
    o.env["PATH"] = tree.path("bin") + ":" + std::getenv("PATH");
    return o;
  }
  std::string ran() { return testkit::readFile(tree.path("ran")); }

  testkit::TempTree tree;
};

TEST_F(ExtractionSignalTest, CtrlCDuringAnArchiverEndsTheSearch) {
  fakeUnar("sleep 5");
  PtySession pty({"C:\\*.*", "/z.", "/$needle", "/fs!"}, options());
  for (int i = 0; i < 3000 && ran().empty(); ++i) usleep(10000);
  ASSERT_EQ("ran\n", ran()) << pty.screen();
  pty.send("\x03");
  EXPECT_EQ(100, pty.wait()) << pty.screen();
  EXPECT_NE(std::string::npos, pty.screen().find("* Search aborted before complete."))
      << pty.screen();
  EXPECT_EQ("ran\n", ran()) << "no archiver after the break";
  EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
}

TEST_F(ExtractionSignalTest, EndSignalsDuringExtractionLeaveNoTemporaryDirectory) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    (void)std::remove(tree.path("ran").c_str());  // not there the first time
    // The archiver ends its parent, the search, and keeps writing; once the
    // search is gone (killed with the test, say), it stops soon after.
    fakeUnar("kill -" + std::to_string(sig) +
             " $PPID\nn=0\nwhile [ $n -lt 1000 ]; do : > IN.TXT; kill -0 $PPID 2>/dev/null || "
             "n=$((n+1)); done");
    auto r = runQry({"C:\\*.*", "/z.", "/$needle", "/fs!"}, options());
    EXPECT_EQ(128 + sig, r.exitCode) << r.err;
    EXPECT_EQ("ran\n", ran());
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
  }
}

// unar planted in the current directory and beside the archives, with "."
// and an empty entry in PATH: only the one along PATH's absolute entries
// runs.
TEST_F(ExtractionSignalTest, PlantedArchiversNeverRun) {
  if (!onPath("unar")) GTEST_SKIP() << "unar is not installed";
  const std::string plant = "#!/bin/sh\ntouch " + tree.path("MARK") + "\n";
  for (const char* where : {"work/unar", "root/unar"}) {
    tree.file(where, plant);
    tree.setMode(where, 0755);
  }
  RunOptions o = options();
  o.env["PATH"] = ".::" + std::string(std::getenv("PATH"));
  o.workingDirectory = tree.path("work");
  auto r =
      runQryOn("C:=" + tree.path("root"), {"C:\\*.*", "/z.", "/$needle", "/fpZ\\N", "/fs!"}, o);
  EXPECT_EQ("a.arc\\IN.TXT\nb.arc\\IN.TXT\nc.arc\\IN.TXT\n", r.out) << r.err;
  EXPECT_FALSE(std::filesystem::exists(tree.path("MARK")));
}

}  // namespace

// What the listing shows of members, one line each: name, size, date, time.
class ListingTest : public HandMadeArchiveTest {
 protected:
  bool make(const std::string& command) {
    tree.dir("root");
    std::string line = "cd '" + tree.path("src") + "' && " + command;
    return std::system(line.c_str()) == 0;
  }
};

// Written to a pipe, a ZIP's local headers carry no sizes (data
// descriptors follow the data): only the central directory lists them.
TEST_F(ListingTest, StreamedZipListsWhatItsCentralDirectoryHolds) {
  if (!onPath("python3")) GTEST_SKIP() << "python3 missing";
  tree.dir("src");
  ASSERT_TRUE(
      make("python3 -c '"
           "import sys, zipfile\n"
           "with zipfile.ZipFile(sys.stdout.buffer, \"w\") as z:\n"
           "  a = zipfile.ZipInfo(\"dir/alpha.txt\", (2024, 3, 5, 10, 20, 30))\n"
           "  a.compress_type = zipfile.ZIP_DEFLATED\n"
           "  z.writestr(a, \"alpha \" * 100)\n"
           "  z.writestr(zipfile.ZipInfo(\"dir/\", (2024, 3, 5, 10, 20, 30)), \"\")\n"
           "  z.writestr(zipfile.ZipInfo(\"Beta Long Name.bin\", (2019, 12, 31, 23, 59, 58)),"
           " bytes(range(256)) * 3)\n"
           "' | cat > ../root/streamed.zip"));
  // As 7zz l lists them (the directory entry aside).
  auto r = search({"C:\\*.*", "/z.", "/fpN_S_D_T", "/fs!"});
  EXPECT_EQ(
      "alpha.txt 600 3-5-24 10:20:30\n"
      "Beta Long Name.bin 768 12-31-19 23:59:58\n",
      r.out)
      << r.err;
}

// A ZIP stored inside a ZIP is one member; its own members are not the
// outer archive's.
TEST_F(ListingTest, StoredZipInsideAZipIsOneMember) {
  if (!onPath("zip")) GTEST_SKIP() << "zip missing";
  tree.file("src/a.txt", "one\n");
  tree.file("src/b.txt", "two two\n");
  tree.file("src/c.txt", "x");
  tree.setTime("src/a.txt", 2021, 6, 7, 8, 9, 10);
  tree.setTime("src/b.txt", 2021, 6, 7, 8, 9, 10);
  tree.setTime("src/c.txt", 2020, 2, 2, 2, 2, 2);
  ASSERT_TRUE(make("zip -q -X -0 inner.zip a.txt b.txt"));
  tree.setTime("src/inner.zip", 2022, 1, 2, 3, 4, 6);
  // Written whole by zip, and to a pipe by a writer that leaves the local
  // headers' sizes 0 (data descriptors).
  ASSERT_TRUE(make("zip -q -X -0 ../root/outer.zip inner.zip c.txt"));
  if (!onPath("python3")) GTEST_SKIP() << "python3 missing";
  ASSERT_TRUE(
      make("python3 -c '"
           "import sys, zipfile\n"
           "with zipfile.ZipFile(sys.stdout.buffer, \"w\") as z:\n"
           "  z.writestr(zipfile.ZipInfo(\"inner.zip\", (2022, 1, 2, 3, 4, 6)),"
           " open(\"inner.zip\", \"rb\").read())\n"
           "  z.writestr(zipfile.ZipInfo(\"c.txt\", (2020, 2, 2, 2, 2, 2)), \"x\")\n"
           "' | cat > ../root/piped.zip"));
  const auto innerSize = std::filesystem::file_size(tree.path("src/inner.zip"));
  const std::string members = "inner.zip " + std::to_string(innerSize) +
                              " 1-2-22 3:04:06\n"
                              "c.txt 1 2-2-20 2:02:02\n";
  auto r = search({"C:\\*.*", "/z.", "/fpN_S_D_T", "/fs!"});
  EXPECT_EQ(members + members, r.out) << r.err;
}
