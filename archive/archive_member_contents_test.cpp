#include "archive/archive_member_contents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/test_archives.h"
#include "core/found_item.h"
#include "tests/testkit/fixture.h"

namespace {

class ArchiveMemberContentsTest : public ::testing::Test {
 protected:
  // Lists the archive and reads every member's bytes as the walk and the
  // content scan would: a map of listed name to contents ("?" when they
  // could not be had).
  std::vector<std::pair<std::string, std::string>> readAll(const std::string& name,
                                                           std::size_t limit = 1 << 20) {
    ArchiveReader reader;
    reader.setDirectory("C:\\", tree.root());
    reader.setExtensions("*");
    reader.setCandidate(ArchiveCandidate{name, 0, 0, 0, 0});
    std::vector<std::pair<std::string, std::string>> out;
    if (!reader.detectType() || !reader.open()) return out;
    FoundItem item;
    item.container = &reader;
    while (reader.readNext(item)) {
      // Read twice, as two alternatives of the text switch would.
      std::string first = readMember(item, limit);
      std::string second = readMember(item, limit);
      if (first != second) ADD_FAILURE() << item.name << " read differently the second time";
      out.emplace_back(item.name, first);
    }
    reader.close();
    return out;
  }

  std::string readMember(const FoundItem& item, std::size_t limit) {
    if (!contents.open(item)) return "?";
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const std::int64_t got = contents.read(buffer, sizeof buffer);
      if (got < 0) bytes += "?";
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      if (bytes.size() >= limit) break;
    }
    contents.close();
    return bytes;
  }

  bool make(const std::string& command) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the test runs on one thread
    return std::system(
               ("cd '" + tree.path("src") + "' && { " + command + "; } >/dev/null 2>&1").c_str()) ==
           0;
  }

  testkit::TempTree tree;
  ArchiveMemberContents contents;
};

using Members = std::vector<std::pair<std::string, std::string>>;

// Every in-process type gives each member's bytes, in one pass: the
// archive is opened once for all its members, each read twice.
TEST_F(ArchiveMemberContentsTest, StreamsEachArchiveOnceInListingOrder) {
  tree.file("src/d/one.txt", "first member");
  tree.file("src/two.txt", std::string(100000, 'x') + "end");
  tree.dir("out");
  const Members expected = {{"one.txt", "first member"},
                            {"two.txt", std::string(100000, 'x') + "end"}};
  struct Case {
    const char* file;
    const char* command;
  };
  const Case cases[] = {
      {"t.zip", "zip -q ../out/t.zip d/one.txt two.txt"},
      {"t.tgz", "tar czf ../out/t.tgz d/one.txt two.txt"},
      {"t.tar.xz", "tar cJf ../out/t.tar.xz d/one.txt two.txt"},
      {"t.tar.zst", "tar --zstd -cf ../out/t.tar.zst d/one.txt two.txt"},
      {"t.7z", "7zz a -bso0 ../out/t.7z d/one.txt two.txt"},
      {"t.lzh", "jlha a ../out/t.lzh d/one.txt two.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!make(c.command)) continue;  // its tool is not installed
    const std::uint64_t before = contents.streamOpens();
    std::string path = "out/" + std::string(c.file);
    tree.file(c.file, testkit::readFile(tree.path(path)));
    EXPECT_EQ(expected, readAll(c.file));
    EXPECT_LE(contents.streamOpens() - before, 1u);
  }
  // A single compressed file: one member, the file decompressed.
  if (make("gzip -c two.txt > ../one.txt.gz")) {
    EXPECT_EQ((Members{{"one.txt", std::string(100000, 'x') + "end"}}), readAll("one.txt.gz"));
  }
}

// A member that inflates far beyond its archive is read in bounded pieces:
// the reader stops when asked, however large the member says or turns out
// to be; damaged archives end quietly, in listing and in contents.
TEST_F(ArchiveMemberContentsTest, BombsAndDamageStayBounded) {
  tree.dir("src");
  if (make("head -c 200000000 /dev/zero | gzip -9 > ../bomb.gz")) {
    Members got = readAll("bomb.gz", 1 << 16);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(std::size_t{1} << 16, got[0].second.size());
  }
  tree.file("src/a.txt", "hello hello hello");
  std::mt19937 random(23);
  const std::pair<const char*, const char*> samples[] = {
      {"d.zip", "zip -q ../d.zip a.txt"},
      {"d.tgz", "tar czf ../d.tgz a.txt"},
      {"d.7z", "7zz a -bso0 ../d.7z a.txt"},
      {"d.xz", "xz -c a.txt > ../d.xz"},
  };
  for (const auto& [name, command] : samples) {
    if (!make(command)) continue;
    const std::string good = testkit::readFile(tree.path(name));
    ASSERT_FALSE(good.empty());
    SCOPED_TRACE(name);
    for (int round = 0; round < 60; ++round) {
      std::string bytes = good;
      for (int k = 0; k < 1 + round % 4; ++k)
        bytes[random() % bytes.size()] = static_cast<char>(random());
      if (round % 5 == 0) bytes.resize(random() % bytes.size());
      tree.file(name, bytes);
      for (const auto& [member, data] : readAll(name)) EXPECT_LE(data.size(), 100000u) << member;
    }
  }
}

}  // namespace
