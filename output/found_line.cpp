#include "output/found_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "archive/archive_reader.h"
#include "core/console.h"
#include "core/display_name.h"
#include "core/path.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "filters/or_string.h"
#include "platform/attributes.h"
#include "platform/drives.h"

namespace {

void appendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Right-aligned in width columns; a longer text is written whole.
void appendRight(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

void appendLeft(std::string& out, std::string_view text, std::size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void appendNumberRight(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  appendRight(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), width);
}

bool isArchiveMember(const FoundItem& item) { return item.container != nullptr; }

// The first part of a host name: everything before its first dot.
std::string_view firstPart(std::string_view name) { return name.substr(0, name.find('.')); }

// The extension: from the first dot on; nothing when there is no dot or
// the dot is the last character.
std::string_view extensionPart(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::string_view withoutTrailingBackslash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

bool hasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// C:\DIRECT\SUBDIR for C:\DIRECT\SUBDIR\, C: for the root.
std::string_view pathWithDrive(const FoundItem& item) {
  return withoutTrailingBackslash(item.directoryPath);
}

// \DIRECT\SUBDIR, or nothing for the root.
std::string_view pathWithoutDrive(const FoundItem& item) {
  std::string_view path = pathWithDrive(item);
  if (hasDrive(path)) path.remove_prefix(2);
  return path;
}

void appendDate(std::string& out, const FoundItem& item) {
  appendNumber(out, item.month());
  out += '-';
  appendNumber(out, item.day());
  out += '-';
  appendNumber(out, static_cast<std::uint64_t>(item.year() - 1900) % 100);
}

void appendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void appendAttributes(std::string& out, const FoundItem& item, bool directoriesMode) {
  if (isArchiveMember(item)) {
    std::size_t start = out.size();
    out += '*';
    out.append(archiveTypeName(item.container->type()));
    if (out.size() - start < 4) out.append(4 - (out.size() - start), '^');
    out.resize(start + 4);
    return;
  }
  if (directoriesMode) {
    out.append("<DIR>");
    return;
  }
  std::uint8_t a = item.attributes;
  out += (a & platform::kAttrHidden) ? 'H' : '-';
  out += (a & platform::kAttrSystem) ? 'S' : '-';
  out += (a & platform::kAttrReadOnly) ? 'R' : '-';
  out += (a & platform::kAttrArchive) ? 'A' : '-';
}

enum class Layout { Column, Packed, Comma, Batch };

Layout layoutOf(char formatType) {
  switch (upperAscii(formatType)) {
    case 'C':
      return Layout::Column;
    case ',':
      return Layout::Comma;
    case 'B':
      return Layout::Batch;
    default:
      return Layout::Packed;
  }
}

// The name as the column layout shows it: the first part right-aligned in 8
// columns and the extension left-aligned in 4, so the dots line up.
void appendName(std::string& out, const FoundItem& item, Layout layout) {
  if (layout == Layout::Column) {
    appendRight(out, firstPart(item.name), 8);
    appendLeft(out, extensionPart(item.name), 4);
  } else {
    out.append(item.name);
  }
}

void appendColumnSize(std::string& out, std::uint64_t size) {
  if (size < 1000000) {
    appendNumberRight(out, size, 6);
  } else if (size < 100000000) {
    appendNumberRight(out, (size + 512) / 1024, 5);
    out += 'K';
  } else {
    appendNumberRight(out, (size + 524288) / 1048576, 5);
    out += 'M';
  }
}

void appendLayoutField(const FoundLines& lines, std::string& out, char c, const FoundItem& item,
                       Layout layout) {
  const bool column = layout == Layout::Column;
  switch (c) {
    case ',':
      out.append(layout == Layout::Comma ? "\",\"" : ",");
      return;
    case 'D':
      if (column) {
        // "12-31-99" is the widest date; build it in place, then align.
        std::size_t start = out.size();
        appendDate(out, item);
        std::size_t length = out.size() - start;
        if (length < 8) out.insert(start, 8 - length, ' ');
      } else {
        appendDate(out, item);
      }
      return;
    case 'E':
      if (column) {
        appendLeft(out, extensionPart(item.name), 4);
      } else {
        out.append(extensionPart(item.name));
      }
      return;
    case 'F':
      if (column) {
        appendRight(out, firstPart(item.name), 8);
      } else {
        out.append(firstPart(item.name));
      }
      return;
    case 'N':
      appendName(out, item, layout);
      return;
    case 'P':
    case 'R':
      out.append(c == 'P' ? pathWithDrive(item) : pathWithoutDrive(item));
      // The column layout writes the root as C:\ rather than a bare C:.
      if (layout == Layout::Comma || (column && item.directoryPath.length() < 4)) out += '\\';
      return;
    case 'S':
      if (!column) {
        appendNumber(out, item.size);
      } else if (!lines.directoriesMode()) {
        appendColumnSize(out, item.size);
      }
      return;
    case 'T':
      if (column) {
        appendNumberRight(out, item.hour(), 2);
        out += ':';
        appendTwoDigits(out, item.minute());
      } else {
        lines.appendFieldText(out, 'T', item);
      }
      return;
    case 'Z':
      if (!isArchiveMember(item)) return;
      if (column) {
        out += '[';
        out.append(item.archiveName);
        out += ']';
      } else {
        out.append(item.archiveName);
      }
      return;
    default:
      lines.appendFieldText(out, c, item);
      return;
  }
}

// Field codes whose text comes from the host's names and paths.
bool isHostText(char c) {
  switch (c) {
    case 'E':
    case 'F':
    case 'N':
    case 'P':
    case 'R':
    case 'Z':
    case '.':
    case 'H':
      return true;
    default:
      return false;
  }
}

// A name may hold any byte but '/' and NUL. Control characters would break
// the line apart or drive the terminal, so they show as '?'
// (displayName); in the comma layout an embedded double quote is doubled,
// so a CSV reader gets the name back whole.
void cleanHostText(std::string& out, std::size_t start, bool comma) {
  // Nearly every name needs nothing of this: the field is rebuilt only when
  // it holds a byte that may change.
  const bool clean =
      std::none_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), [comma](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || c == 0xC2 || (comma && c == '"');
      });
  if (clean) return;
  const std::string field = displayName(std::string_view(out).substr(start));
  out.resize(start);
  for (char c : field) {
    out += c;
    if (comma && c == '"') out += '"';
  }
}

}  // namespace

FoundLines::FoundLines(const Settings& settings, const RunState& state, const Colours& colours)
    : settings_(settings), state_(state), colours_(colours) {}

const std::vector<std::string>& FoundLines::namePatterns() {
  if (namePatternsReady_) return namePatterns_;
  namePatternsReady_ = true;
  const std::string mask = upperAscii(namePart(settings_.nameArgument));
  if (mask.empty()) return namePatterns_;
  try {
    for (const OrString& alternative : OrString(mask).alternatives())
      namePatterns_.push_back(alternative.text());
  } catch (const TooManyAlternatives&) {
    // Refused when the options were read; nothing to mark then.
  }
  return namePatterns_;
}

void FoundLines::colourName(std::size_t nameStart, std::size_t shownBegin, std::size_t shownEnd,
                            const FoundItem& item) {
  const bool directory = !isArchiveMember(item) && (item.attributes & platform::kAttrDirectory);
  const std::string colour = colours_.nameColour(item.name, directory);
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (const std::string& pattern : namePatterns()) {
    runs = matchedRuns(pattern, item.name);
    if (!runs.empty()) break;
  }
  // The shown part of the name in its colour, the matched runs in theirs.
  std::size_t at = shownBegin;
  for (const auto& [begin, end] : runs) {
    const std::size_t b = std::max(begin, at);
    const std::size_t e = std::min(end, shownEnd);
    if (b >= e) continue;
    if (at < b) segments_.push_back({nameStart + at, nameStart + b, colour});
    segments_.push_back({nameStart + b, nameStart + e, Colours::matchColour(colour)});
    at = e;
  }
  if (at < shownEnd) segments_.push_back({nameStart + at, nameStart + shownEnd, colour});
}

void FoundLines::colourField(std::size_t start, std::size_t end, char code, const FoundItem& item,
                             const std::string& out) {
  if (start >= end) return;
  const std::string_view first = firstPart(item.name);
  const std::size_t pad = first.size() < 8 ? 8 - first.size() : 0;
  switch (code) {
    case 'N':
      colourName(start + pad, 0, item.name.size(), item);
      return;
    case 'F':
      colourName(start + pad, 0, first.size(), item);
      return;
    case 'E': {
      const std::string_view ext = extensionPart(item.name);
      if (!ext.empty()) colourName(start - first.size(), first.size(), item.name.size(), item);
      return;
    }
    case 'P':
    case 'R':
      segments_.push_back({start, end, colours_.directoryColour()});
      return;
    case 'A':
      if (isArchiveMember(item)) {
        segments_.push_back({start, end, colours_.archiveColour(item.archiveName)});
      } else if (out.compare(start, end - start, "<DIR>") == 0) {
        segments_.push_back({start, end, colours_.directoryColour()});
      }
      return;
    case 'Z':
      if (isArchiveMember(item))
        segments_.push_back({start, end, colours_.archiveColour(item.archiveName)});
      return;
    default:
      return;
  }
}

bool FoundLines::directoriesMode() const { return settings_.directoriesMode; }

std::string_view FoundLines::homeDirectory() const { return state_.homeDirectory; }

void FoundLines::appendFieldText(std::string& out, char code, const FoundItem& item) const {
  if (isAsciiDigit(code)) {
    out += '%';
    out += code;
    return;
  }
  switch (upperAscii(code)) {
    case '\'':
      out += '"';
      return;
    case '.':
    case 'H':
      out.append(withoutTrailingBackslash(state_.homeDirectory));
      return;
    case ':':
      if (hasDrive(item.directoryPath)) out.append(item.directoryPath, 0, 2);
      return;
    case ';':
      if (hasDrive(item.directoryPath)) out += item.directoryPath[0];
      return;
    case 'A':
      appendAttributes(out, item, settings_.directoriesMode);
      return;
    case 'C':
      return;
    case 'D':
      appendDate(out, item);
      return;
    case 'E':
      out.append(extensionPart(item.name));
      return;
    case 'F':
      out.append(firstPart(item.name));
      return;
    case 'N':
      out.append(item.name);
      return;
    case 'P':
      out.append(pathWithDrive(item));
      return;
    case 'R':
      out.append(pathWithoutDrive(item));
      return;
    case 'S':
      appendNumber(out, item.size);
      return;
    case 'T':
      appendNumber(out, item.hour());
      out += ':';
      appendTwoDigits(out, item.minute());
      out += ':';
      appendTwoDigits(out, item.second());
      return;
    case 'Z':
      if (isArchiveMember(item)) out.append(item.archiveName);
      return;
    case '_':
      out += ' ';
      return;
    default:
      out += code;
      return;
  }
}

std::string FoundLines::fieldText(char code, const FoundItem& item) const {
  std::string text;
  appendFieldText(text, code, item);
  return text;
}

bool isHostPathLayout(char formatType) { return formatType == 'H' || formatType == '0'; }

void appendHostPath(std::string& out, const FoundItem& item) {
  if (isArchiveMember(item)) {
    out.append(item.container->archiveHostPath());
    out += ':';
    // The member's stored path, as the archive holds it.
    out.append(item.container->storedName());
    return;
  } else {
    // The walk keeps the host path of the directory it lists; only a record
    // made outside a walk needs the translation.
    const std::size_t start = out.size();
    if (item.hostDirectory.empty()) {
      out.append(platform::toHostPath(item.directoryPath));
    } else {
      out.append(item.hostDirectory);
    }
    if (out.size() == start || out.back() != '/') out += '/';
  }
  out.append(item.name);
}

void appendHostPathLine(std::string& out, const FoundItem& item, char terminator) {
  appendHostPath(out, item);
  out += terminator;
}

void FoundLines::appendLine(std::string& out, const FoundItem& item) {
  const Settings& s = settings_;
  if (isHostPathLayout(upperAscii(s.formatType))) {
    appendHostPathLine(out, item, upperAscii(s.formatType) == '0' ? '\0' : '\n');
    return;
  }
  // Field codes count in either case; a format string is short enough to
  // upper-case for each line.
  const std::string format = upperAscii(s.formatString);
  const Layout layout = layoutOf(s.formatType);
  // Only the first "F.E" is one field (the name); a later one is read as
  // F, '.' (the home directory) and E.
  const std::size_t nameField = format.find("F.E");
  // Colour only in the column layout, the one made for people to read.
  const bool paint = colours_.enabled() && layout == Layout::Column;
  const std::size_t lineStart = out.size();
  if (paint) segments_.clear();

  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (layout == Layout::Comma) out += '"';
    const std::size_t start = out.size();
    if (i == nameField) {
      appendName(out, item, layout);
      cleanHostText(out, start, layout == Layout::Comma);
      if (paint) colourField(start, out.size(), 'N', item, out);
      i += 2;
    } else if (layout == Layout::Batch && isAsciiDigit(c)) {
      out += '%';
      out += c;
    } else {
      appendLayoutField(*this, out, c, item, layout);
      if (isHostText(c)) cleanHostText(out, start, layout == Layout::Comma);
      if (paint) colourField(start, out.size(), c, item, out);
    }
    const bool last = i + 1 >= format.size();
    if (layout == Layout::Comma) {
      out.append(last ? "\"" : "\",");
    } else if (layout == Layout::Column && !last) {
      out += ' ';
    }
  }
  if (paint && !segments_.empty()) {
    // The text is built uncoloured and the sequences put in around it, so
    // the columns are the same with colour or without.
    std::string line = out.substr(lineStart);
    for (ColourSegment& segment : segments_) {
      segment.begin -= lineStart;
      segment.end -= lineStart;
    }
    Colours::paint(line, segments_);
    out.resize(lineStart);
    out += line;
  }
  out += '\n';
}

std::string FoundLines::formatLine(const FoundItem& item) {
  std::string line;
  appendLine(line, item);
  return line;
}

void FoundLines::writeLine(const FoundItem& item) {
  lineBuffer_.clear();
  appendLine(lineBuffer_, item);
  printOut(std::string_view(lineBuffer_));
}
