/*
 * Builds the end-of-run summary from the Settings, SearchFlags, RunState and RunStatistics the
 * Summary holds by reference, and estimates how many lines it will take. print() sends the found
 * line through printOutBlock on its own. The filter descriptions then go out directly with
 * printOut. The remaining lines are gathered in the same stream and written with one more
 * printOutBlock at the end. Each line builder only appends to the stream it is given. Figures pass
 * through figure() so colour wraps the numbers alone; item counts and byte totals are grouped with
 * formatNumber, while directory and archive counts are printed ungrouped.
 */
#include "driver/summary.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/display_name.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "platform/clock.h"

namespace {

// Each noun carries its own leading space, and only a count of exactly 1 is singular, so 0 reads
// "0 files" and "No files".
const char* fileNoun(std::uint64_t n) { return n == 1 ? " file" : " files"; }
const char* directoryNoun(std::uint64_t n) { return n == 1 ? " directory" : " directories"; }
const char* archiveNoun(std::uint64_t n) { return n == 1 ? " archive file" : " archive files"; }

// The statistics are unsigned; the cast lets them use formatNumber's comma grouping.
std::string formatted(std::uint64_t n) { return formatNumber(static_cast<std::int64_t>(n)); }

// "Drive C: was ..." or "Drives C:,D: were ..."; the covered-drives line
// has no verb of its own. pluralFrom is the list length from which more
// than one drive is named.
void driveLine(std::ostringstream& out, const std::string& drives, std::size_t pluralFrom,
               bool withVerb, const char* what) {
  // Drive lists are joined with commas, so "C:" (2 characters) is one drive and "C:,D:" (5) is
  // two; with pluralFrom 3 any list holding more than one name reads as plural.
  const bool plural = drives.size() >= pluralFrom;
  out << "Drive" << (plural ? "s " : " ") << drives;
  if (withVerb) out << (plural ? " were" : " was");
  out << what;
}

// Counts line feeds only; lineCount adds these to its base, so text with no '\n' adds nothing.
int lineFeeds(std::string_view text) { return static_cast<int>(std::ranges::count(text, '\n')); }

}  // namespace

Summary::Summary(const Settings& settings, const SearchFlags& flags, const RunState& state,
                 const RunStatistics& stats, const Colours& colours)
    : settings_(settings), flags_(flags), state_(state), stats_(stats), colours_(colours) {}

// The number overload converts with std::to_string and lands here, so a figure passed as a number
// is ungrouped; grouped figures are formatted first and passed as text.
std::string Summary::figure(const std::string& text) const {
  std::string out;
  colours_.wrap(out, text, Colours::kFigure);
  return out;
}

template <typename Number>
std::string Summary::figure(Number n) const {
  return figure(std::to_string(n));
}

// Zero prints as "No" with the plural noun: "No files found." Byte totals follow only when
// something was found outside directories mode, so directories mode ends after the count even when
// byte statistics are set.
void Summary::foundLine(std::ostringstream& out) const {
  const RunStatistics& stats = stats_;
  const bool directoriesMode = settings_.directoriesMode;
  const std::uint64_t found = stats.itemsFound;
  if (found == 0) {
    out << figure(std::string("No"));
  } else {
    out << figure(formatted(found));
  }
  out << (directoriesMode ? directoryNoun(found) : fileNoun(found)) << " found";
  if (found == 0 || directoriesMode) {
    out << ".\n";
  } else {
    out << " totaling " << figure(formatted(stats.totalBytes)) << " bytes; occupying "
        << figure(formatted(stats.occupiedBytes)) << " bytes.\n";
  }
}

// Written with printOut rather than into the stream, so these land after the found-line block and
// before the later lines; the four plain descriptions are skipped when empty.
void Summary::printDescriptions() const {
  const Settings& s = settings_;
  for (const std::string* text :
       {&s.nameDescription, &s.sizeDescription, &s.dateDescription, &s.timeDescription}) {
    if (!text->empty()) printOut(*text);
  }
  // These two are printed whenever their switch was given, even when the
  // description came out empty.
  for (const std::optional<std::string>* text : {&s.attributeDescription, &s.textDescription}) {
    if (text->has_value()) printOut(**text);
  }
}

// Directory counts go through the number overload and stay ungrouped ("70000 directories"); the
// matching clause follows after two spaces only when some directory matched.
void Summary::searchedLine(std::ostringstream& out) const {
  const RunStatistics& stats = stats_;
  out << figure(stats.directoriesSearched) << directoryNoun(stats.directoriesSearched)
      << " searched.";
  if (stats.directoriesWithMatches != 0) {
    out << "  Matching" << (settings_.directoriesMode ? " directories" : " files") << " found in "
        << figure(stats.directoriesWithMatches) << directoryNoun(stats.directoriesWithMatches)
        << ".";
  }
  out << "\n";
}

// The searched line always ends with two spaces before its line feed, even with no matches: "3
// archive files searched.  \n". The not-extracted count gets a second line only when nonzero.
void Summary::archiveLines(std::ostringstream& out) const {
  const RunStatistics& stats = stats_;
  out << figure(stats.archivesSearched) << archiveNoun(stats.archivesSearched) << " searched.  ";
  if (stats.archivesWithMatches != 0) {
    out << figure(formatted(stats.itemsFoundInArchives)) << fileNoun(stats.itemsFoundInArchives)
        << " found in " << figure(stats.archivesWithMatches)
        << archiveNoun(stats.archivesWithMatches) << ".";
  }
  out << "\n";
  if (stats.filesNotExtracted != 0) {
    out << figure(stats.filesNotExtracted) << fileNoun(stats.filesNotExtracted)
        << " could not be extracted from archives.  \n";
  }
}

// Called only when a text filter was given; the not-scanned clause stays on the same line as the
// scanned clause.
void Summary::scanLine(std::ostringstream& out) const {
  const RunStatistics& stats = stats_;
  if (stats.filesScanned != 0) {
    out << "Scanned contents of " << figure(stats.filesScanned)
        << (stats.filesScanned == 1 ? " file. " : " files. ");
  } else {
    out << "No files had contents scanned. ";
  }
  if (stats.filesNotScanned != 0) {
    out << figure(stats.filesNotScanned) << fileNoun(stats.filesNotScanned)
        << " could not be scanned.  ";
  }
  out << "\n";
}

// A list is shown only when longer than one character, so an empty or one-character value gives no
// line; the covered list gets no verb.
void Summary::driveLines(std::ostringstream& out) const {
  const RunState& state = state_;
  const std::string& searched = state.searchedDrives;
  if (searched.size() > 1) {
    // An asterisk marks a drive whose search was cut short: "C:,*D:".
    const bool interrupted = searched.find('*') != std::string::npos;
    // An asterisk makes one drive three characters long ("*C:"), so plurality starts at 4;
    // "C:,*D:" (6) reads as plural.
    driveLine(out, searched, interrupted ? 4 : 3, true, " searched.\n");
    if (interrupted) out << " Asterisk (*) indicates drive search was interrupted by user.\n";
  }
  if (state.inaccessibleDrives.size() > 1) {
    driveLine(out, state.inaccessibleDrives, 3, true, " specified, but could not be accessed.\n");
  }
  if (state.coveredDrives.size() > 1) {
    driveLine(out, state.coveredDrives, 3, false, " skipped since covered by other drives.\n");
  }
}

void Summary::timeLine(std::ostringstream& out) const {
  // A clock set back during the run gives 0 rather than a negative time.
  const std::time_t elapsed =
      std::max<std::time_t>(0, platform::clock().now() - settings_.startTime);
  // Hours and minutes appear only when nonzero, seconds always: 3725 gives 3725 / 3600 = 1 hour,
  // 3725 % 3600 / 60 = 2 minutes and 3725 % 60 = 5 seconds.
  const std::time_t hours = elapsed / 3600;
  const std::time_t minutes = elapsed % 3600 / 60;
  const std::time_t seconds = elapsed % 60;
  out << "Search completed in ";
  if (hours != 0) out << figure(hours) << " hour" << (hours < 2 ? " " : "s ");
  if (minutes != 0) out << figure(minutes) << " minute" << (minutes < 2 ? " " : "s ");
  // Seconds are singular only at exactly 1, so 0 reads "0 seconds"; hours and minutes are never 0
  // here, so "< 2" is the same as "== 1" for them.
  out << figure(seconds) << " second" << (seconds == 1 ? ".\n" : "s.\n");
}

std::string formatNumber(std::int64_t n) {
  // The magnitude as unsigned, so the most negative value has one too.
  std::uint64_t magnitude =
      n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string digits = std::to_string(magnitude);
  std::string text;
  if (n < 0) text += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before digit i when the digits left from i are a whole multiple of three:
    // "1234567" has 7 digits, so commas go before i=1 (6 left) and i=4 (3 left), giving 1,234,567.
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The order is fixed: found line, descriptions, start directory and mask, searched, archives,
// scan, drives, time, overlay.
void Summary::print() const {
  std::ostringstream out;
  foundLine(out);
  printOutBlock(out);
  printDescriptions();

  const RunState& state = state_;
  if (!state.startDirectory.empty())
    out << "Start Dir: " << displayName(state.startDirectory) << "\n";
  if (!state.directoryMask.empty())
    out << "Dir Mask:  " << displayName(state.directoryMask) << "\n";
  searchedLine(out);
  if (flags_.searchArchives) archiveLines(out);
  if (settings_.textFilterGiven) scanLine(out);
  driveLines(out);
  timeLine(out);
  // No code is loaded in overlays here, so no buffer is ever used.
  if (settings_.showOverlayUse) out << "Overlays used 0 KB buffer.\n";
  printOutBlock(out);
}

int Summary::lineCount() const {
  const Settings& s = settings_;
  const RunState& state = state_;
  const RunStatistics& stats = stats_;
  // Starts from a base of 5 and adds the line feeds in the descriptions and displayed names, plus
  // one or two for each optional line; its conditions are not the same as print's, for example any
  // non-empty drive list counts.
  int lines = 5;
  for (const std::string* text :
       {&s.nameDescription, &s.sizeDescription, &s.dateDescription, &s.timeDescription}) {
    lines += lineFeeds(*text);
  }
  // The start directory and mask are shown with control bytes replaced, so
  // a line feed in a directory's name breaks no line on the screen.
  for (const std::string* text : {&state.startDirectory, &state.directoryMask}) {
    lines += lineFeeds(displayName(*text));
  }
  for (const std::optional<std::string>* text : {&s.attributeDescription, &s.textDescription}) {
    lines += lineFeeds(text->value_or(""));
  }
  if (!state.inaccessibleDrives.empty()) ++lines;
  if (!state.coveredDrives.empty()) ++lines;
  if (state.searchedDrives.find('*') != std::string::npos) ++lines;
  // One line for the archives searched, and a second when some files could not be extracted.
  if (flags_.searchArchives) lines += stats.filesNotExtracted != 0 ? 2 : 1;
  if (stats.filesScanned != 0 || stats.filesNotScanned != 0) ++lines;
  if (s.showOverlayUse) ++lines;
  return lines;
}
