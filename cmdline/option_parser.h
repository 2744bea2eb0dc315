// OptionParser: reads every switch from the ArgumentList and turns it into
// the settings and search flags it is given, has the filter switches build
// their filters for the search criteria, and decides whether a search can
// run at all.
//
// The command line is not read from left to right: the switches are asked
// for one letter at a time in a fixed order, and each letter's occurrences
// in token order (the <BASENAME>OPT options first). The order of the letters
// decides how switches interact (a /q overrides what /f said about the
// summary, wherever the two stand); the order of occurrences decides which
// of two equal switches wins.
//
// The parser runs once, after any interactive entry and before the search.
// It reads the screen size and whether standard output goes to a file
// through a ParserTerminal, which tests replace.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cmdline/filter_switches.h"

class ArgumentList;
class SearchCriteria;
struct SearchFlags;
struct Settings;

// What the parser asks of the terminal.
class ParserTerminal {
 public:
  virtual ~ParserTerminal() = default;
  // Text lines of the screen now.
  virtual int screenRows() = 0;
  // Sets the screen to n lines; screenRows() answers n afterwards.
  virtual void requestScreenRows(int n) = 0;
  // Standard output goes to a file (or pipe), not a character device.
  virtual bool stdoutIsFile() = 0;
};

class OptionParser {
 public:
  // Writes settings, flags and criteria. terminal is not owned; nullptr
  // means the real one. switches: the filter switch factories (nullptr: the
  // built-in ones).
  OptionParser(ArgumentList& arguments, Settings& settings, SearchFlags& flags,
               SearchCriteria& criteria, ParserTerminal* terminal = nullptr,
               const FilterSwitches* switches = nullptr);

  // Runs every step. True when a search can run; false when the help must
  // be shown instead (no arguments at all, /?, or no name argument); the
  // caller then shows it and ends with exit code 203.
  bool parse();

 private:
  void parseDriveSettings();
  void parseBeep();
  void parseRecursion();
  void parseFormat();
  void setHostPathLayout(char kind);
  void parseExecute();
  void parseHidden();
  void parseQuiet();
  void parseVideoLines();
  void parsePause();
  void parseGoto();
  void parseOneMatch();
  void parseArchives();
  // Returns the description of the exclusion switch (empty when absent).
  std::string buildFilterSwitches();
  void parseInterrupts();
  void applyPagingRule();
  bool parseNameArgument(std::string_view exclusionDescription);
  // Warnings for words no step reads as they look: unknown switch letters,
  // switch words that name host paths, a "--" without directories, and
  // second names (which are ANDed).
  void checkWords();
  // Warnings for switch words that name existing host paths; made before
  // the switches are read, so they replace what the letters would say.
  void checkHostPaths();
  // Warnings about one switch value: letters outside known, text behind the
  // first readLength characters, a number that is missing or has a rest.
  void warnUnknownLetters(char letter, std::string_view value, std::string_view known);
  void warnUnread(char letter, std::string_view value, std::size_t readLength);
  void warnNumber(char letter, std::string_view value);

  ArgumentList& args_;
  Settings& settings_;
  SearchFlags& flags_;
  SearchCriteria& criteria_;
  std::unique_ptr<ParserTerminal> realTerminal_;  // when no terminal was given
  ParserTerminal& terminal_;
  FilterSwitches switches_;
};
