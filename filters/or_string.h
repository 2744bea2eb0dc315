// OrString: a wildcard pattern that may also hold alternatives, written with
// separators (default ",/") and brackets (default "[]"):
// "*.[COM,EXE,BAT]" stands for *.COM, *.EXE and *.BAT, and
// "[BASKET,BASE,FOOT]BALL" for BASKETBALL, BASEBALL and FOOTBALL. expand()
// turns it into the plain patterns it stands for.
//
// Order matters: the filters list the alternatives in their descriptions in
// the order expand() produces them, which follows from lists that insert at
// the front (the last alternative of a separator list comes first, a row of
// groups multiplies out last combination first). An unclosed bracket is
// closed at the end of the text; a stray close bracket only ends a group.
// A pattern that stands for more than kMaxAlternatives is refused.
//
// An OrString owns its text, separators and brackets; alternatives() returns
// new OrStrings by value.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filters/wild_string.h"

// Thrown by expand() and alternatives() when a pattern stands for more
// alternatives than OrString::kMaxAlternatives (or nests brackets round
// alternatives deeper than any real pattern does); what() is the pattern.
class TooManyAlternatives : public std::length_error {
 public:
  using std::length_error::length_error;
};

class OrString : public WildString {
 public:
  OrString() = default;                             // empty text, default separators and brackets
  OrString(const char* text) : WildString(text) {}  // NOLINT
  OrString(std::string text) : WildString(std::move(text)) {}  // NOLINT
  OrString(std::string_view text) : WildString(text) {}        // NOLINT
  OrString(const OrString& other) = default;
  OrString& operator=(const OrString& other) = default;

  // Removes the next group from the front of the text and returns it, with
  // these separators and brackets.
  OrString nextGroup();
  // The most alternatives one pattern may stand for. The work and memory an
  // expansion takes stay within the text's length and this count.
  static constexpr std::size_t kMaxAlternatives = 4096;

  // The text holds a bracket or one of the first two separators.
  bool hasAlternatives() const;

  // 0-based index of the first separator outside brackets; npos if none.
  std::size_t separatorIndex() const;

  void setSeparators(std::string_view separators) { separators_ = separators; }
  // Also sets the open and close characters from the first two characters.
  void setBrackets(std::string_view brackets);
  const std::string& separators() const { return separators_; }
  const std::string& brackets() const { return brackets_; }

  // The plain patterns the text stands for, in expansion order.
  std::vector<OrString> alternatives() const;

 private:
  struct Syntax;
  OrString withText(std::string_view text) const;

  std::string separators_{",/"};
  std::string brackets_{"[]"};
  char open_ = '[';
  char close_ = ']';
};
