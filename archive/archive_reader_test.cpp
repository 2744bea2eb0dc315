#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "archive/test_archives.h"
#include "platform/dir_listing.h"
#include "tests/testkit/fixture.h"

namespace {

using test_archives::Bytes;
using test_archives::LzhExtension;
using test_archives::Member;

struct Listed {
  std::string name;
  std::uint64_t size = 0;
  std::string stored;
  std::uint16_t date = 0x1821;
  std::uint16_t time = 0x6000;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& m) {
  return out << "{" << m.name << ", " << m.size << ", " << m.stored << ", " << std::hex
             << m.date << ", " << m.time << std::dec << "}";
}

class ArchiveReaderTest : public ::testing::Test {
 protected:
  // Writes the file and reads its member directory; the type it was
  // detected as goes to *type. Fails the test when the listing does not end.
  std::vector<Listed> list(const std::string& fileName, const std::string& content,
                           ArchiveType* type = nullptr) {
    tree.file(fileName, content);
    ArchiveReader reader;
    reader.setDirectory("C:\\", tree.root());
    reader.setCandidate(ArchiveCandidate{fileName, content.size(), 0, 0, 0});
    std::vector<Listed> members;
    if (!reader.detectType()) {
      // Damage may leave no signature to go by.
      if (!allowUndetected) ADD_FAILURE() << fileName << " not detected";
      return members;
    }
    if (type != nullptr) *type = reader.type();
    EXPECT_TRUE(reader.open());
    FoundItem item;
    item.attributes = 0x20;
    while (reader.readNext(item)) {
      EXPECT_EQ(0, item.attributes);
      members.push_back({item.name, item.size, reader.storedName(), item.date, item.time});
      if (members.size() > content.size()) {
        ADD_FAILURE() << "member list does not end";
        break;
      }
    }
    EXPECT_FALSE(reader.readNext(item)) << "the end is final";
    reader.close();
    return members;
  }

  testkit::TempTree tree;
  bool allowUndetected = false;
};

TEST_F(ArchiveReaderTest, ZipListsFilesUnderTheirNamesWithoutPaths) {
  std::string inner = test_archives::zip({{"GHOST.TXT", "boo"}});
  std::string longName(256, 'x');
  std::string content = test_archives::zip({
      {"DIR/", ""},
      {"DIR/FILE.TXT", "hello", 0x5a8d, 0x9e33},
      {"old\\dos\\OLD.TXT", "12"},
      {"Long File Name.text", "abc"},
      {"DIR/" + longName, "too long"},
      {"INNER.ZIP", inner},
      {"LAST", ""},
  });
  ArchiveType type = ArchiveType::Xeq;
  EXPECT_EQ((std::vector<Listed>{
                {"FILE.TXT", 5, "DIR/FILE.TXT", 0x5a8d, 0x9e33},
                {"OLD.TXT", 2, "old\\dos\\OLD.TXT"},
                {"Long File Name.text", 3, "Long File Name.text"},
                {"INNER.ZIP", inner.size(), "INNER.ZIP"},
                {"LAST", 0, "LAST"},
            }),
            list("t.zip", content, &type));
  EXPECT_EQ(ArchiveType::Zip, type);
}

TEST_F(ArchiveReaderTest, ZipTakesLargeSizesFromTheZip64Field) {
  Bytes b;
  Bytes extra;
  extra.u16(1).u16(16).u64(5'000'000'000ULL).u64(3);
  b.u32(0x04034B50).u16(45).u16(0).u16(0).u16(0x6000).u16(0x1821).u32(0);
  b.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(7).u16(static_cast<unsigned>(extra.size()));
  b.text("BIG.DAT").text(extra.str()).text("abc");
  b.text(test_archives::zip({{"NEXT.TXT", "n"}}));
  EXPECT_EQ((std::vector<Listed>{{"BIG.DAT", 5'000'000'000ULL, "BIG.DAT"},
                                 {"NEXT.TXT", 1, "NEXT.TXT"}}),
            list("big.zip", b.str()));
}

// Streamed members have sizes only in the central directory; a stored ZIP
// member's own headers must not be taken for the archive's members.
TEST_F(ArchiveReaderTest, ZipListsItsCentralDirectory) {
  std::string inner = test_archives::zipStreamed({{"GHOST.TXT", "boo"}, {"GHOST2.TXT", "b"}});
  std::vector<Member> members = {
      {"dir/alpha.txt", std::string(600, 'a'), 0x5865, 0x528F},
      {"DIR/", ""},
      {"INNER.ZIP", inner},
      {"old\\dos\\OLD.TXT", "12"},
      {"Long File Name.text", "abc"},
  };
  const std::vector<Listed> expected = {
      {"alpha.txt", 600, "dir/alpha.txt", 0x5865, 0x528F},
      {"INNER.ZIP", inner.size(), "INNER.ZIP"},
      {"OLD.TXT", 2, "old\\dos\\OLD.TXT"},
      {"Long File Name.text", 3, "Long File Name.text"},
  };
  EXPECT_EQ(expected, list("t.zip", test_archives::zipStreamed(members)));
  // A self-extractor's program before the archive, and a comment after it
  // that holds a decoy end record.
  std::string decoy = "PK\x05\x06" + std::string(18, '\x7F');
  EXPECT_EQ(expected, list("sfx.zip", test_archives::zipStreamed(members, "MZ program", decoy)));
  EXPECT_EQ(std::vector<Listed>{}, list("empty.zip", test_archives::zipStreamed({})));
  // A directory stored without its trailing slash is known by its mode.
  std::string directory = test_archives::zipStreamed({{"bin", ""}, {"bin/tool", "t"}});
  std::size_t entry = directory.find("PK\x01\x02");
  directory[entry + 38 + 2] = '\xED';  // external attributes: mode 040755
  directory[entry + 38 + 3] = '\x41';
  EXPECT_EQ((std::vector<Listed>{{"tool", 1, "bin/tool"}}), list("d.zip", directory));
}

namespace {

// A one-member archive whose central directory entry escapes its sizes and
// local offset to a ZIP64 field, closed by a ZIP64 end record, its locator
// and the end record. The member's data is "abc".
struct Zip64Values {
  std::uint64_t size = 3;
  std::uint64_t compressed = 3;
  std::uint64_t localOffset = 0;
  std::uint64_t directoryOffset = 0;  // 0: where it is
  std::uint64_t entries = 1;
};

std::string zip64Archive(const Zip64Values& v) {
  Bytes local;
  local.u32(0x04034B50).u16(45).u16(0).u16(0).u16(0x6000).u16(0x1821).u32(0);
  local.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(7).u16(20).text("BIG.DAT");
  local.u16(1).u16(16).u64(3).u64(3).text("abc");
  Bytes extra;
  extra.u16(1).u16(24).u64(v.size).u64(v.compressed).u64(v.localOffset);
  Bytes central;
  central.u32(0x02014B50).u16(45).u16(45).u16(0).u16(0).u16(0x6000).u16(0x1821).u32(0);
  central.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(7).u16(static_cast<unsigned>(extra.size()));
  central.u16(0).u16(0).u16(0).u32(0).u32(0xFFFFFFFF).text("BIG.DAT").text(extra.str());
  std::uint64_t directoryAt = local.size();
  Bytes end64;
  end64.u32(0x06064B50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(v.entries).u64(v.entries);
  end64.u64(central.size()).u64(v.directoryOffset == 0 ? directoryAt : v.directoryOffset);
  Bytes tail;
  tail.u32(0x07064B50).u32(0).u64(directoryAt + central.size()).u32(1);
  tail.u32(0x06054B50).u16(0).u16(0).u16(0xFFFF).u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
  tail.u16(0);
  return local.str() + central.str() + end64.str() + tail.str();
}

}  // namespace

// Values at and past the bounds reject their entry (or, in the end
// records, the whole directory) without wrapping arithmetic.
TEST_F(ArchiveReaderTest, ZipBoundsZip64ValuesByTheFile) {
  constexpr std::uint64_t k2to63 = std::uint64_t{1} << 63;
  auto listed = [](std::uint64_t size) { return std::vector<Listed>{{"BIG.DAT", size, "BIG.DAT"}}; };
  const std::vector<Listed> none;
  // A directory none of whose entries can be read lists nothing: the local
  // headers are walked instead.
  const std::vector<Listed> localWalk = listed(3);
  const struct {
    const char* what;
    Zip64Values values;
    std::vector<Listed> expected;
  } cases[] = {
      {"large size", {5'000'000'000ULL, 3, 0, 0, 1}, listed(5'000'000'000ULL)},
      {"size 2^63 - 1", {k2to63 - 1, 3, 0, 0, 1}, listed(k2to63 - 1)},
      {"size 2^63", {k2to63, 3, 0, 0, 1}, localWalk},
      {"size 2^64 - 1", {~std::uint64_t{0}, 3, 0, 0, 1}, localWalk},
      {"compressed past the end", {3, 1000, 0, 0, 1}, localWalk},
      {"compressed 2^63", {3, k2to63, 0, 0, 1}, localWalk},
      {"compressed 2^64 - 1", {3, ~std::uint64_t{0}, 0, 0, 1}, localWalk},
      {"local offset past the end", {3, 3, 500, 0, 1}, localWalk},
      {"local offset 2^64 - 1", {3, 3, ~std::uint64_t{0}, 0, 1}, localWalk},
      {"directory offset 2^63", {3, 3, 0, k2to63, 1}, localWalk},
      {"directory offset past it", {3, 3, 0, 4000, 1}, localWalk},
      {"entry count 2^64 - 1", {3, 3, 0, 0, ~std::uint64_t{0}}, localWalk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, list("z64.zip", zip64Archive(c.values)));
  }
  // The local header walk (no end record): a ZIP64 field with sizes of
  // 2^63 and more, and a 32-bit size past the end of the file.
  for (std::uint64_t compressed : {k2to63, ~std::uint64_t{0}, std::uint64_t{1000}}) {
    SCOPED_TRACE(compressed);
    Bytes b;
    Bytes extra;
    extra.u16(1).u16(16).u64(3).u64(compressed);
    b.u32(0x04034B50).u16(45).u16(0).u16(0).u16(0x6000).u16(0x1821).u32(0);
    b.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(1).u16(static_cast<unsigned>(extra.size()));
    b.text("A").text(extra.str()).text("abc");
    EXPECT_EQ(none, list("l64.zip", b.str()));
    Bytes plain;
    plain.u32(0x04034B50).u16(10).u16(0).u16(0).u16(0x6000).u16(0x1821).u32(0);
    plain.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(compressed, 0xFFFFFFF0))).u32(3).u16(1).u16(0).text("A").text("abc");
    EXPECT_EQ(none, list("l32.zip", plain.str()));
  }
}

// Random damage to the central directory and the end records: every listing
// ends, no arithmetic wraps (the sanitizer build checks), and no member is
// larger than a ZIP64 size can be.
TEST_F(ArchiveReaderTest, MutatedCentralDirectoriesEndQuietly) {
  std::string inner = test_archives::zipStreamed({{"IN.TXT", "in"}});
  const std::string samples[] = {
      test_archives::zipStreamed({{"A/B.TXT", "hello"}, {"INNER.ZIP", inner}, {"C", "x"}}, "MZ",
                                 "comment"),
      zip64Archive({5'000'000'000ULL, 3, 0, 0, 1}),
  };
  std::mt19937 random(16);
  allowUndetected = true;
  for (const std::string& sample : samples) {
    // The directory starts at its first central header; mutate from there.
    std::size_t directory = sample.find("PK\x01\x02");
    ASSERT_NE(std::string::npos, directory);
    for (int round = 0; round < 400; ++round) {
      std::string bytes = sample;
      int flips = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < flips; ++k) {
        std::size_t at = directory + random() % (bytes.size() - directory);
        switch (random() % 4) {
          case 0: bytes[at] = static_cast<char>(random()); break;
          case 1: bytes[at] = '\xFF'; break;
          case 2: bytes[at] = '\0'; break;
          default: bytes[at] = static_cast<char>(bytes[at] ^ 0x80); break;
        }
      }
      if (random() % 8 == 0) bytes.resize(directory + random() % (bytes.size() - directory));
      for (const Listed& m : list("m.zip", bytes))
        EXPECT_LT(m.size, std::uint64_t{1} << 63) << "round " << round;
      if (HasFailure()) return;
    }
  }
}

// Real LZH archives: link and directory entries ("-lhd-") are no members,
// the end byte ends the list whatever follows it, and level 3 headers are
// read.
TEST_F(ArchiveReaderTest, LzhSkipsLinksStopsAtTheEndByteAndReadsLevelThree) {
  const std::uint32_t stamp = 1'700'000'000;
  const platform::PackedStamp packed = platform::packTimestamp(stamp);
  const std::string content =
      test_archives::lzhDirectory("link|TARGET.TXT", stamp) +
      test_archives::lzh3({"", "abc"}, stamp, {{0x01, "Three.txt"}, {0x02, "d3\xFF"}}) +
      test_archives::lzh3({"", ""}, stamp, {{0x01, "sub"}}, "-lhd-") +
      test_archives::lzh0({"A.TXT", "1"}) + std::string(1, '\0') +
      // After the end: a signature block that looks like another member.
      test_archives::lzh0({"AFTER.TXT", "2"});
  EXPECT_EQ((std::vector<Listed>{
                {"Three.txt", 3, "d3/Three.txt", packed.date, packed.time},
                {"A.TXT", 1, "A.TXT"},
            }),
            list("real.lzh", content));
}

TEST_F(ArchiveReaderTest, LzhReadsHeaderLevelsZeroToTwo) {
  const std::uint32_t stamp = 1'700'000'000;
  const platform::PackedStamp packed = platform::packTimestamp(stamp);
  // Data that looks like a header must not be listed.
  std::string decoy = test_archives::lzh0({"DECOY.TXT", "x"});
  std::string content =
      test_archives::lzh0({"DIR\\FILE.TXT", decoy}) +
      test_archives::lzh1({"one", "1"}, "", {{0x01, "long name.txt"}, {0x02, "d\xFFsub\xFF"}}) +
      test_archives::lzh1({"two", "22"}, "BASE.TXT", {{0x54, "time"}}) +
      test_archives::lzh2({"three", "333"}, stamp, {{0x01, "Level2.txt"}, {0x02, "top\xFF"}}) +
      test_archives::lzh2({"", ""}, stamp, {{0x02, "just\xFF" "dir\xFF"}}) +
      test_archives::lzh0({"dir/Low.txt", "low"}) + std::string(1, '\0');
  EXPECT_EQ((std::vector<Listed>{
                {"FILE.TXT", decoy.size(), "DIR\\FILE.TXT"},
                {"long name.txt", 1, "d/sub/long name.txt"},
                {"BASE.TXT", 2, "BASE.TXT"},
                {"Level2.txt", 3, "top/Level2.txt", packed.date, packed.time},
                {"Low.txt", 3, "dir/Low.txt"},
            }),
            list("t.lzh", content));
}

TEST_F(ArchiveReaderTest, ArcChecksDatesAndEightDotThreeNames) {
  std::string content = test_archives::arc({
      {"FIRST.TXT", "1", 0x1821},
      {"BADMONTH.TXT", "22", 0x19A1},  // month 13
      {"NODATE.TXT", "22", 0},
      {"A+B.TXT", "333"},
      {"NINECHARS.TX", "4444"},
      {"Mixed.Txt", "55555"},
  });
  EXPECT_EQ((std::vector<Listed>{{"FIRST.TXT", 1, "FIRST.TXT"}, {"Mixed.Txt", 5, "Mixed.Txt"}}),
            list("t.arc", content));
}

TEST_F(ArchiveReaderTest, ArjListsFilesOnlyAndDropsThePathAtItsOffset) {
  const std::uint32_t dosStamp = 0x18216000;  // 1 January 1992, 12:00:00
  const std::uint32_t unixStamp = 1'700'000'000;
  const platform::PackedStamp packed = platform::packTimestamp(unixStamp);
  std::string content = test_archives::arjHeader("T.ARJ", 0, "", 2, 0, dosStamp) +
                        test_archives::arjHeader("DIR\\FILE.TXT", 4, "hello", 0, 0, dosStamp) +
                        // A one-letter name ends its header early.
                        test_archives::arjHeader("A", 0, "1", 1, 0, dosStamp) +
                        test_archives::arjHeader("SUBDIR", 0, "", 3, 0, dosStamp) +
                        test_archives::arjHeader("u/Unix name.txt", 2, "22", 0, 2, unixStamp, 34) +
                        test_archives::arjEnd() + test_archives::arjHeader("AFTER", 0, "", 0, 0, dosStamp);
  EXPECT_EQ((std::vector<Listed>{
                {"FILE.TXT", 5, "DIR\\FILE.TXT"},
                {"A", 1, "A"},
                {"Unix name.txt", 2, "u/Unix name.txt", packed.date, packed.time},
            }),
            list("t.arj", content));
}

TEST_F(ArchiveReaderTest, ZooFollowsItsDirectoryChain) {
  std::string content =
      test_archives::zoo({{"ONE.TXT", "1"}, {"LONGNA~1.TXT", "22"}, {"THREE", "333"}},
                         {"", "Long name.text", ""});
  EXPECT_EQ((std::vector<Listed>{{"ONE.TXT", 1, "ONE.TXT"},
                                 {"Long name.text", 2, "Long name.text"},
                                 {"THREE", 3, "THREE"}}),
            list("t.zoo", content));
}

TEST_F(ArchiveReaderTest, ZooSkipsDeletedEntries) {
  std::string content = test_archives::zoo(
      {{"ONE.TXT", "1"}, {"GONE.TXT", "22"}, {"GONE2", "4444"}, {"THREE", "333"}}, {}, {1, 2});
  EXPECT_EQ((std::vector<Listed>{{"ONE.TXT", 1, "ONE.TXT"}, {"THREE", 3, "THREE"}}),
            list("t.zoo", content));
}

TEST_F(ArchiveReaderTest, XeqEntriesFollowOneAnother) {
  std::string content = test_archives::xeq({
      {"PROG", "12"},
      {"OLDDATE", "333", 0x0000},
      {std::string("TOOLS\0\0\0\0", 9), "4444"},
      {"LAST", "5"},
  });
  ArchiveType type = ArchiveType::Zip;
  EXPECT_EQ((std::vector<Listed>{{"PROG.COM", 2, "PROG.COM"},
                                 {"TOOLS.COM", 4, "TOOLS.COM"},
                                 {"LAST.COM", 1, "LAST.COM"}}),
            list("x.com", content, &type));
  EXPECT_EQ(ArchiveType::Xeq, type);
}

TEST_F(ArchiveReaderTest, DetectsTypesByExtensionAndProbe) {
  auto exe = [](std::size_t offset, const std::string& text, std::size_t offset2 = 0,
                const std::string& text2 = "") {
    std::string bytes = "MZ" + std::string(200, '\0');
    bytes.replace(offset, text.size(), text);
    if (!text2.empty()) bytes.replace(offset2, text2.size(), text2);
    return bytes;
  };
  std::string xeqProgram = test_archives::xeq({{"PROG", "1"}});
  std::string smallXeq = xeqProgram.substr(0, 4648);
  const std::string zip = test_archives::zip({{"A.TXT", "1"}});
  const std::string lzh = test_archives::lzh0({"A.TXT", "1"}) + std::string(1, '\0');
  const std::string arc = test_archives::arc({{"A.TXT", "1"}});
  const std::string arj = test_archives::arjHeader("A.ARJ", 0, "", 2, 0, 0x18216000) +
                          test_archives::arjEnd();
  const std::string zoo = test_archives::zoo({{"A.TXT", "1"}});
  std::string tar(1024, '\0');
  tar.replace(0, 5, "A.TXT");
  tar.replace(257, 6, std::string("ustar\0", 6));
  static const struct {
    const char* name;
    std::string content;
    const char* extensions;
    bool archive;
    ArchiveType type;
  } cases[] = {
      {"a.zip", zip, "ZIP,ARJ", true, ArchiveType::Zip},
      {"B.Lzh", lzh, "lzh", true, ArchiveType::Lzh},
      {"c.arc", arc, "ARC", true, ArchiveType::Arc},
      {"backup.2024.arj", arj, "ARJ", true, ArchiveType::Arj},
      {"e.zoo", zoo, "ZOO", true, ArchiveType::Zoo},
      {"f.arj", arj, "ZIP", false, ArchiveType::Zip},
      {"g.pak", zip, "ZIP,PAK", false, ArchiveType::Zip},
      {"noextension", zip, "ZIP", false, ArchiveType::Zip},
      // Extensions are whole entries of the list, not parts of one.
      {"part.ip", zip, "ZIP,ARJ", false, ArchiveType::Zip},
      {"a.x", zip, "EXE", false, ArchiveType::Zip},
      {"b.rj", arj, "ZIP,ARJ", false, ArchiveType::Zip},
      // The signature decides, whatever the extension says.
      {"lib.jar", zip, "JAR", true, ArchiveType::Zip},
      {"tar.zip", tar, "ZIP", true, ArchiveType::Tar},
      {"text.jar", "just some text\n", "JAR", false, ArchiveType::Zip},
      {"empty.zip", "", "ZIP", false, ArchiveType::Zip},
      {"arc.lzh", arc, "LZH", true, ArchiveType::Arc},
      {"any.name", zoo, "*", true, ArchiveType::Zoo},
      {"other.txt", "text", "*", false, ArchiveType::Zip},
      {"zsfx.exe", exe(36, "PKWARE"), "EXE", true, ArchiveType::Zip},
      {"lite.exe", exe(36, "PKWARE", 30, "PKlite"), "EXE", false, ArchiveType::Zip},
      {"lsfx.exe", exe(36, "LHA's SFX"), "EXE", true, ArchiveType::Lzh},
      {"lower.exe", exe(36, "lha"), "EXE", false, ArchiveType::Zip},
      {"asfx.exe", exe(28, "rjsx"), "EXE", true, ArchiveType::Arj},
      {"plain.exe", exe(36, "Hello"), "EXE", false, ArchiveType::Zip},
      {"short.exe", "MZ", "EXE", false, ArchiveType::Zip},
      {"p.com", xeqProgram, "COM", true, ArchiveType::Xeq},
      {"small.com", smallXeq, "COM", false, ArchiveType::Zip},
      {"p2.com", xeqProgram, "EXE,ZIP", false, ArchiveType::Zip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.file(c.name, c.content);
    ArchiveReader reader;
    reader.setDirectory("C:\\", tree.root());
    reader.setExtensions(c.extensions);
    reader.setCandidate(ArchiveCandidate{c.name, c.content.size(), 0, 0, 0});
    EXPECT_EQ(c.archive, reader.detectType());
    if (c.archive) {
      EXPECT_EQ(c.type, reader.type());
    }
  }
}

TEST_F(ArchiveReaderTest, ReportsArchivesThatCannotBeOpened) {
  tree.symlink("gone.exe", "nowhere");
  ArchiveReader reader;
  reader.setDirectory("C:\\DIR\\", tree.root());
  testing::internal::CaptureStderr();
  // The signature probe is the first to open the file now.
  reader.setCandidate(ArchiveCandidate{"gone.zip", 0, 0, 0, 0});
  EXPECT_FALSE(reader.detectType());
  FoundItem item;
  EXPECT_FALSE(reader.readNext(item));
  reader.setCandidate(ArchiveCandidate{"gone.exe", 0, 0, 0, 0});
  EXPECT_FALSE(reader.detectType());
  EXPECT_EQ(
      "Cannot open archive C:\\DIR\\gone.zip for input.\n"
      "Cannot open archive C:\\DIR\\gone.exe for input.\n",
      testing::internal::GetCapturedStderr());
}

// Damaged archives end their member lists: every prefix of a good archive,
// and random bytes strewn with signatures, for each type.
TEST_F(ArchiveReaderTest, DamagedArchivesEndQuietly) {
  allowUndetected = true;
  const std::vector<std::pair<std::string, std::string>> samples = {
      {"t.zip", test_archives::zip({{"A/B.TXT", "hello"}, {"C", "x"}})},
      {"t.lzh", test_archives::lzh0({"A.TXT", "1"}) +
                    test_archives::lzh1({"x", "22"}, "B.TXT", {{0x02, "d\xFF"}}) +
                    test_archives::lzh2({"x", "3"}, 5, {{0x01, "C.TXT"}})},
      {"t.arc", test_archives::arc({{"A.TXT", "1"}, {"B.TXT", "22"}})},
      {"t.arj", test_archives::arjHeader("T.ARJ", 0, "", 2, 0, 0x18216000) +
                    test_archives::arjHeader("A.TXT", 0, "1", 0, 0, 0x18216000) +
                    test_archives::arjEnd()},
      {"t.zoo", test_archives::zoo({{"A.TXT", "1"}, {"B", "22"}}, {"", "Long B"})},
      {"t.com", test_archives::xeq({{"A", "1"}, {"B", "22"}})},
  };
  for (const auto& [name, content] : samples) {
    SCOPED_TRACE(name);
    // The XEQ program's padding holds no headers: cut within the archive.
    std::size_t from = name == "t.com" ? 5000 : 0;
    for (std::size_t length = from; length < content.size(); ++length)
      list(name, content.substr(0, length));
  }
  static const char* const kSignatures[] = {"PK\x03\x04", "-lh", "\x1A\x08", "\x60\xEA",
                                            "\xDC\xA7\xC4\xFD", "\xD1\x59\xF8\xC3"};
  std::mt19937 random(12);
  for (int round = 0; round < 60; ++round) {
    for (std::size_t t = 0; t < samples.size(); ++t) {
      std::string bytes(random() % 3000, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      std::string signature = kSignatures[t];
      for (int k = 0; k < 12 && bytes.size() > 40; ++k)
        bytes.replace(random() % (bytes.size() - 8), signature.size(), signature);
      if (t == 5) bytes = samples[t].second.substr(0, 5012) + bytes;
      list(samples[t].first, bytes);
    }
  }
}

}  // namespace
