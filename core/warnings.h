// Warnings: what the command line held that the program did not read, or
// read otherwise than it looks. The rules stay (an unknown letter is
// ignored, a number stops at its first other character), but the user is
// told: the parsers record a line here for each such word, and the run
// prints them on standard error before it searches.
//
// Each line quotes the word it is about. When a whole word has been
// explained (a switch word that names a host path), further lines about
// that word are dropped: one explanation is enough.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Warnings {
 public:
  // Records "WARNING! " + text for word, unless word was silenced.
  void add(std::string_view word, std::string_view text);
  // Records the line and drops every later one about word.
  void addAndSilence(std::string_view word, std::string_view text);
  const std::vector<std::string>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }
  // All lines, each ended by a line break.
  std::string text() const;

 private:
  std::vector<std::string> lines_;
  std::set<std::string, std::less<>> silenced_;
};

// Characters of text a decimal number read as the program reads numbers
// (blanks, a sign, digits) takes up; 0 when text holds no digit there.
std::size_t numberLength(std::string_view text);

// The word as it is quoted in a warning: in double quotes.
std::string quoted(std::string_view word);
