// LumString: the program's text value. An owning 8-bit string that can be
// null, a state distinct from the empty string. Positions count from 1 and
// 0 means "not found". The length is the distance to the first NUL byte, so
// writing a NUL through charAt shortens the string, as callers expect.
//
// The pattern classes (WildString, OrString) derive from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LumString {
 public:
  using Pos = std::size_t;

  LumString() = default;                    // the null string
  LumString(const char* text);              // NOLINT: null text gives null
  LumString(std::string_view text);         // NOLINT: never null
  LumString(const std::string& text);       // NOLINT: never null
  explicit LumString(char c);               // one-character string
  // Copies the text only: bytes hidden behind a NUL written through charAt
  // stay with the original.
  LumString(const LumString& other);
  LumString(LumString&& other) noexcept = default;
  LumString& operator=(const LumString& other);
  LumString& operator=(LumString&& other) noexcept = default;
  LumString& operator=(const char* text);
  // Virtual while the pattern classes derive from it.
  virtual ~LumString() = default;

  static LumString null() { return LumString(); }

  // Queries.
  Pos length() const;
  bool isNull() const { return null_; }
  bool isNullOrEmpty() const { return null_ || text_[0] == '\0'; }
  const char* text() const { return null_ ? nullptr : text_.c_str(); }
  // The text as a view (empty for null); stops at the first NUL.
  std::string_view view() const;
  std::string str() const { return std::string(view()); }
  // Transitional: lets code already moved to std::string / std::string_view
  // take a LumString from code not moved yet. Goes away with the class.
  operator std::string_view() const { return view(); }  // NOLINT
  operator std::string() const { return str(); }        // NOLINT
  // 1-based; callers keep 1 <= i <= length() + 1. Out-of-range reads give a
  // NUL and writes go to a scratch byte, so no memory outside is touched.
  char& charAt(Pos i);
  char charAt(Pos i) const;
  Pos indexOf(char c, Pos from = 1) const;
  Pos indexOf(const LumString& s, Pos from = 1) const;
  Pos indexOf(const char* s, Pos from = 1) const;
  Pos lastIndexOf(char c) const;
  Pos count(char c) const;
  char lastChar() const;
  // The decimal number at the start (blanks skipped, optional sign, stops at
  // the first non-digit, 0 if none); saturates instead of wrapping around.
  long toLong() const;
  long long toLongLong() const;
  // Never true when either side is null, not even for two nulls.
  bool equals(const LumString& other) const;
  bool equals(const char* text) const { return equals(LumString(text)); }
  bool contains(char c) const { return indexOf(c) != 0; }

  // New strings.
  LumString from(Pos pos) const;
  LumString left(Pos n) const;
  LumString lowerCopy() const;
  LumString upperCopy() const;
  friend LumString operator+(const LumString& a, const char* text);
  friend LumString operator+(const LumString& a, const LumString& b);
  friend LumString operator+(const LumString& a, char c);

  // Changes.
  LumString& operator+=(const LumString& other) { return append(other); }
  LumString& operator+=(const char* text) { return append(LumString(text)); }
  LumString& operator+=(char c);
  LumString& append(const LumString& other);
  LumString& prepend(const LumString& other);
  void truncate(Pos n);
  void dropLast(Pos n);
  void removeChars(const LumString& set);
  void toLower();
  void toUpper();
  // strtok-style tokenizing; one tokenization at a time in the program.
  LumString firstToken(const LumString& delimiters);
  static LumString nextToken(const LumString& delimiters);

 private:
  void settle();  // drop anything behind an embedded NUL

  std::string text_;
  bool null_ = true;
  char scratch_ = '\0';
};

bool operator==(const LumString& a, const LumString& b) = delete;
