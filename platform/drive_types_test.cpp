/*
 * Tests the mountinfo parser and findMount on a fixed sample text, the file-system type lists, and
 * the real mount table and pseudo mount sets against stat and the live table. Drive classification
 * is tested twice: once through a fake probe installed with setDriveTypeProbe, and once through
 * the real probe on a temporary directory mapped as a drive. A test that depends on the live table
 * skips when the fixture's file system cannot be matched to it. Each drive test replaces the
 * global drive map through loadDriveMap, and the probe test puts the real probe back at its end.
 */
#include "platform/drive_types.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "platform/drives.h"
#include "tests/testkit/fixture.h"

namespace {

using platform::MountEntry;

// Valid lines cover optional fields, a bind mount with root /srv, an escaped blank and tab, and
// two mounts on /media/cd. The malformed lines are a short line, a non-numeric device and a line
// with no dash, and the last line has no newline.
const char kSampleMountInfo[] =
    "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "40 27 8:2 / /home rw shared:5 master:2 - ext4 /dev/sda2 rw\n"
    "41 27 8:2 /srv /srv/data rw - ext4 /dev/sda2 rw\n"
    "42 40 0:50 / /home/me/My\\040Share rw - cifs //server/share\\040x rw\n"
    "43 27 11:0 / /media/cd rw - iso9660 /dev/sr0 ro\n"
    "44 27 0:60 / /run/user\\0111000 rw - tmpfs tmpfs rw\n"
    "garbage line\n"
    "45 27 x:y / /bad rw - ext4 /dev/bad rw\n"
    "46 27 0:61 / /no-dash rw ext4 /dev/x rw\n"
    "47 27 0:70 / /media/cd rw - udf /dev/sr1 ro";

// Builds devices with makedev just as parseDevice does, so expected and parsed values compare
// equal.
std::uint64_t dev(unsigned major, unsigned minor) { return makedev(major, minor); }

TEST(MountInfo, ParsesFieldsAndDecodesEscapes) {
  std::vector<MountEntry> table = platform::parseMountInfo(kSampleMountInfo);
  static const struct {
    const char* mountPoint;
    const char* fsType;
    const char* source;
    unsigned major, minor;
  } expected[] = {
      {"/", "ext4", "/dev/vda", 254, 0},
      {"/proc", "proc", "proc", 0, 20},
      {"/home", "ext4", "/dev/sda2", 8, 2},
      {"/srv/data", "ext4", "/dev/sda2", 8, 2},
      {"/home/me/My Share", "cifs", "//server/share x", 0, 50},
      {"/media/cd", "iso9660", "/dev/sr0", 11, 0},
      {"/run/user\t1000", "tmpfs", "tmpfs", 0, 60},
      {"/media/cd", "udf", "/dev/sr1", 0, 70},
  };
  // The three malformed lines are dropped, leaving 8 of the 11 lines in their original order.
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(expected[i].mountPoint);
    EXPECT_EQ(table[i].mountPoint, expected[i].mountPoint);
    EXPECT_EQ(table[i].fsType, expected[i].fsType);
    EXPECT_EQ(table[i].source, expected[i].source);
    EXPECT_EQ(table[i].device, dev(expected[i].major, expected[i].minor));
  }
}

TEST(MountInfo, FindsTheMountByDeviceThenByLongestPrefix) {
  std::vector<MountEntry> table = platform::parseMountInfo(kSampleMountInfo);
  static const struct {
    const char* path;
    std::uint64_t device;
    const char* mountPoint;
    const char* fsType;
  } cases[] = {
      {"/home/me/docs", dev(8, 2), "/home", "ext4"},
      {"/srv/data/x", dev(8, 2), "/srv/data", "ext4"},      // same device, longer prefix
      {"/somewhere/else", dev(8, 2), "/srv/data", "ext4"},  // device known, no prefix
      {"/home/me/My Share/f", dev(0, 50), "/home/me/My Share", "cifs"},
      {"/home/me/My Share/f", 0, "/home/me/My Share", "cifs"},
      {"/home/me/My Sharex", 0, "/home", "ext4"},            // a prefix must end at a slash
      {"/media/cd/readme", dev(99, 1), "/media/cd", "udf"},  // the later mount hides
      {"/media/cd/readme", dev(11, 0), "/media/cd", "iso9660"},
      {"/opt", dev(99, 1), "/", "ext4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const MountEntry* m = platform::findMount(table, c.path, c.device);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mountPoint, c.mountPoint);
    EXPECT_EQ(m->fsType, c.fsType);
  }
  // An empty table yields nullptr.
  EXPECT_EQ(platform::findMount({}, "/x", 0), nullptr);
}

TEST(MountInfo, RealTableAgreesWithStat) {
  testkit::TempTree tree;
  struct stat st;
  ASSERT_EQ(stat(tree.root().c_str(), &st), 0);
  const std::vector<MountEntry>& table = platform::mountTable();
  bool listed = false;
  for (const MountEntry& e : table) listed = listed || e.device == st.st_dev;
  // Skips when no listed entry has the fixture directory's device, because the device match below
  // could then not be checked.
  if (!listed) GTEST_SKIP() << "the file system of the fixture reports no listed device";
  const MountEntry* m = platform::mountFor(tree.root());
  ASSERT_NE(m, nullptr);
  // With a listed device, findMount returns a same-device entry whether or not its mount point
  // covers the path.
  EXPECT_EQ(m->device, static_cast<std::uint64_t>(st.st_dev));
}

// "nfsd" and "" must match no list, and plain "fuse" is not counted as network.
TEST(FileSystemTypes, Classes) {
  static const struct {
    const char* type;
    bool cdrom, network, ram, pseudo;
  } cases[] = {
      {"ext4", false, false, false, false},      {"iso9660", true, false, false, false},
      {"udf", true, false, false, false},        {"nfs4", false, true, false, false},
      {"cifs", false, true, false, false},       {"9p", false, true, false, false},
      {"fuse.sshfs", false, true, false, false}, {"fuse.rclone", false, true, false, false},
      {"fuse", false, false, false, false},      {"fuse.ntfs-3g", false, false, false, false},
      {"tmpfs", false, false, true, false},      {"ramfs", false, false, true, false},
      {"proc", false, false, false, true},       {"sysfs", false, false, false, true},
      {"cgroup2", false, false, false, true},    {"binfmt_misc", false, false, false, true},
      {"nfsd", false, false, false, false},      {"", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(platform::isCdromFsType(c.type), c.cdrom);
    EXPECT_EQ(platform::isNetworkFsType(c.type), c.network);
    EXPECT_EQ(platform::isRamFsType(c.type), c.ram);
    EXPECT_EQ(platform::isPseudoFsType(c.type), c.pseudo);
  }
}

TEST(PseudoMountPoints, ComeFromTheRealTable) {
  testkit::TempTree tree;
  // An ordinary temporary directory is not a pseudo mount point.
  EXPECT_FALSE(platform::isPseudoMountPoint(tree.root()));
  for (const MountEntry& e : platform::mountTable()) {
    if (!platform::isPseudoFsType(e.fsType) || e.mountPoint == "/") continue;
    SCOPED_TRACE(e.mountPoint);
    EXPECT_TRUE(platform::isPseudoMountPoint(e.mountPoint));
    // Computes the parent separately from parentOf, mapping a top-level mount such as "/proc" to
    // "/".
    std::string parent = e.mountPoint.substr(0, e.mountPoint.rfind('/'));
    EXPECT_TRUE(platform::holdsPseudoMountPoint(parent.empty() ? "/" : parent));
    EXPECT_FALSE(platform::isPseudoMountPoint(e.mountPoint + "/x"));
  }
}

// Answers from the letter alone, so each expected row depends only on that letter and on whether
// its drive exists.
class FakeProbe : public platform::DriveTypeProbe {
 public:
  bool isCdrom(char letter) override { return letter == 'R'; }
  bool isNetwork(char letter) override { return letter == 'N'; }
  bool isRam(char letter) override { return letter == 'M'; }
  bool isSubstitute(char letter) override { return letter == 'S'; }
};

TEST(DriveTypes, ProbeSeamAnswersForExistingDrivesOnly) {
  testkit::TempTree tree;
  tree.dir("d");
  const std::string d = tree.path("d");
  // "S=" without a colon checks that loadDriveMap treats the colon as optional.
  platform::loadDriveMap(("C:=" + d + ";R:=" + d + ";N:=" + d + ";M:=" + d + ";S=" + d).c_str(),
                         tree.root());
  FakeProbe probe;
  platform::setDriveTypeProbe(&probe);
  static const struct {
    char letter;
    bool cdrom, network, ram, substitute;
  } cases[] = {
      {'C', false, false, false, false}, {'R', true, false, false, false},
      {'n', false, true, false, false},  {'M', false, false, true, false},
      {'S', false, false, false, true},  {'Q', false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(platform::isCdromDrive(c.letter), c.cdrom);
    EXPECT_EQ(platform::isNetworkDrive(c.letter), c.network);
    EXPECT_EQ(platform::isRamDrive(c.letter), c.ram);
    EXPECT_EQ(platform::isSubstitute(c.letter), c.substitute);
  }
  // The probe is not asked about a letter that does not exist.
  platform::loadDriveMap(("C:=" + d).c_str(), tree.root());
  EXPECT_FALSE(platform::isNetworkDrive('N'));
  // Restores the real probe so later tests classify drives from the mount table.
  platform::setDriveTypeProbe(nullptr);
}

// A plain directory inside the fixture is not a mount point, so the real probe calls it a
// substitute unless it sits on a network file system.
TEST(DriveTypes, RealProbeTakesAFixtureDirectoryForASubstitute) {
  testkit::TempTree tree;
  tree.dir("d");
  platform::loadDriveMap(("D:=" + tree.path("d")).c_str(), tree.root());
  const MountEntry* m = platform::mountFor(tree.path("d"));
  if (m != nullptr && platform::isNetworkFsType(m->fsType))
    GTEST_SKIP() << "fixtures live on a network file system";
  EXPECT_TRUE(platform::isSubstitute('D'));
  EXPECT_FALSE(platform::isNetworkDrive('D'));
  EXPECT_FALSE(platform::isCdromDrive('D'));
  // Whether D is a RAM drive depends on whether the fixture lives on tmpfs or ramfs.
  EXPECT_EQ(platform::isRamDrive('D'), m != nullptr && platform::isRamFsType(m->fsType));
  EXPECT_FALSE(platform::isSubstitute('E'));
  EXPECT_TRUE(platform::isFloppyLetter('a'));
  EXPECT_TRUE(platform::isFloppyLetter('B'));
  EXPECT_FALSE(platform::isFloppyLetter('C'));
}

TEST(DriveTypes, SpaceFigures) {
  testkit::TempTree tree;
  tree.dir("d");
  platform::loadDriveMap(("D:=" + tree.path("d")).c_str(), tree.root());
  EXPECT_GT(platform::allocationUnit('D'), 0u);
  // D's root lies on the same file system as the fixture root, so both report the same fragment
  // size.
  EXPECT_EQ(platform::allocationUnit('D'), platform::allocationUnitOfPath(tree.root()));
  EXPECT_GT(platform::freeSpace('D'), 0u);
  // freeSpace is f_bavail * f_frsize, so it is always a whole number of allocation units.
  EXPECT_EQ(platform::freeSpace('D') % platform::allocationUnit('D'), 0u);
  EXPECT_EQ(platform::allocationUnit('E'), 0u);
  EXPECT_EQ(platform::freeSpace('E'), 0u);
  // statvfs fails on a missing path, which reads as 0.
  EXPECT_EQ(platform::freeSpaceOfPath(tree.path("missing")), 0u);
}

}  // namespace
