/*
 * Checks the little-endian readers, the NUL cut, path joining and the packed-date test against
 * hand-built bytes.
 */
#include "archive/listing_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using listing_fields::cutAtNul;
using listing_fields::dateIsPlausible;
using listing_fields::joinPath;
using listing_fields::longAt;
using listing_fields::quadAt;
using listing_fields::wordAt;

TEST(ListingFields, ReadsLittleEndianValuesAndNameFields) {
  // Bytes 0x88 and 0xFF at the end check that values above 0x7F are not sign-extended: wordAt(7)
  // gives 0xFF88.
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x88\xFF", 9);
  EXPECT_EQ(0x0201U, wordAt(bytes, 0));
  EXPECT_EQ(0xFF88U, wordAt(bytes, 7));
  EXPECT_EQ(0x05040302U, longAt(bytes, 1));
  // quadAt(1) reads bytes 1 to 8, with byte 8 as the highest.
  EXPECT_EQ(0xFF88070605040302ULL, quadAt(bytes, 1));
  EXPECT_EQ("AB", cutAtNul(std::string("AB\0CD", 5)));
  EXPECT_EQ("ABCD", cutAtNul("ABCD"));
}

TEST(ListingFields, JoinsPathsAndTellsPlausibleDates) {
  EXPECT_EQ("name", joinPath("", "name"));
  EXPECT_EQ("d/name", joinPath("d", "name"));
  EXPECT_EQ("d/e/name", joinPath("d/e/", "name"));
  const struct {
    std::uint16_t date;
    bool plausible;
  } cases[] = {
      {0x0000, false}, {0x1821, true},  // 1 January 1992
      {0x199F, true},                   // 31 December 1992
      {0x19A1, false},                  // month 13
      {0x1BE1, false},                  // month 15
      {0xFF9F, true},                   // 31 December 2107
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(c.plausible, dateIsPlausible(c.date));
  }
}

}  // namespace
