#include "core/path.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "platform/drives.h"

namespace {

constexpr char kSep = '\\';

// 0-based index of the last drive colon: the last colon before the first
// backslash. npos when there is none.
std::size_t lastDriveColon(std::string_view p) {
  std::string_view head = p.substr(0, p.find(kSep));
  return head.rfind(':');
}

std::string_view nameView(std::string_view p) {
  std::size_t cut = p.rfind(kSep);
  if (cut == std::string_view::npos) cut = p.rfind(':');
  return cut == std::string_view::npos ? p : p.substr(cut + 1);
}

bool startsWithDotComponent(std::string_view w) {
  return w.substr(0, 2) == ".\\" || w.substr(0, 3) == "..\\";
}

}  // namespace

std::string namePart(std::string_view path) { return std::string(nameView(path)); }

std::string baseName(std::string_view path) {
  std::string_view name = nameView(path);
  return std::string(name.substr(0, name.find('.')));
}

std::string extension(std::string_view path) {
  std::string_view name = nameView(path);
  std::size_t dot = name.find('.');
  return std::string(dot == std::string_view::npos ? "." : name.substr(dot));
}

std::string drivePart(std::string_view path) {
  std::size_t colon = lastDriveColon(path);
  return std::string(colon == std::string_view::npos ? std::string_view()
                                                     : path.substr(0, colon + 1));
}

std::string dirPart(std::string_view path) {
  std::string_view w = path;
  std::size_t colon = lastDriveColon(w);
  if (colon != std::string_view::npos) w = w.substr(colon + 1);
  std::size_t last = w.rfind(kSep);
  if (last == std::string_view::npos) return std::string();
  w = w.substr(0, last + 1);
  // A relative directory part is written from the root, unless it starts at
  // a "." or ".." component, which keeps it relative.
  if (w[0] == kSep || startsWithDotComponent(w)) return std::string(w);
  return std::string(1, kSep) + std::string(w);
}

std::string withTrailingBackslash(std::string_view path) {
  if (!path.empty() && path.back() == kSep) return std::string(path);
  return std::string(path) + kSep;
}

std::string setDrive(std::string_view path, int drive) {
  char letter = drive == 0 ? platform::currentDrive() : static_cast<char>('A' + drive);
  std::string_view p = path;
  std::size_t colon = lastDriveColon(p);
  std::string r;
  if (colon == std::string_view::npos) {
    r = " :" + std::string(p);
  } else if (colon == 0) {
    r = " " + std::string(p);
  } else {
    // Keep the character before the colon, the colon and the rest; a drive
    // list such as "ACD:" is cut to its last letter.
    r = std::string(p.substr(colon - 1));
  }
  r[0] = letter;
  return r;
}

std::string normalized(std::string_view path) {
  std::string_view p = path;
  char letter;
  if (p.size() >= 2 && p[1] == ':') {
    letter = upperAscii(p[0]);
    p.remove_prefix(2);
  } else {
    letter = platform::currentDrive();
  }
  if (p.size() > 1 && p.back() == kSep) p.remove_suffix(1);

  std::string whole;
  if (!p.empty() && p[0] == kSep) {
    whole = std::string(p.substr(1));
  } else {
    whole = platform::currentDirectory(letter);
    if (!whole.empty()) whole += kSep;
    whole.append(p);
  }

  // Apply the components in order, as the host resolves them: "." and
  // empty components (doubled backslashes) name the same directory and are
  // dropped, so "A\.\.." is the root and "A\\.." is too; ".." at the root
  // stays there.
  std::vector<std::string_view> kept;
  std::string_view rest = whole;
  while (!rest.empty()) {
    std::size_t end = rest.find(kSep);
    std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The root's parent is the root itself, as on the host.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }

  std::string r{letter, ':', kSep};
  for (std::string_view part : kept) {
    r.append(part);
    r += kSep;
  }
  return r;
}

std::string goToDirectory(std::string_view path) {
  std::string target = normalized(path);
  std::string previous = normalized(".");
  platform::selectDrive(target[0]);
  // "C:\DOS\" is changed to as "C:\DOS"; a root ("C:\") keeps its backslash.
  if (target.size() > 3) target.pop_back();
  platform::changeDirectory(target);
  return previous;
}
