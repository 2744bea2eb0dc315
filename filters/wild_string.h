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
// A WildString owns its text like any LumString; it holds nothing else.
#pragma once

#include <string_view>

#include "core/lum_string.h"

class WildString : public LumString {
 public:
  WildString() : LumString("") {}  // the empty pattern
  WildString(const char* text) : LumString(text) {}          // NOLINT
  WildString(const LumString& text) : LumString(text) {}     // NOLINT
  WildString(std::string_view text) : LumString(text) {}     // NOLINT

  // 1 when the whole candidate matches, byte for byte. A null pattern or
  // candidate matches nothing; the empty pattern matches only the empty
  // candidate, and a non-empty pattern never matches the empty candidate.
  virtual bool matches(LumString candidate) const;
  // Leftmost 1-based position in text where piece (which holds no `*`)
  // matches, `?` in the piece matching any one character; 0 when none.
  virtual Pos findPiece(LumString text, LumString piece) const;

  // The same test, letters compared ignoring ASCII case; allocates nothing.
  bool matchesIgnoringCase(std::string_view candidate) const;

  // The matcher behind both, on plain text. The pattern must not be null
  // (callers check); a view has no null state.
  static bool matchText(std::string_view pattern, std::string_view candidate,
                        bool ignoreCase);
  // 0-based start of the leftmost match of piece in text, or npos.
  static std::size_t findPieceIn(std::string_view text, std::string_view piece,
                                 bool ignoreCase);
};

// The name test of the name and exclusion filters: a name without a `.`
// is tested as if it ended in "." whenever the pattern holds a `.`, so
// "*." finds names without an extension and "*.*" finds every name. The
// name keeps the host's spelling; letters compare ignoring ASCII case.
bool matchFileName(const WildString& pattern, std::string_view name);
