// The summary printed at the end of a run: how many items were found and
// how much space they take, the filters in force, the directories, archives
// and drives searched, what the content filter could and could not read,
// and the elapsed time. The figures come from the run statistics, run state
// and settings it is given; this module owns only the wording, the number
// format and the plural rules.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "output/colour.h"

struct RunState;
struct RunStatistics;
struct SearchFlags;
struct Settings;

class Summary {
 public:
  // The figures are coloured as colours say (none by default); the text is
  // the same either way.
  Summary(const Settings& settings, const SearchFlags& flags, const RunState& state,
          const RunStatistics& stats, const Colours& colours = Colours::none());

  // The block of summary lines on standard output.
  void print() const;
  // How many lines the summary will take, for the pager's check before it.
  // An estimate: it need not equal the lines printed.
  int lineCount() const;

 private:
  void foundLine(std::ostringstream& out) const;
  void printDescriptions() const;
  void searchedLine(std::ostringstream& out) const;
  void archiveLines(std::ostringstream& out) const;
  void scanLine(std::ostringstream& out) const;
  void driveLines(std::ostringstream& out) const;
  void timeLine(std::ostringstream& out) const;
  // A figure of the summary, in the figure colour when colour is on.
  template <typename Number>
  std::string figure(Number n) const;
  std::string figure(const std::string& text) const;

  const Settings& settings_;
  const SearchFlags& flags_;
  const RunState& state_;
  const RunStatistics& stats_;
  const Colours& colours_;
};

// n in decimal with a comma between groups of three digits: 1,234,567 and
// -1,234; the sign is not a digit.
std::string formatNumber(std::int64_t n);
