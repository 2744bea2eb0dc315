/*
 * Tests ArchiveReader's type detection, its reporting of files it cannot open, and its handling of
 * damaged input, using archives built by test_archives and files placed in the fixture's tree.
 * Each case writes a file, points a reader at the tree's root, and checks detectType or passes the
 * bytes to the fixture's list helper.
 */
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive/test_archives.h"
#include "archive/test_listing.h"

namespace {

using test_listing::Listed;

class ArchiveReaderTest : public test_listing::ListingTest {};

// The case table covers extension filtering, signatures taking precedence over extensions, and the
// EXE and COM probes.
TEST_F(ArchiveReaderTest, DetectsTypesByExtensionAndProbe) {
  auto exe = [](std::size_t offset, const std::string& text, std::size_t offset2 = 0,
                const std::string& text2 = "") {
    // Builds a 202-byte image of "MZ" followed by NULs, with text placed at the probe offsets.
    // exe(36, "PKWARE", 30, "PKlite") carries both markers, and the PKLITE check, which ignores
    // case, turns it down.
    std::string bytes = "MZ" + std::string(200, '\0');
    bytes.replace(offset, text.size(), text);
    if (!text2.empty()) bytes.replace(offset2, text2.size(), text2);
    return bytes;
  };
  std::string xeqProgram = test_archives::xeq({{"PROG", "1"}});
  // 4648 bytes is one below kSmallestXeqFile, so probeCom refuses this file before opening it.
  std::string smallXeq = xeqProgram.substr(0, 4648);
  const std::string zip = test_archives::zip({{"A.TXT", "1"}});
  const std::string lzh = test_archives::lzh0({"A.TXT", "1"}) + std::string(1, '\0');
  const std::string arc = test_archives::arc({{"A.TXT", "1"}});
  const std::string arj =
      test_archives::arjHeader("A.ARJ", 0, "", 2, 0, 0x18216000) + test_archives::arjEnd();
  const std::string zoo = test_archives::zoo({{"A.TXT", "1"}});
  std::string tar(1024, '\0');
  tar.replace(0, 5, "A.TXT");
  // The ustar magic at offset 257 of a 1024-byte block lets the signature probe type this as a
  // tar, even under a .zip name.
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
  // Each case uses a fresh reader, and the type is checked only when an archive is expected,
  // because a refused PKLITE file still sets Zip.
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
  // gone.exe is a dangling symlink and gone.zip is never written, so opening either one fails.
  tree.symlink("gone.exe", "nowhere");
  ArchiveReader reader;
  reader.setDirectory("C:\\DIR\\", tree.root());
  testing::internal::CaptureStderr();
  // The signature probe is the first to open the file now.
  reader.setCandidate(ArchiveCandidate{"gone.zip", 0, 0, 0, 0});
  EXPECT_FALSE(reader.detectType());
  FoundItem item;
  // After a failed detection readNext answers false: no input is open, and the default type is one
  // read from the file.
  EXPECT_FALSE(reader.readNext(item));
  reader.setCandidate(ArchiveCandidate{"gone.exe", 0, 0, 0, 0});
  EXPECT_FALSE(reader.detectType());
  // The messages show the program path given to setDirectory, not the host path.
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
    // Every proper prefix, from empty up to one byte short of the whole, is listed.
    for (std::size_t length = from; length < content.size(); ++length)
      list(name, content.substr(0, length));
  }
  // These follow the order of samples and of ArchiveType 0 to 5, so index t picks the signature
  // for sample t.
  static const char* const kSignatures[] = {
      "PK\x03\x04", "-lh", "\x1A\x08", "\x60\xEA", "\xDC\xA7\xC4\xFD", "\xD1\x59\xF8\xC3"};
  // A fixed seed makes every run see the same bytes.
  std::mt19937 random(12);
  for (int round = 0; round < 60; ++round) {
    for (std::size_t t = 0; t < samples.size(); ++t) {
      // Up to 2999 random bytes. Twelve copies of the type's signature are written in only when
      // there are more than 40 bytes, each at a position below the size minus 8.
      std::string bytes(random() % 3000, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      std::string signature = kSignatures[t];
      for (int k = 0; k < 12 && bytes.size() > 40; ++k)
        bytes.replace(random() % (bytes.size() - 8), signature.size(), signature);
      // For XEQ the first 5012 bytes of the real sample come first, which keeps the COM probe's
      // size and marker, so the noise after them is read as archive entries.
      if (t == 5) bytes = samples[t].second.substr(0, 5012) + bytes;
      list(samples[t].first, bytes);
    }
  }
}

}  // namespace
