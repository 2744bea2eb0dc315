#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/listings.h"
#include "archive/test_archives.h"
#include "archive/test_listing.h"

namespace {

using test_archives::Bytes;
using test_archives::Member;
using test_listing::Listed;

class ZipListing : public test_listing::ListingTest {};

// A local header as the walk finds it: signature, version, flags, method,
// time, date, CRC, the two sizes, the name and extra field lengths, then
// name, extra field and `data`.
struct Local {
  std::string name = "dir/A.TXT";
  std::uint32_t compressed = 3;
  std::uint32_t size = 10;
  std::string extra;
  std::string data = "abc";
  unsigned nameLength = 0xFFFF;  // the name's own length unless set
};

// The local header of Local's defaults with `change` made to them.
template <typename Change = void (*)(Local&)>
std::string localHeader(Change change = [](Local&) {}) {
  Local l;
  change(l);
  Bytes b;
  b.u32(0x04034B50).u16(20).u16(0).u16(8).u16(0x6000).u16(0x1821).u32(0x12345678);
  b.u32(l.compressed).u32(l.size);
  b.u16(l.nameLength == 0xFFFF ? static_cast<unsigned>(l.name.size()) : l.nameLength);
  b.u16(static_cast<unsigned>(l.extra.size())).text(l.name).text(l.extra).text(l.data);
  return b.str();
}

std::string zip64Field(const std::vector<std::uint64_t>& values, unsigned id = 1) {
  Bytes b;
  b.u16(id).u16(static_cast<unsigned>(values.size() * 8));
  for (std::uint64_t v : values) b.u64(v);
  return b.str();
}

TEST_F(ZipListing, ReadsTheLocalHeaderFields) {
  // Bytes before the header, as a self-extractor's program puts there.
  const std::string bytes =
      "MZ.." + localHeader([](Local& l) { l.extra = zip64Field({7}, 0x5455); });
  const HeaderReading read = header(ArchiveType::Zip, bytes, 4);
  EXPECT_EQ((HeaderReading{HeaderOutcome::Member, "A.TXT", "dir/A.TXT", 10, 3, 0x1821, 0x6000,
                           bytes.size()}),
            read);
  // Only a header that begins right there is read.
  EXPECT_EQ(HeaderOutcome::End, header(ArchiveType::Zip, bytes, 3).outcome);
}

TEST_F(ZipListing, LocalHeadersTakeEscapedSizesFromTheZip64Field) {
  constexpr std::uint32_t kEscaped = 0xFFFFFFFF;
  constexpr std::uint64_t kLarge = 5'000'000'000ULL;
  // The default header (3 bytes of data) with the sizes named escaped.
  const auto escaped = [](bool compressed, bool size, const std::string& extra) {
    return localHeader([&](Local& l) {
      if (compressed) l.compressed = kEscaped;
      if (size) l.size = kEscaped;
      l.extra = extra;
    });
  };
  const struct {
    const char* what;
    std::string bytes;
    HeaderOutcome outcome;
    std::uint64_t size;
    std::uint64_t compressed;
  } cases[] = {
      {"size escaped", escaped(false, true, zip64Field({kLarge})), HeaderOutcome::Member, kLarge,
       3},
      // The field holds values only for what is escaped, size first.
      {"both escaped", escaped(true, true, zip64Field({kLarge, 3})), HeaderOutcome::Member, kLarge,
       3},
      {"after another field", escaped(false, true, zip64Field({7}, 0x5455) + zip64Field({kLarge})),
       HeaderOutcome::Member, kLarge, 3},
      // No ZIP64 field: the escaped value is read as it stands.
      {"no ZIP64 field", escaped(false, true, zip64Field({kLarge}, 0x5455)), HeaderOutcome::Member,
       kEscaped, 3},
      {"field too short for both", escaped(true, true, zip64Field({3})), HeaderOutcome::PassedOver,
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeaderReading read = header(ArchiveType::Zip, c.bytes);
    EXPECT_EQ(c.outcome, read.outcome);
    if (c.outcome != HeaderOutcome::Member) continue;
    EXPECT_EQ(c.size, read.size);
    EXPECT_EQ(c.compressed, read.compressed);
    EXPECT_EQ(c.bytes.size(), read.next);
  }
}

TEST_F(ZipListing, DamagedLocalHeadersArePassedOverOrEndTheList) {
  const std::string good = localHeader();
  const struct {
    const char* what;
    std::string bytes;
    HeaderOutcome outcome;
  } cases[] = {
      {"data past the end", localHeader([](Local& l) { l.compressed = 4; }),
       HeaderOutcome::PassedOver},
      {"extra field past the end", localHeader([](Local& l) {
                                     l.compressed = 0;
                                     l.extra = std::string(16, 'x');
                                     l.data = "";
                                   }).substr(0, 43),
       HeaderOutcome::PassedOver},
      {"name field over 1023 bytes",
       localHeader([](Local& l) { l.nameLength = 1024; }) + std::string(2000, 'n'),
       HeaderOutcome::PassedOver},
      {"name past the end", localHeader([](Local& l) { l.nameLength = 40; }), HeaderOutcome::End},
      {"name that is a directory", localHeader([](Local& l) {
         l.name = "dir/";
         l.compressed = 0;
         l.data = "";
       }),
       HeaderOutcome::PassedOver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.outcome, header(ArchiveType::Zip, c.bytes).outcome);
  }
  // Cut anywhere before the end of its name, the header ends the list.
  for (std::size_t length = 0; length < 30 + 9; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(HeaderOutcome::End, header(ArchiveType::Zip, good.substr(0, length)).outcome);
  }
}

// A name too long to list passes over its member, data included: a stored
// ZIP's own headers in it are no members of the archive.
TEST_F(ZipListing, MemberWithAnOverlongNameIsPassedOverWithItsData) {
  const std::string inner = test_archives::zip({{"GHOST.TXT", "boo"}});
  const std::string content =
      test_archives::zip({{std::string(1024, 'n'), inner}, {"NEXT.TXT", "n"}});
  EXPECT_EQ((std::vector<Listed>{{"NEXT.TXT", 1, "NEXT.TXT"}}), list("long.zip", content));
  EXPECT_EQ(30 + 1024 + inner.size(), header(ArchiveType::Zip, content).next);
  // Data said to run past the end is no reason to skip anything.
  const std::string cut = content.substr(0, 30 + 1024 + 10);
  EXPECT_EQ(30U, header(ArchiveType::Zip, cut).next);
}

// Each entry of the central directory stands on its own: a directory, or
// an entry whose member lies outside the file, is passed over, and the
// entries around it are still read.
TEST_F(ZipListing, ReadsCentralDirectoryEntriesOneByOne) {
  std::string bytes = test_archives::zipStreamed({{"a/A.TXT", "a", 0x5865, 0x528F},
                                                  {"B", ""},
                                                  {"C/", ""},
                                                  {"D.TXT", "d"},
                                                  {"E.TXT", "e"},
                                                  {"F.TXT", "f"}});
  std::vector<std::size_t> entries;
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
       at = bytes.find("PK\x01\x02", at + 1))
    entries.push_back(at);
  ASSERT_EQ(6U, entries.size());
  bytes[entries[1] + 38] = '\x10';      // B: the DOS directory attribute
  bytes[entries[3] + 42 + 3] = '\x7F';  // D: its local header far past the end
  bytes[entries[4] + 23] = '\x7F';      // E: compressed size past the end
  bytes[entries[5] + 28] = '\x40';      // F: its name runs past the directory
  const std::vector<HeaderReading> read = zipDirectory(bytes);
  ASSERT_EQ(6U, read.size());
  EXPECT_EQ((HeaderReading{HeaderOutcome::Member, "A.TXT", "a/A.TXT", 1, 1, 0x5865, 0x528F, 0}),
            read[0]);
  EXPECT_EQ((HeaderReading{HeaderOutcome::PassedOver, "", "C/", 0, 0, 0x1821, 0x6000, 0}), read[2]);
  for (const std::size_t i : {1U, 3U, 4U}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(HeaderOutcome::PassedOver, read[i].outcome);
  }
  EXPECT_EQ(HeaderOutcome::End, read[5].outcome);
  // Without a readable end record there is no directory to read.
  EXPECT_EQ(std::vector<HeaderReading>{}, zipDirectory(bytes.substr(0, bytes.size() - 1)));
}

TEST_F(ZipListing, ListsFilesUnderTheirNamesWithoutPaths) {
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

TEST_F(ZipListing, TakesLargeSizesFromTheZip64Field) {
  Bytes b;
  Bytes extra;
  extra.u16(1).u16(16).u64(5'000'000'000ULL).u64(3);
  b.u32(0x04034B50).u16(45).u16(0).u16(0).u16(0x6000).u16(0x1821).u32(0);
  b.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(7).u16(static_cast<unsigned>(extra.size()));
  b.text("BIG.DAT").text(extra.str()).text("abc");
  b.text(test_archives::zip({{"NEXT.TXT", "n"}}));
  EXPECT_EQ(
      (std::vector<Listed>{{"BIG.DAT", 5'000'000'000ULL, "BIG.DAT"}, {"NEXT.TXT", 1, "NEXT.TXT"}}),
      list("big.zip", b.str()));
}

// Streamed members have sizes only in the central directory; a stored ZIP
// member's own headers must not be taken for the archive's members.
TEST_F(ZipListing, ListsItsCentralDirectory) {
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
TEST_F(ZipListing, BoundsZip64ValuesByTheFile) {
  constexpr std::uint64_t k2to63 = std::uint64_t{1} << 63;
  auto listed = [](std::uint64_t size) {
    return std::vector<Listed>{{"BIG.DAT", size, "BIG.DAT"}};
  };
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
    plain.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(compressed, 0xFFFFFFF0)))
        .u32(3)
        .u16(1)
        .u16(0)
        .text("A")
        .text("abc");
    EXPECT_EQ(none, list("l32.zip", plain.str()));
  }
}

// Random damage to the central directory and the end records: every listing
// ends, no arithmetic wraps (the sanitizer build checks), and no member is
// larger than a ZIP64 size can be.
TEST_F(ZipListing, MutatedCentralDirectoriesEndQuietly) {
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
          case 0:
            bytes[at] = static_cast<char>(random());
            break;
          case 1:
            bytes[at] = '\xFF';
            break;
          case 2:
            bytes[at] = '\0';
            break;
          default:
            bytes[at] = static_cast<char>(bytes[at] ^ 0x80);
            break;
        }
      }
      if (random() % 8 == 0) bytes.resize(directory + random() % (bytes.size() - directory));
      for (const Listed& m : list("m.zip", bytes))
        EXPECT_LT(m.size, std::uint64_t{1} << 63) << "round " << round;
      if (HasFailure()) return;
    }
  }
}
}  // namespace
