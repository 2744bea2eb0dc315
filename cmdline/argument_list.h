// ArgumentList: every option and the name argument reach the program through
// this object. It joins the default options from the environment variable
// <BASENAME>OPT with the command tail (and, later, a line typed at the
// parameter prompt), splits the text into tokens with the program's own
// quoting rules, and answers two questions for the option parser and the
// filter switches: the next switch with a given letter (and its value), and
// the next token that is not a switch.
//
// Scans share one cursor, so each user finishes its firstSwitch/nextSwitch
// loop before the next begins.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/lum_string.h"

class ArgumentList {
 public:
  static constexpr int kCapacity = 128;  // token table size, program path included

  // Reads <BASENAME>OPT from the environment and the command tail rebuilt
  // from argv[1..].
  ArgumentList(int argc, const char* const* argv, const LumString& title,
               const LumString& defaultBaseName);
  // For tests: the option variable's text and the command tail given directly.
  ArgumentList(const LumString& programPath, const LumString& optionText,
               const LumString& commandTail, const LumString& title,
               const LumString& defaultBaseName);
  virtual ~ArgumentList() = default;

  void appendLine(const LumString& text);

  LumString firstSwitch(char letter, bool caseSensitive = false);
  LumString nextSwitch();
  LumString firstName();
  LumString nextName();
  bool hasSwitch(char letter, bool caseSensitive = false);

  int tokenCount() const { return static_cast<int>(tokens_.size()); }
  // Token i (0 is the program path); for tests and diagnostics.
  const std::string& token(int i) const { return tokens_[static_cast<std::size_t>(i)]; }

  static LumString versionString() { return LumString("2.02"); }
  const LumString& baseName() const { return baseName_; }
  const LumString& title() const { return title_; }

  // Rebuilds the command tail from argv[1..]: arguments joined with blanks,
  // one that is empty or holds a blank or tab put in double quotes (double
  // quotes inside an argument are dropped).
  static std::string commandTailFromArgv(int argc, const char* const* argv);
  // The program's base name from its path: the file-name part, cut at its
  // first period, upper-cased.
  static LumString baseNameFromPath(const LumString& programPath,
                                    const LumString& defaultBaseName);

 private:
  void tokenize(const std::string& text);
  LumString scan();

  std::vector<std::string> tokens_;
  int cursor_ = 0;
  char wantedLetter_ = 0;
  bool caseSensitive_ = false;
  LumString switchCharacters_{"/-"};
  LumString title_;
  LumString baseName_;
};
