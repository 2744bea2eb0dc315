#include "cmdline/drive_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "core/run_state.h"
#include "core/settings.h"
#include "platform/drive_types.h"
#include "platform/drives.h"
#include "tests/testkit/fixture.h"

namespace {

// Drive types by letter lists, in place of the mount table.
class FakeProbe : public platform::DriveTypeProbe {
 public:
  std::string cdrom, network, ram, substitute;
  bool isCdrom(char letter) override { return has(cdrom, letter); }
  bool isNetwork(char letter) override { return has(network, letter); }
  bool isRam(char letter) override { return has(ram, letter); }
  bool isSubstitute(char letter) override { return has(substitute, letter); }

 private:
  static bool has(const std::string& set, char letter) {
    return set.find(letter) != std::string::npos;
  }
};

class DriveSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::setDriveTypeProbe(&probe_); }
  void TearDown() override {
    platform::setDriveTypeProbe(nullptr);
    platform::loadDriveMap(nullptr, "/");
  }

  // Maps each "X=dir" entry of spec (";"-separated) to a directory of the
  // fixture tree, made on the way; cwd is relative to the tree too.
  void mapDrives(const std::string& spec, const std::string& cwd = "") {
    std::string map;
    std::size_t i = 0;
    while (i < spec.size()) {
      std::size_t j = spec.find(';', i);
      if (j == std::string::npos) j = spec.size();
      std::string entry = spec.substr(i, j - i);
      i = j + 1;
      std::string dir = entry.substr(2);
      std::string host = dir == "-" ? tree_.path("missing") : tree_.dir(dir);
      map += entry.substr(0, 2) + host + ";";
    }
    ASSERT_TRUE(platform::loadDriveMap(map.c_str(), tree_.path(cwd)).empty());
  }

  std::string select(const char* spec, const char* start = "\\", bool recursive = true) {
    DriveSelection selection = selectDrives(spec, start, recursive, settings_, covered_);
    // The table holds exactly the letters of the list.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const bool listed = selection.driveList.find(letter) != std::string::npos;
      EXPECT_EQ(selection.item(letter) != nullptr, listed) << letter;
    }
    return selection.driveList;
  }

  const std::string& covered() const { return covered_; }

  Settings settings_;
  // The summary's list of drives left out as covered.
  std::string covered_;
  testkit::TempTree tree_;
  FakeProbe probe_;
};

TEST(ExpandDriveList, RangesAndDashesAtTheEnds) {
  static const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"", ""},
      {"CDE", "CDE"},
      {"c:d:", "CD"},
      {"A-D", "ABCD"},
      {"a-d", "ABCD"},
      {"AC-EG", "ACDEG"},
      {"D-A", "DA"},
      {"A-CE-G", "ABCEFG"},
      {"A-C-E", "ABCDE"},
      {"C:-E:", "CDE"},
      {"*U-Z", "*UVWXYZ"},
      // A dash with nothing before it starts at A, with nothing after it it
      // runs to Z; the wildcard is no range start.
      {"-D", "ABCD"},
      {"X-", "XYZ"},
      {"-", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"--", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"*-B", "*AB"},
      {"Y-*", "Y*"},
      {"1-3", "123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expandDriveList(c.text), c.expanded);
  }
}

TEST_F(DriveSelectionTest, ListsRangesAndTheWildcard) {
  // A: is mapped to a directory that does not exist; B: is a floppy letter.
  mapDrives("A=-;B=b;C=c;D=d;E=e;F=f;G=g;M=m;U=u;Z=z");
  static const struct {
    const char* spec;
    const char* wildcardList;  // the /:* list, or nullptr
    bool wildFloppy;
    const char* list;
  } cases[] = {
      {"C", nullptr, false, "C"},
      {"*", nullptr, false, "CDEFGMUZ"},
      {"*", nullptr, true, "BCDEFGMUZ"},
      {"*M", nullptr, false, "CDEFGUZ"},
      {"AD*FG", nullptr, false, "ADCEMUZ"},
      {"*UVWXYZ", nullptr, false, "CDEFGM"},
      {"*U-Z", nullptr, false, "CDEFGM"},
      // Named drives are taken whether or not they exist.
      {"A-D", nullptr, false, "ABCD"},
      {"AC-EG", nullptr, false, "ACDEG"},
      {"D-A", nullptr, false, "DA"},
      {"QC", nullptr, false, "QC"},
      {"Q*", nullptr, false, "QCDEFGMUZ"},
      // The /:* list replaces the drive types.
      {"*", "C-F", false, "CDEF"},
      {"*D", "C-F", false, "CEF"},
      {"G*", "c:e:", false, "GCE"},
      // What /:_AB* hands in for a name argument without a drive.
      {"AB*", nullptr, false, "ABCDEFGMUZ"},
      // Characters that are not letters stay for the search to report.
      {"C1*", nullptr, false, "C1DEFGMUZ"},
      {"C?D", nullptr, false, "C?D"},
      // A letter named again is searched once, where it first stands.
      {"CC", nullptr, false, "C"},
      {"C-DC", nullptr, false, "CD"},
      {"DCD*", nullptr, false, "DCEFGMUZ"},
      {"*", "C-FC", false, "CDEF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spec) + " /:*" + (c.wildcardList ? c.wildcardList : ""));
    settings_ = Settings();
    if (c.wildcardList != nullptr) settings_.wildcardDriveList = c.wildcardList;
    settings_.wildFloppy = c.wildFloppy;
    EXPECT_EQ(select(c.spec), c.list);
    EXPECT_EQ(covered(), "");
  }
}

TEST_F(DriveSelectionTest, ItemsRecordNameRootStartAndOrigin) {
  mapDrives("C=c;D=c/sub");
  DriveSelection selection = selectDrives("Q*", "\\WORK\\", false, settings_, covered_);
  EXPECT_EQ(selection.driveList, "QCD");
  const DriveItem* q = selection.item('Q');
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->isExplicit);
  EXPECT_EQ(q->name, "Q:");
  EXPECT_EQ(q->realRoot, "");
  const DriveItem* c = selection.item('c');
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->isExplicit);
  EXPECT_EQ(c->name, "C:");
  EXPECT_EQ(c->realRoot, "C:\\");
  EXPECT_EQ(c->startPath, "\\WORK\\");
  EXPECT_FALSE(c->recursive);
  EXPECT_EQ(makeDriveItem('d', true, "\\", true).realRoot, "C:\\sub\\");
}

TEST_F(DriveSelectionTest, WildcardDriveTypes) {
  mapDrives("B=b;C=c;D=d;E=e;F=f;G=g");
  probe_.network = "D";
  probe_.cdrom = "E";
  probe_.ram = "F";
  probe_.substitute = "G";
  static const struct {
    bool floppy, network, cdrom, ram, substitute;
    const char* list;
  } cases[] = {
      {false, true, true, true, true, "CDEFG"},
      {true, true, true, true, true, "BCDEFG"},
      // /:!N leaves out network drives but still takes the CD-ROM.
      {false, false, true, true, true, "CEFG"},
      // /:!fcn
      {false, false, false, true, true, "CFG"},
      {false, true, true, false, true, "CDEG"},
      {false, true, true, true, false, "CDEF"},
      {false, false, false, false, false, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    settings_ = Settings();
    Settings& s = settings_;
    s.wildFloppy = c.floppy;
    s.wildNetwork = c.network;
    s.wildCdrom = c.cdrom;
    s.wildRamDrive = c.ram;
    s.wildSubstitute = c.substitute;
    EXPECT_EQ(select("*"), c.list);
    // Named drives are never tested for their type.
    EXPECT_EQ(select("DEFG"), "DEFG");
  }
}

TEST_F(DriveSelectionTest, CoveredDrives) {
  static const struct {
    const char* map;
    const char* network;
    const char* spec;
    bool recursive;
    const char* list;
    const char* covered;
  } cases[] = {
      // E: is a directory of C: (a substituted drive).
      {"C=root;E=root/data", "", "*", true, "C", "E:,"},
      {"C=root;E=root/data", "", "*", false, "CE", ""},
      // A later drive that covers an earlier wildcard drive takes its place.
      {"C=root/data;E=root", "", "*", true, "E", "C:,"},
      // ... but a named drive is never dropped.
      {"C=root/data;E=root", "", "C*", true, "CE", ""},
      // A wildcard drive is compared with every named drive, also a later one.
      {"C=root/data;E=root/data", "", "E*", false, "E", "C:,"},
      // One directory under two letters: the second repeats the first.
      {"C=root/x;D=root/x", "", "*", false, "C", "D:,"},
      {"C=root/x;D=root/x;E=root/y", "", "*", true, "CE", "D:,"},
      // Two network drives on the same share.
      {"C=root/c;M=share;N=share", "MN", "*", true, "CM", "N:,"},
      // Siblings whose names share a prefix cover nothing.
      {"C=root/DATA;D=root/DATA2", "", "*", true, "CD", ""},
      // Several drives covered in one pass.
      {"D=root/a;E=root/b;F=root", "", "*", true, "F", "D:,E:,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " " + c.spec + (c.recursive ? " recursive" : ""));
    covered_.clear();
    mapDrives(c.map);
    probe_.network = c.network;
    EXPECT_EQ(select(c.spec, "\\", c.recursive), c.list);
    EXPECT_EQ(covered(), c.covered);
  }
}

TEST(IsCoveredBy, CanonicalStartDirectories) {
  static const struct {
    const char* rootA;
    const char* startA;
    const char* rootB;
    const char* startB;
    bool recursiveB;
    bool covered;
  } cases[] = {
      {"C:\\DATA\\", "\\", "C:\\", "\\", true, true},
      {"C:\\", "\\", "C:\\DATA\\", "\\", true, false},
      {"C:\\DATA\\", "\\", "C:\\", "\\", false, false},
      {"C:\\DATA\\", "\\", "C:\\DATA\\", "\\", false, true},
      {"C:\\DATA2\\", "\\", "C:\\DATA\\", "\\", true, false},
      {"C:\\DATA\\", "\\SUB\\", "C:\\", "\\DATA\\", true, true},
      {"C:\\DATA\\", "\\SUB", "C:\\", "\\DATA", true, true},
      {"C:\\", "\\SUBX", "C:\\", "\\SUB", true, false},
      {"C:\\DATA\\", "\\X\\..\\", "C:\\DATA\\", "\\", false, true},
      // ".." at the root stays there; ".config" is a name.
      {"C:\\DATA\\", "\\..\\..\\", "C:\\DATA\\", "\\", false, true},
      {"C:\\", "\\.config\\", "C:\\", "\\", true, true},
      {"C:\\", "\\", "C:\\", "\\.config\\", true, false},
      // A drive without a canonical root takes no part.
      {"", "\\", "", "\\", true, false},
      {"C:\\", "\\", "", "\\", true, false},
      {"", "\\", "C:\\", "\\", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rootA) + c.startA + " by " + c.rootB + c.startB);
    DriveItem a{"A:", c.rootA, false, c.startA, true};
    DriveItem b{"B:", c.rootB, false, c.startB, c.recursiveB};
    EXPECT_EQ(isCoveredBy(a, b), c.covered);
  }
}

TEST_F(DriveSelectionTest, RelativeStartUsesEachDrivesCurrentDirectory) {
  // The working directory is on E:, so C: and D: keep their own current
  // directories.
  mapDrives("C=root;D=root/data;E=root/other", "root/other");
  ASSERT_TRUE(platform::changeDirectory("C:\\data"));
  // C:.\ and D:.\ are one directory; C:.\ is not inside E:.
  EXPECT_EQ(select("*", ".\\", false), "CE");
  EXPECT_EQ(covered(), "D:,");
  covered_.clear();
  ASSERT_TRUE(platform::changeDirectory("C:\\"));
  EXPECT_EQ(select("*", ".\\", false), "CDE");
  EXPECT_EQ(covered(), "");
}

}  // namespace
