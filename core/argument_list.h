// ArgumentList: every option and the name argument reach the program through
// this object. It joins the default options from the environment variable
// <BASENAME>OPT with the command tail (and, later, a line typed at the
// parameter prompt), splits the text into tokens with the program's own
// quoting rules, and answers two questions for the option parser and the
// filter switches: the next switch with a given letter (and its value), and
// the next token that is not a switch. Words after a "--" word are host
// directories, kept apart from both.
//
// Scans share one cursor, so each query finishes before the next begins.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/warnings.h"

class ArgumentList {
 public:
  static constexpr int kCapacity = 128;  // token table size, program path included

  // Reads <BASENAME>OPT from the environment and the command tail rebuilt
  // from argv[1..].
  ArgumentList(int argc, const char* const* argv, std::string_view title,
               std::string_view defaultBaseName);
  // For tests: the option variable's text and the command tail given directly.
  ArgumentList(std::string_view programPath, std::string_view optionText,
               std::string_view commandTail, std::string_view title,
               std::string_view defaultBaseName);

  void appendLine(std::string_view text);

  // The value of the first switch with this letter ("" for the switch
  // alone); std::nullopt when it is not given.
  std::optional<std::string> switchValue(char letter, bool caseSensitive = false);
  // The values of every switch with this letter, in token order.
  std::vector<std::string> switchValues(char letter, bool caseSensitive = false);
  bool hasSwitch(char letter, bool caseSensitive = false);
  // The first token that is not a switch; std::nullopt when there is none.
  std::optional<std::string> nameArgument();

  // Every token that is not a switch, in token order.
  std::vector<std::string> nameArguments();

  // The words after a "--" word: host directories to search, never read
  // as switches or names (a host path begins with '/').
  const std::vector<std::string>& hostDirectories() const { return hostDirectories_; }
  // Whether a "--" word was given at all.
  bool hostDirectoriesMarked() const { return hostDirectoriesMarked_; }

  // What the parsers did not read, for the run to print.
  Warnings& warnings() { return warnings_; }
  const Warnings& warnings() const { return warnings_; }

  // Words beyond the token table's capacity, which were not read.
  int droppedTokens() const { return droppedTokens_; }

  int tokenCount() const { return static_cast<int>(tokens_.size()); }
  // Token i (0 is the program path); for tests and diagnostics.
  const std::string& token(int i) const { return tokens_[static_cast<std::size_t>(i)]; }

  static std::string versionString() { return "2.02"; }
  const std::string& baseName() const { return baseName_; }
  const std::string& title() const { return title_; }

  // Rebuilds the command tail from argv[1..]: arguments joined with blanks,
  // one that is empty or holds a blank or tab put in double quotes (double
  // quotes inside an argument are dropped).
  static std::string commandTailFromArgv(int argc, const char* const* argv);
  // The program's base name from its path: the file-name part, cut at its
  // first period, upper-cased.
  static std::string baseNameFromPath(std::string_view programPath,
                                      std::string_view defaultBaseName);

 private:
  void tokenize(const std::string& text);
  std::optional<std::string> scan();

  std::vector<std::string> tokens_;
  std::vector<std::string> hostDirectories_;
  bool hostDirectoriesMarked_ = false;
  int droppedTokens_ = 0;
  Warnings warnings_;
  int cursor_ = 0;
  char wantedLetter_ = 0;
  bool caseSensitive_ = false;
  std::string title_;
  std::string baseName_;
};
