// WildString: a string that holds an extended wildcard pattern and answers
// whether a whole candidate matches it. `*` matches any run of characters
// (including none), `?` any one character, every other character itself; a
// `*` may stand anywhere and any number of times, and the `.` of a file name
// is an ordinary character.
//
// The match is one left-to-right pass without backtracking: each piece
// between stars is placed at its leftmost position behind the previous one,
// and the last piece, when the pattern does not end with `*`, must also fit
// at the very end. That gives the result of a full glob test.
//
// Patterns are upper-cased by the filters that build them; host names keep
// their case, so the file-name test (matchFileName) compares ignoring ASCII
// case. matches() itself is byte for byte.
//
// A WildString owns its pattern text; it holds nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class WildString {
 public:
  WildString() = default;                                   // the empty pattern
  WildString(const char* text) : text_(text) {}             // NOLINT
  WildString(std::string text) : text_(std::move(text)) {}  // NOLINT
  WildString(std::string_view text) : text_(text) {}        // NOLINT

  const std::string& text() const { return text_; }
  std::string_view view() const { return text_; }
  std::size_t length() const { return text_.size(); }
  // Upper-cases the ASCII letters of the pattern.
  void toUpper();

  // True when the whole candidate matches, byte for byte. The empty pattern
  // matches only the empty candidate, and a non-empty pattern never matches
  // the empty candidate.
  bool matches(std::string_view candidate) const;
  // The same test, letters compared ignoring ASCII case; allocates nothing.
  bool matchesIgnoringCase(std::string_view candidate) const;

  // The matcher behind both, on plain text.
  static bool matchText(std::string_view pattern, std::string_view candidate, bool ignoreCase);
  // 0-based start of the leftmost match of piece (which holds no `*`) in
  // text, `?` in the piece matching any one character; npos when none.
  static std::size_t findPieceIn(std::string_view text, std::string_view piece, bool ignoreCase);

 protected:
  std::string text_;
};

// The name test of the name and exclusion filters: a name without a `.`
// is tested as if it ended in "." whenever the pattern holds a `.`, so
// "*." finds names without an extension and "*.*" finds every name. The
// name keeps the host's spelling; letters compare ignoring ASCII case.
bool matchFileName(const WildString& pattern, std::string_view name);
