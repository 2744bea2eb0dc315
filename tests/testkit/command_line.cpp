/*
 * Builds unit-test argument lists for a fixed program path with no option variable, and gathers
 * switch letters from usage text by scanning its lines that start with two blanks and a slash.
 */
#include "tests/testkit/command_line.h"

namespace testkit {

ArgumentList commandLine(const std::string& tail) {
  return ArgumentList("/usr/bin/qry", "", tail, "Scoutrel", "QRY");
}

std::set<char> helpSwitchLetters(std::string_view usage) {
  std::set<char> letters;
  std::size_t at = 0;
  while ((at = usage.find("\n  /", at)) != std::string_view::npos) {
    const std::size_t end = usage.find('\n', at + 1);
    const std::string_view line = usage.substr(at + 1, end - at - 1);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      // A slash counts only at the line start or after a blank, so a slash inside a word such as
      // "a/b" adds no letter.
      if (line[i] == '/' && (i == 0 || line[i - 1] == ' ')) letters.insert(line[i + 1]);
    }
    at = end;
  }
  return letters;
}

}  // namespace testkit
