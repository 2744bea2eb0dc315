// The line that shows one found item, and the text of each field code in it.
// The layout comes from the settings: formatType picks one of four layouts
// (C fixed columns, P packed, ',' comma-delimited, B batch-file parameters)
// and formatString lists the fields. The per-file command expands its
// %-codes through fieldText, so a code means the same in both places.
//
// Nothing here keeps state between lines except a reused line buffer: the
// line builder runs once per found item, which can be hundreds of thousands
// of times in one run. The layout is read from the settings and the home
// directory from the run state a FoundLines is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/found_item.h"
#include "output/colour.h"

struct RunState;
struct Settings;

// The host-path layouts /fh and /f0, for other programs to read: the item's
// absolute host path with its bytes as the host has them, ended by a line end
// (/fh) or a NUL (/f0). An archive member is the archive's host path, ':'
// and the member's name.
bool isHostPathLayout(char formatType);
void appendHostPath(std::string& out, const FoundItem& item);
void appendHostPathLine(std::string& out, const FoundItem& item, char terminator);

class FoundLines {
 public:
  // Reads formatType, formatString (its codes in either case) and
  // directoriesMode from settings, and the home directory from state.
  // The column layout is coloured as colours say (none by default).
  FoundLines(const Settings& settings, const RunState& state,
             const Colours& colours = Colours::none());

  // The text of one field code (letters in either case): digits give "%"
  // and the digit, ' a double quote, '.' and H the home directory, ':' and
  // ';' the drive, A attributes, C nothing, D date, E extension, F first
  // part, N name, P and R the directory path, S size, T time, Z archive
  // name, _ a blank; any other character is itself.
  std::string fieldText(char code, const FoundItem& item) const;
  // Appends the same text to out; the allocation-free form behind fieldText.
  void appendFieldText(std::string& out, char code, const FoundItem& item) const;

  // The whole line for item in the current layout, with its line end. Names
  // and paths show control bytes as '?' (except in the host-path layouts);
  // the comma layout doubles a double quote inside them.
  std::string formatLine(const FoundItem& item);
  // Appends that line (with its line end) to out.
  void appendLine(std::string& out, const FoundItem& item);
  // Builds the line in a buffer kept from call to call and writes it to
  // standard output in one piece.
  void writeLine(const FoundItem& item);

  bool directoriesMode() const;
  // The program's directory when the run began, with its trailing backslash.
  std::string_view homeDirectory() const;

 private:
  // Records where the fields of a column line just appended to out are
  // coloured; start is where the field's text begins.
  void colourField(std::size_t start, std::size_t end, char code, const FoundItem& item,
                   const std::string& out);
  void colourName(std::size_t nameStart, std::size_t shownBegin, std::size_t shownEnd,
                  const FoundItem& item);
  // The plain patterns of the name argument's mask, for the matched part.
  const std::vector<std::string>& namePatterns();

  const Settings& settings_;
  const RunState& state_;
  const Colours& colours_;
  std::string lineBuffer_;
  std::vector<ColourSegment> segments_;
  std::vector<std::string> namePatterns_;
  bool namePatternsReady_ = false;
};
