/*
 * Each test builds ARJ bytes with test_archives helpers and checks one of two things. The
 * fixture's header() reads a single header and returns its outcome and fields. The fixture's
 * list() runs the whole walk and returns the listed members. The cases cover well-formed headers,
 * headers that are damaged or cut short, and entries that are not files, which must be passed over
 * or end the list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/listings.h"
#include "archive/test_archives.h"
#include "archive/test_listing.h"
#include "platform/dir_listing.h"

namespace {

using test_archives::Bytes;
using test_listing::Listed;

class ArjListing : public test_listing::ListingTest {};

// The high word 0x1821 is the packed date and the low word 0x6000 the time; the DOS case expects
// exactly these two words back.
constexpr std::uint32_t kDosStamp = 0x18216000;  // 1 January 1992, 12:00:00

// Offsets in a header from test_archives::arjHeader.
constexpr std::size_t kBasicSize = 2;
// The byte read right after the basic size word is the fixed part's size, which parseArjHeader
// checks against 30 as a signed byte.
constexpr std::size_t kFirstHeaderSize = 4;
constexpr std::size_t kOriginalSize = 20;

// Writes `value` little-endian into `width` bytes at `at`. For example, (2601, 2) stores 0x29 then
// 0x0A.
std::string patched(std::string bytes, std::size_t at, unsigned value, std::size_t width = 1) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The header with an extended header of `length` bytes (and its CRC) put
// before the size 0 that ends them.
std::string withExtendedHeader(const std::string& arj, std::size_t length) {
  // The basic size is read little-endian from bytes 2 and 3, as readWord does in parseArjHeader.
  const std::size_t basic = static_cast<unsigned char>(arj[2]) |
                            static_cast<std::size_t>(static_cast<unsigned char>(arj[3])) << 8;
  Bytes extended;
  extended.u16(static_cast<unsigned>(length)).text(std::string(length, '\x60')).u32(0);
  std::string bytes = arj;
  // Four bytes (signature and size) plus the basic header plus its 4-byte CRC is where
  // skipToArjData starts reading extended header sizes.
  return bytes.insert(4 + basic + 4, extended.str());
}

TEST_F(ArjListing, ReadsTheBasicHeaderAndPassesItsExtendedHeaders) {
  // The original size at offset 20 is patched to 10 while "hello" stays 5 bytes, so size and
  // compressed size can be told apart in the expected reading.
  const std::string dos = patched(
      test_archives::arjHeader("DIR\\FILE.TXT", 4, "hello", 0, 0, kDosStamp), kOriginalSize, 10, 4);
  // A text file from a UNIX host, with 4 more bytes in its fixed part.
  const std::string unixHost =
      test_archives::arjHeader("u/Unix.txt", 2, "22", 1, 2, 0x6553F100, 34);
  // The extended header holds the signature: passed by its size, not found.
  const std::string extended = withExtendedHeader(dos, 8);
  // In each expected reading, `next` equals the input's whole length, so the walk resumes just
  // past the member's data.
  const struct {
    const char* what;
    std::string bytes;
    HeaderReading expected;
  } cases[] = {
      {"DOS",
       dos,
       {HeaderOutcome::Member, "FILE.TXT", "DIR\\FILE.TXT", 10, 5, 0x1821, 0x6000, dos.size()}},
      {"UNIX",
       unixHost,
       {HeaderOutcome::Member, "Unix.txt", "u/Unix.txt", 2, 2, 0x6553, 0xF100, unixHost.size()}},
      {"extended header",
       extended,
       {HeaderOutcome::Member, "FILE.TXT", "DIR\\FILE.TXT", 10, 5, 0x1821, 0x6000,
        extended.size()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, header(ArchiveType::Arj, c.bytes));
  }
}

TEST_F(ArjListing, DamagedHeadersArePassedOverOrEndTheList) {
  const std::string file = test_archives::arjHeader("DIR\\A.TXT", 4, "abc", 0, 0, kDosStamp);
  const struct {
    const char* what;
    std::string bytes;
    HeaderOutcome outcome;
  } cases[] = {
      {"basic header size 0: the end", test_archives::arjEnd() + file, HeaderOutcome::End},
      {"basic header over 2600 bytes", patched(file, kBasicSize, 2601, 2),
       HeaderOutcome::PassedOver},
      {"fixed part under 30 bytes", patched(file, kFirstHeaderSize, 29), HeaderOutcome::PassedOver},
      {"fixed part over 127 bytes", patched(file, kFirstHeaderSize, 130),
       HeaderOutcome::PassedOver},
      {"path longer than the basic header", patched(file, kBasicSize, 32, 2),
       HeaderOutcome::PassedOver},
      {"name offset past the path", test_archives::arjHeader("A.TXT", 9, "abc", 0, 0, kDosStamp),
       HeaderOutcome::PassedOver},
      {"path without its NUL", file.substr(0, 4 + 30 + 5), HeaderOutcome::End},
      {"cut in an extended header", withExtendedHeader(file, 40).substr(0, file.size()),
       HeaderOutcome::End},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.outcome, header(ArchiveType::Arj, c.bytes).outcome);
  }
  // Entries that are no file: the archive's own header, a directory, a
  // volume label, and types over 127 (no sign to make them files).
  for (unsigned type : {2U, 3U, 4U, 0x80U, 0xFFU}) {
    SCOPED_TRACE(type);
    const std::string entry = test_archives::arjHeader("ENTRY", 0, "", type, 0, kDosStamp);
    EXPECT_EQ(HeaderOutcome::PassedOver, header(ArchiveType::Arj, entry).outcome);
  }
  // Cut anywhere before its data, the header lists nothing.
  for (std::size_t length = 0; length < file.size() - 3; ++length) {
    SCOPED_TRACE(length);
    EXPECT_NE(HeaderOutcome::Member, header(ArchiveType::Arj, file.substr(0, length)).outcome);
  }
}

TEST_F(ArjListing, ListsFilesOnlyAndDropsThePathAtItsOffset) {
  const std::uint32_t dosStamp = 0x18216000;  // 1 January 1992, 12:00:00
  const std::uint32_t unixStamp = 1'700'000'000;
  const platform::PackedStamp packed = platform::packTimestamp(unixStamp);
  std::string content = test_archives::arjHeader("T.ARJ", 0, "", 2, 0, dosStamp) +
                        test_archives::arjHeader("DIR\\FILE.TXT", 4, "hello", 0, 0, dosStamp) +
                        // A one-letter name ends its header early.
                        test_archives::arjHeader("A", 0, "1", 1, 0, dosStamp) +
                        test_archives::arjHeader("SUBDIR", 0, "", 3, 0, dosStamp) +
                        test_archives::arjHeader("u/Unix name.txt", 2, "22", 0, 2, unixStamp, 34) +
                        test_archives::arjEnd() +
                        test_archives::arjHeader("AFTER", 0, "", 0, 0, dosStamp);
  // T.ARJ (type 2) and SUBDIR (type 3) are passed over. AFTER lies beyond the size-0 end header
  // and is never reached. The UNIX stamp is expected back as packTimestamp gives it.
  EXPECT_EQ((std::vector<Listed>{
                {"FILE.TXT", 5, "DIR\\FILE.TXT"},
                {"A", 1, "A"},
                {"Unix name.txt", 2, "u/Unix name.txt", packed.date, packed.time},
            }),
            list("t.arj", content));
}
}  // namespace
