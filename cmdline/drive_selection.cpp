#include "cmdline/drive_selection.h"

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "platform/drive_types.h"
#include "platform/drives.h"

namespace {

int letterIndex(char c) {
  c = upperAscii(c);
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

void removeAll(std::string& text, char c) { std::erase(text, c); }

// The directory a drive item starts at, as a canonical program path with a
// trailing backslash: the canonical root, then the start path. A start path
// without a leading backslash is taken from the drive's current directory,
// as the walk takes it; "." and ".." components are resolved (never above
// the drive's root) so that two spellings of one directory compare equal.
std::string startKey(const DriveItem& item) {
  if (item.realRoot.empty()) return "";
  const std::string& start = item.startPath;
  std::vector<std::string> parts;
  auto apply = [&parts](const std::string& text) {
    std::size_t i = 0;
    while (i <= text.size()) {
      std::size_t j = text.find('\\', i);
      if (j == std::string::npos) j = text.size();
      std::string part = text.substr(i, j - i);
      i = j + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(std::move(part));
    }
  };
  if (start.empty() || start[0] != '\\') apply(platform::currentDirectory(item.name[0]));
  apply(start);
  std::string key = item.realRoot;
  for (const std::string& part : parts) key += part + "\\";
  return key;
}

bool typeAllowed(char letter, const Settings& s) {
  if (!s.wildFloppy && platform::isFloppyLetter(letter)) return false;
  if (!platform::driveExists(letter)) return false;
  if (!s.wildSubstitute && platform::isSubstitute(letter)) return false;
  if (!s.wildNetwork && platform::isNetworkDrive(letter)) return false;
  if (!s.wildCdrom && platform::isCdromDrive(letter)) return false;
  if (!s.wildRamDrive && platform::isRamDrive(letter)) return false;
  return true;
}

}  // namespace

const DriveItem* DriveSelection::item(char letter) const {
  int i = letterIndex(letter);
  if (i < 0 || !table[static_cast<std::size_t>(i)]) return nullptr;
  return &*table[static_cast<std::size_t>(i)];
}

std::string expandDriveList(std::string_view text) {
  std::string in(text);
  removeAll(in, ':');
  toUpperAscii(in);
  if (in.find('-') == std::string::npos) return in;

  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '-') {
      out += in[i];
      continue;
    }
    // The range runs from the character before the dash to the one after
    // it. A missing (or wildcard) start means A, a missing end means Z; the
    // bounds are plain characters, so nothing outside the text is read.
    const bool hasStart = !out.empty() && out.back() != '*';
    const bool hasEnd = i + 1 < in.size() && in[i + 1] != '-';
    const int first = hasStart ? static_cast<unsigned char>(out.back()) + 1 : 'A';
    const int last = hasEnd ? static_cast<unsigned char>(in[i + 1]) - 1 : 'Z';
    for (int c = first; c <= last; ++c) out += static_cast<char>(c);
    if (hasEnd) out += in[++i];
  }
  return out;
}

DriveItem makeDriveItem(char letter, bool isExplicit, std::string_view startPath, bool recursive) {
  DriveItem item;
  letter = upperAscii(letter);
  item.name = std::string{letter, ':'};
  std::string root = platform::realRoot(letter);
  if (!root.empty() && root.back() != '\\') root += '\\';
  item.realRoot = std::move(root);
  item.isExplicit = isExplicit;
  item.startPath = std::string(startPath);
  item.recursive = recursive;
  return item;
}

bool isCoveredBy(const DriveItem& a, const DriveItem& b) {
  const std::string pa = startKey(a);
  const std::string pb = startKey(b);
  if (pa.empty() || pb.empty()) return false;
  if (pa == pb) return true;
  // Both keys end in a backslash, so a prefix ends on a component boundary.
  return b.recursive && pa.size() > pb.size() && pa.compare(0, pb.size(), pb) == 0;
}

DriveSelection selectDrives(std::string_view driveSpec, std::string_view startPath, bool recursive,
                            const Settings& s, std::string& coveredDrives) {
  DriveSelection result;
  const std::string spec = expandDriveList(driveSpec);

  std::string named = spec;
  std::string excluded;
  bool wildcard = false;
  if (std::size_t star = spec.find('*'); star != std::string::npos) {
    named = spec.substr(0, star);
    excluded = spec.substr(star + 1);
    wildcard = true;
    if (s.wildcardDriveList) {
      // The /:* list takes the place of the drive types.
      named += expandDriveList(*s.wildcardDriveList);
      wildcard = false;
    }
  }

  // A letter named twice ("CC:", "C-DC:") is searched once, where it first
  // stands.
  std::string once;
  for (char letter : named)
    if (once.find(letter) == std::string::npos) once += letter;
  named = once;

  auto& table = result.table;
  // Named drives first, so that a drive the wildcard picks is compared with
  // every named one, also with those later in the alphabet: "E*" with D: and
  // E: on one directory must not search it twice.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto i = static_cast<std::size_t>(letter - 'A');
    if (excluded.find(letter) != std::string::npos) {
      removeAll(named, letter);
    } else if (named.find(letter) != std::string::npos) {
      table[i] = makeDriveItem(letter, true, startPath, recursive);
    }
  }

  if (wildcard) {
    std::string& covered = coveredDrives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const auto i = static_cast<std::size_t>(letter - 'A');
      if (table[i] || excluded.find(letter) != std::string::npos) continue;
      if (!typeAllowed(letter, s)) continue;
      DriveItem candidate = makeDriveItem(letter, false, startPath, recursive);
      bool isCovered = false;
      for (std::size_t j = 0; j < table.size() && !isCovered; ++j) {
        if (j == i || !table[j]) continue;
        if (isCoveredBy(candidate, *table[j])) {
          isCovered = true;
          covered += candidate.name + ",";
        } else if (!table[j]->isExplicit && isCoveredBy(*table[j], candidate)) {
          removeAll(named, static_cast<char>('A' + j));
          covered += table[j]->name + ",";
          table[j].reset();
        }
      }
      if (!isCovered) {
        named += letter;
        table[i] = std::move(candidate);
      }
    }
  }

  result.driveList = std::move(named);
  return result;
}
