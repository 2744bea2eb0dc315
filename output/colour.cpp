/*
 * Chooses terminal colours for listed names and wraps text in SGR escape sequences. Colours reads
 * LS_COLORS once into a directory colour, a plain-file colour and a list of upper-cased name
 * suffixes with their colours. forStandardOutput decides from the mode, the terminal and NO_COLOR
 * whether to read it at all. nameColour and archiveColour pick a parameter string per name, while
 * wrap and paint put escapes around one text or around ordered spans of a line. matchedRuns finds
 * the spans of a name that a pattern's literal characters matched, for highlighting.
 */
#include "output/colour.h"

#include <algorithm>
#include <optional>

#include "core/text.h"
#include "filters/wild_string.h"
#include "platform/environment.h"
#include "platform/terminal.h"

namespace {

// ls's own defaults, used for what LS_COLORS does not say.
constexpr const char* kDefaultDirectory = "01;34";
constexpr const char* kDefaultArchive = "01;31";

// Extensions coloured as archives when LS_COLORS is unset: the archive
// types the program reads and the common compressed forms.
constexpr std::string_view kArchiveExtensions[] = {
    ".ZIP", ".LZH", ".LHA", ".ARC", ".ARJ", ".ZOO", ".PAK", ".7Z",   ".TAR", ".TGZ",
    ".GZ",  ".BZ2", ".XZ",  ".ZST", ".JAR", ".RAR", ".CAB", ".TBZ2", ".TXZ"};

// True only for a non-empty run of digits and semicolons, so nothing else is copied into an escape
// sequence.
bool isSgr(std::string_view value) {
  return !value.empty() && std::all_of(value.begin(), value.end(),
                                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// Only text is upper-cased here; the suffix must already be upper case, as the stored LS_COLORS
// suffixes and kArchiveExtensions are.
bool endsWithIgnoringCase(std::string_view text, std::string_view upperSuffix) {
  if (text.size() < upperSuffix.size()) return false;
  text.remove_prefix(text.size() - upperSuffix.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upperAscii(text[i]) != upperSuffix[i]) return false;
  }
  return true;
}

}  // namespace

// Returns false and leaves mode unchanged for any other spelling; the comparison is exact and
// case-sensitive.
bool parseColourMode(std::string_view text, ColourMode& mode) {
  if (text == "auto" || text == "tty" || text == "if-tty") {
    mode = ColourMode::kAuto;
  } else if (text == "always" || text == "yes" || text == "force") {
    mode = ColourMode::kAlways;
  } else if (text == "never" || text == "no" || text == "none") {
    mode = ColourMode::kNever;
  } else {
    return false;
  }
  return true;
}

// A null pointer means LS_COLORS is unset, which keeps the built-in archive extensions in play in
// nameColour.
Colours::Colours(const char* lsColors)
    : directory_(kDefaultDirectory), enabled_(true), lsColorsSet_(lsColors != nullptr) {
  if (lsColors == nullptr) return;
  std::string_view rest = lsColors;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // The last entry has no colon after it, so rest becomes empty and the loop ends after that
    // entry.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    const std::size_t equals = entry.find('=');
    // Entries without an equals sign are skipped, as are keys other than di, fi and plain
    // suffixes.
    if (equals == std::string_view::npos) continue;
    const std::string_view key = entry.substr(0, equals);
    const std::string_view value = entry.substr(equals + 1);
    // "0" and "00" mean "no colour" to ls; other values must be plain SGR
    // parameters, never text that would reach the terminal as a sequence.
    if (!isSgr(value)) continue;
    if (key == "di") {
      directory_ = value;
    } else if (key == "fi") {
      file_ = value;
    } else if (key.size() > 1 && key[0] == '*' &&
               key.find_first_of("*?[", 1) == std::string_view::npos) {
      // Only a star followed by literal text counts: "*.tar=01;31" is stored as (".TAR", "01;31"),
      // while a lone star or a key holding a further wildcard is ignored.
      suffixes_.emplace_back(upperAscii(key.substr(1)), std::string(value));
    }
  }
}

Colours Colours::forStandardOutput(ColourMode mode) {
  if (mode == ColourMode::kNever) return Colours();
  // In auto mode, colour needs a terminal on standard output and no NO_COLOR variable, whatever
  // its value.
  if (mode == ColourMode::kAuto &&
      (!platform::stdoutIsTerminal() || platform::getEnv("NO_COLOR").has_value())) {
    return Colours();
  }
  const std::optional<std::string> ls = platform::getEnv("LS_COLORS");
  return Colours(ls ? ls->c_str() : nullptr);
}

const Colours& Colours::none() {
  // Built once on first call and shared by every caller.
  static const Colours colourless;
  return colourless;
}

std::string Colours::nameColour(std::string_view name, bool directory) const {
  if (directory) return directory_;
  // The later of two patterns wins, as with ls.
  for (auto it = suffixes_.rbegin(); it != suffixes_.rend(); ++it) {
    if (endsWithIgnoringCase(name, it->first)) return it->second;
  }
  // Without LS_COLORS the common archive extensions still get the default archive colour; once
  // LS_COLORS is set, only its own suffixes count.
  if (!lsColorsSet_) {
    for (std::string_view ext : kArchiveExtensions) {
      if (endsWithIgnoringCase(name, ext)) return kDefaultArchive;
    }
  }
  // The plain-file colour, which stays empty unless LS_COLORS gave fi.
  return file_;
}

std::string Colours::archiveColour(std::string_view archiveName) const {
  std::string colour = nameColour(archiveName, false);
  // An archive whose name colour is empty, or equal to the plain-file colour, gets the default
  // archive colour instead.
  if (colour.empty() || colour == file_) colour = kDefaultArchive;
  return colour;
}

// Adds bold and underline to the base: "01;34" becomes "01;34;1;4", and an empty base gives "1;4".
std::string Colours::matchColour(std::string_view base) {
  std::string colour(base);
  if (!colour.empty()) colour += ';';
  colour += "1;4";
  return colour;
}

void Colours::wrap(std::string& out, std::string_view text, std::string_view sgr) const {
  // Nothing is wrapped when colour is off, there is no parameter or the text is empty, so no empty
  // coloured span is written.
  if (!enabled_ || sgr.empty() || text.empty()) {
    out.append(text);
    return;
  }
  out.append("\x1b[");
  out.append(sgr);
  out += 'm';
  out.append(text);
  out.append("\x1b[0m");
}

// Segments must come in ascending order without overlap. One that is empty, has no parameter,
// starts before the end of the previously painted one or runs past the line is skipped, and its
// text stays plain.
void Colours::paint(std::string& line, const std::vector<ColourSegment>& segments) {
  if (segments.empty()) return;
  std::string painted;
  // Room for the two escape sequences around each segment, so the string seldom grows while
  // painting.
  painted.reserve(line.size() + segments.size() * 12);
  std::size_t at = 0;
  for (const ColourSegment& s : segments) {
    if (s.sgr.empty() || s.begin >= s.end || s.begin < at || s.end > line.size()) continue;
    painted.append(line, at, s.begin - at);
    painted.append("\x1b[");
    painted.append(s.sgr);
    painted += 'm';
    painted.append(line, s.begin, s.end - s.begin);
    painted.append("\x1b[0m");
    at = s.end;
  }
  painted.append(line, at, std::string::npos);
  line.swap(painted);
}

// Half-open [begin, end) spans in name covering the characters that literal pattern characters
// matched; the result is empty when the name does not match.
std::vector<std::pair<std::size_t, std::size_t>> matchedRuns(std::string_view pattern,
                                                             std::string_view name) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  // The name test reads a name without a period as ending in one when the
  // pattern holds a period.
  std::string candidate(name);
  if (pattern.find('.') != std::string_view::npos && name.find('.') == std::string_view::npos)
    candidate += '.';
  if (!WildString::matchText(pattern, candidate, true)) return runs;

  auto mark = [&](std::size_t position, std::string_view piece) {
    for (std::size_t k = 0; k < piece.size(); ++k) {
      const std::size_t p = position + k;
      // Question-mark positions are not marked, nor is the appended dot, which lies at
      // name.size().
      if (piece[k] == '?' || p >= name.size()) continue;
      // A position right after the previous span extends that span, so "A?C" against "abc" gives
      // spans (0, 1) and (2, 3).
      if (!runs.empty() && runs.back().second == p) {
        ++runs.back().second;
      } else {
        runs.emplace_back(p, p + 1);
      }
    }
  };
  // Each piece between stars at its leftmost place behind the one before;
  // the first is anchored at the start and the last at the end unless a star
  // stands there, as in the match itself.
  std::size_t from = 0;
  std::size_t start = 0;
  bool first = true;
  // The loop runs up to start == pattern.size(), so a pattern ending in a star yields its empty
  // final piece, and that piece ends the loop.
  while (start <= pattern.size()) {
    std::size_t star = pattern.find('*', start);
    const bool last = star == std::string_view::npos;
    if (last) star = pattern.size();
    const std::string_view piece = pattern.substr(start, star - start);
    if (!piece.empty()) {
      std::size_t at;
      if (first) {
        // Only a piece at the very start of the pattern is anchored; a leading star leaves an
        // empty first piece, after which first is false. A pattern with no star is both first and
        // last and is placed at 0.
        at = 0;
      } else if (last) {
        // The last piece sits at the end of the candidate: "*.TXT" against "notes.txt" puts ".TXT"
        // at 9 − 4 = 5, giving span (5, 9).
        at = candidate.size() - piece.size();
      } else {
        at = WildString::findPieceIn(std::string_view(candidate).substr(from), piece, true);
        if (at == std::string_view::npos) return {};
        at += from;
      }
      mark(at, piece);
      from = at + piece.size();
    }
    first = false;
    if (last) break;
    start = star + 1;
  }
  return runs;
}
