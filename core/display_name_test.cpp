#include "core/display_name.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayName, ControlCharactersShowAsQuestionMarks) {
  static const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a\nb\tc\rd", "a?b?c?d"},
      {"p\x1b]0;TITLE\a.zip", "p?]0;TITLE?.zip"},
      {"del\x7f", "del?"},
      // C1 controls in UTF-8: CSI (C2 9B) would start an escape sequence.
      {"x\xc2\x9b"
       "2Jy",
       "x?2Jy"},
      {"\xc2\x80\xc2\x9f", "??"},
      // Other characters of that lead byte, and other UTF-8, stay.
      {"\xc2\xa0\xc2\xbf caf\xc3\xa9", "\xc2\xa0\xc2\xbf caf\xc3\xa9"},
      // A lone lead byte at the end, or before a non-C1 byte, stays.
      {"end\xc2", "end\xc2"},
      {"\xc2"
       "A",
       "\xc2"
       "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(displayName(c.text), c.shown);
  }
  std::string out = "C:\\";
  appendDisplayName(out, "a\x1b");
  EXPECT_EQ(out, "C:\\a?");
}

}  // namespace
