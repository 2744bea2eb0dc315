// TextPattern: the searchable form of one text of the content filter (/$).
// It holds the text, whether letters must match in case, and the tables of
// a tuned Boyer-Moore-Horspool search: a skip table indexed by byte value
// (how far the window may move when that byte sits under the window's last
// position; 0 only for the text's last byte and, without case, its other
// case) and the mismatch shift (how far to move after a failed comparison:
// the distance from the last byte back to its previous occurrence, or the
// length when there is none).
//
// Skip entries are 32 bits wide, so texts of any length are searched
// correctly, not only texts of up to 127 bytes.
//
// Speed. A one-byte skip table shifts little on ordinary text (the common
// letters of the text keep the shifts short), so where the processor has
// 16-byte vector compares the search first looks, 16 window positions at a
// time, for windows that hold the text's two rarest bytes at their offsets,
// and compares only those windows; the skip loop then does the last few
// windows of the buffer. Either way the first match is found, so the answer
// is the one the plain Horspool search gives.
//
// Without case, only the ASCII letters A-Z and a-z fold into each other;
// every other byte matches only itself. A text never holds byte 0: setText
// keeps what comes before the first one.
//
// A TextPattern owns its text and tables; copies are independent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextPattern {
 public:
  TextPattern() = default;
  TextPattern(std::string_view text, bool caseSensitive);

  // Copies the text and builds the tables.
  void setText(std::string_view text);
  // Rebuilds the tables when the flag changes (and there is a text).
  void setCase(bool caseSensitive);

  bool caseSensitive() const { return caseSensitive_; }
  const std::string& text() const { return text_; }
  std::size_t length() const { return text_.size(); }
  std::size_t mismatchShift() const { return shift_; }
  std::uint32_t skip(unsigned char byte) const { return skip_[byte]; }
  // True once setText has built the tables.
  bool built() const { return built_; }

  // 1-based position in buffer[0, count) where the first match starts; 0
  // when there is none, the text is empty or longer than count.
  std::size_t findIn(const char* buffer, std::size_t count) const;

 private:
  void build();
  // The first match whose window starts at or after start, by the skip
  // table.
  std::size_t horspool(const unsigned char* b, std::size_t start, std::size_t count) const;
  // Whether the window at b holds the text.
  bool matchesAt(const unsigned char* b) const;
  void chooseProbes();

  bool caseSensitive_ = false;
  std::string text_;
  // The text folded to lower case, compared against folded buffer bytes.
  std::string folded_;
  std::size_t shift_ = 0;
  std::array<std::uint32_t, 256> skip_{};
  bool built_ = false;

  // The two bytes the vector filter looks for: their offsets in the text,
  // the byte values (lower case for a letter searched without case), and
  // whether a buffer byte is lower-cased (OR 0x20) before the compare.
  struct Probe {
    std::size_t offset = 0;
    unsigned char byte = 0;
    bool fold = false;
  };
  Probe probe1_;
  Probe probe2_;
};
