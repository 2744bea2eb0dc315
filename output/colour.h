// Colour on the terminal: which found-line fields and summary figures are
// coloured, in which colours, and the escape sequences that do it.
//
// Colour is on only when standard output is a terminal, NO_COLOR is not set
// (whatever its value) and --color=never was not given; --color=always turns
// it on also into a pipe or file. The scheme follows ls: names take their
// colour from LS_COLORS (di= for directories, *.ext= patterns for files and
// archive members, fi= for other files), with ls's defaults when it is unset
// (directories bold blue, archives bold red). Paths are directory-coloured,
// archives and the archive marks of their members archive-coloured, the part
// of a name that the mask's literal characters matched bold and underlined on
// top of the name's colour, and the summary's figures bold.
//
// Colouring only wraps text in SGR sequences (ESC [ params m ... ESC [ 0 m):
// taking those out gives the uncoloured text byte for byte. LS_COLORS values
// other than digits and ';' are ignored, so the environment cannot put other
// control sequences on the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class ColourMode { kAuto, kAlways, kNever };

// Parses "--color=WHEN" values: auto, always, never (and their usual
// synonyms yes/force, no/none, tty/if-tty). False for anything else.
bool parseColourMode(std::string_view text, ColourMode& mode);

// A run of text in one colour: [begin, end) of a line, SGR parameters.
struct ColourSegment {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string sgr;
};

class Colours {
 public:
  // No colour at all.
  Colours() = default;
  // Colour on, with the scheme of the given LS_COLORS text (nullptr: unset).
  explicit Colours(const char* lsColors);

  // Decides for standard output from the mode, the terminal, NO_COLOR and
  // LS_COLORS.
  static Colours forStandardOutput(ColourMode mode);
  // A shared colourless instance, for components built without colour.
  static const Colours& none();

  bool enabled() const { return enabled_; }

  // SGR parameters ("" for no colour) of a name: a directory's, or the
  // LS_COLORS pattern's for its extension, or fi=.
  std::string nameColour(std::string_view name, bool directory) const;
  const std::string& directoryColour() const { return directory_; }
  // An archive's name colour, the archive default when LS_COLORS has none.
  std::string archiveColour(std::string_view archiveName) const;
  // The colour of a matched part drawn over a name of the colour base.
  static std::string matchColour(std::string_view base);
  static constexpr const char* kFigure = "1";

  // Wraps text in the colour when colour is on and sgr is not empty.
  void wrap(std::string& out, std::string_view text, std::string_view sgr) const;
  // Puts the sequences of the segments (sorted, not overlapping) into
  // line, whose offsets they are.
  static void paint(std::string& line, const std::vector<ColourSegment>& segments);

 private:
  // Suffix (upper-cased) and its colour, in the order LS_COLORS gives them.
  std::vector<std::pair<std::string, std::string>> suffixes_;
  std::string directory_;
  std::string file_;
  bool enabled_ = false;
  bool lsColorsSet_ = false;
};

// Where the literal characters of a plain wildcard pattern (no
// alternatives; compared ignoring ASCII case) fall in name when the pattern
// matches it as the name test does: runs [begin, end) within name, sorted;
// empty when it does not match or has no literal characters.
std::vector<std::pair<std::size_t, std::size_t>> matchedRuns(std::string_view pattern,
                                                             std::string_view name);
