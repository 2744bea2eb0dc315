/*
 * Keeps a process-wide map of 26 drive letters to host directories and converts between
 * drive-letter program paths and host paths. The map is loaded on first use from QRYDRIVES, or
 * "C:=/" when that is unset or empty, and from the host working directory. Each drive keeps its
 * own current directory below its root in backslash form, and one letter is the current drive. A
 * program path is resolved one component at a time from the drive root, matching names
 * case-insensitively when no exact entry exists and never climbing above the root. A host path
 * maps back through the existing drive whose root is its longest prefix, and loadDriveMap replaces
 * the whole map at once.
 */
#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/file_system.h"

namespace platform {
namespace {

// listed means the letter appeared in the map text; exists means its directory resolved to an
// existing directory. mappedLetters reports listed drives, while path queries require exists.
struct Drive {
  bool listed = false;
  bool exists = false;
  std::string root;     // realpath of the mapped directory; empty when missing
  std::string current;  // below the root, backslashes: "" or "work\sub"
};

// loaded stays false until loadDriveMap runs, and the current letter is 'C' until then.
struct DriveMap {
  std::array<Drive, 26> drives;
  char current = 'C';
  bool loaded = false;
};

DriveMap& state() {
  static DriveMap map;
  return map;
}

// Returns -1 for any non-letter, which callers treat as no drive.
int letterIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

std::string joinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

// Length of the part of hostPath that root covers, or npos when root does
// not contain hostPath. "/a" contains "/a" and "/a/b" but not "/ab".
std::size_t rootCovers(const std::string& root, const std::string& hostPath) {
  if (root.empty()) return std::string::npos;
  // "/" covers every absolute path and returns 1, so the remainder starts after the leading slash.
  if (root == "/") return hostPath.empty() || hostPath[0] != '/' ? std::string::npos : 1;
  if (hostPath.compare(0, root.size(), root) != 0) return std::string::npos;
  if (hostPath.size() == root.size()) return root.size();
  if (hostPath[root.size()] != '/') return std::string::npos;
  // Counting the separating slash leaves belowRoot a remainder with no leading separator: root
  // "/a" and path "/a/b/c" give 3 and the remainder "b/c".
  return root.size() + 1;
}

std::string slashesToBackslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// Lexically cleaned absolute host path: no empty, "." or ".." components,
// no trailing slash. "" for a relative path.
std::string cleanHostPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return "";
  std::string out;
  std::size_t i = 0;
  while (i < hostPath.size()) {
    std::size_t j = hostPath.find('/', i);
    if (j == std::string::npos) j = hostPath.size();
    std::string_view part(hostPath.data() + i, j - i);
    if (part == "..") {
      std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out.append(part);
    }
    i = j + 1;
  }
  return out.empty() ? "/" : out;
}

// The existing drive whose root is the longest (or, with shortest, the
// shortest) prefix of hostPath; lowest letter on a tie. -1 when none.
int driveContaining(const std::string& hostPath, bool shortest) {
  const DriveMap& map = state();
  int best = -1;
  std::size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = map.drives[i];
    if (!d.exists || rootCovers(d.root, hostPath) == std::string::npos) continue;
    // The strict comparison keeps the first match found in ascending order, which gives the lowest
    // letter on ties.
    if (best < 0 || (shortest ? d.root.size() < bestLength : d.root.size() > bestLength)) {
      best = i;
      bestLength = d.root.size();
    }
  }
  return best;
}

// Looks a component up in a directory: the exact name when it exists, else
// the byte-wise first entry equal to it ignoring ASCII case. Empty when there
// is neither.
std::string findComponent(const std::string& dir, std::string_view name) {
  std::string exact = joinHost(dir, name);
  struct stat st;
  // AT_SYMLINK_NOFOLLOW makes a dangling symlink still count as an exact match.
  if (fstatat(AT_FDCWD, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return std::string(name);
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return "";
  std::string found;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): a stream no other thread reads is safe
  while (const dirent* entry = readdir(stream)) {
    std::string_view candidate(entry->d_name);
    // Among the case-insensitive matches the byte-wise smallest wins, so "README" beats "ReadMe"
    // because 'E' sorts before 'e'.
    if (equalsIgnoringCase(candidate, name) && (found.empty() || candidate < found))
      found.assign(candidate);
  }
  closedir(stream);
  return found;
}

struct ParsedProgramPath {
  int drive = -1;
  std::string_view rest;  // after "X:"
};

// Without an "X:" prefix the current drive is used; a non-letter before the colon gives drive -1.
ParsedProgramPath parseProgramPath(const std::string& programPath) {
  ParsedProgramPath parsed;
  if (programPath.size() >= 2 && programPath[1] == ':') {
    parsed.drive = letterIndex(programPath[0]);
    parsed.rest = std::string_view(programPath).substr(2);
  } else {
    parsed.drive = state().current - 'A';
    parsed.rest = programPath;
  }
  return parsed;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Applies the components of text to host, never climbing above the root.
// A '/' inside a component separates too, so no component can smuggle a
// host path step past the root check.
void appendComponents(std::string& host, std::size_t rootLength, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && !isSeparator(text[j])) ++j;
    std::string_view part = text.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // With root "/r", ".." turns "/r/a" into "/r", and at "/r" the size test leaves the path
      // unchanged. With root "/", max keeps the leading slash.
      if (host.size() > rootLength) host.resize(std::max(host.rfind('/'), rootLength));
      continue;
    }
    std::string found = findComponent(host, part);
    // A name that is not found is appended as written, so a path to a file not yet created still
    // resolves.
    host = joinHost(host, found.empty() ? part : std::string_view(found));
  }
}

// The root itself, or a path outside it, gives ""; otherwise the remainder in backslashes, so root
// "/r" and "/r/a/b" give "a\b".
std::string belowRoot(const Drive& d, const std::string& hostPath) {
  std::size_t covered = rootCovers(d.root, hostPath);
  if (covered == std::string::npos || covered >= hostPath.size()) return "";
  return slashesToBackslashes(std::string_view(hostPath).substr(covered));
}

}  // namespace

// Each ';'-separated entry is a letter, an optional colon, '=' and a non-empty directory, as in
// "D:=/data" or "D=/data". A relative directory is joined to hostCwd. The map is built in a local
// and installed in a single assignment.
std::vector<std::string> loadDriveMap(const char* drives, const std::string& hostCwd) {
  DriveMap fresh;
  fresh.loaded = true;
  std::vector<std::string> warnings;
  std::string_view text = (drives != nullptr && *drives != '\0') ? drives : "C:=/";
  std::size_t i = 0;
  // The <= lets the final segment after the last ';' be handled; then i passes the end and the
  // loop stops.
  while (i <= text.size()) {
    std::size_t j = text.find(';', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view entry = text.substr(i, j - i);
    i = j + 1;
    if (entry.empty()) continue;  // "C:=/;" or ";;" hold no entry
    int index = letterIndex(entry[0]);
    std::size_t at = 1;
    if (at < entry.size() && entry[at] == ':') ++at;
    if (index < 0 || at >= entry.size() || entry[at] != '=' || at + 1 >= entry.size()) {
      warnings.push_back("WARNING! Drive map entry \"" + std::string(entry) + "\" ignored.");
      continue;
    }
    std::string dir(entry.substr(at + 1));
    if (dir[0] != '/' && !hostCwd.empty()) dir = joinHost(hostCwd, dir);
    // A later entry for the same letter replaces an earlier one, as a later
    // assignment does.
    Drive drive;
    drive.listed = true;
    // realPath resolves symlinks, so roots compare with the resolved working directory below.
    std::string root = realPath(dir);
    if (!root.empty() && isDirectory(root)) {
      drive.exists = true;
      drive.root = root;
    }
    fresh.drives[index] = drive;
  }

  std::string cwd = realPath(hostCwd);
  // When the working directory cannot be resolved, it is cleaned lexically instead.
  if (cwd.empty()) cwd = cleanHostPath(hostCwd);
  // Installed before driveContaining, which reads state().
  state() = fresh;
  int current = cwd.empty() ? -1 : driveContaining(cwd, false);
  if (current >= 0) {
    state().drives[current].current = belowRoot(state().drives[current], cwd);
  } else {
    for (int k = 0; k < 26 && current < 0; ++k)
      if (fresh.drives[k].exists) current = k;
    for (int k = 0; k < 26 && current < 0; ++k)
      if (fresh.drives[k].listed) current = k;
    if (current < 0) current = 'C' - 'A';
  }
  state().current = static_cast<char>('A' + current);
  return warnings;
}

void ensureDriveMap() {
  // Runs the load only once per process and prints each warning to stderr.
  if (state().loaded) return;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main thread uses the environment
  for (const std::string& warning : loadDriveMap(std::getenv("QRYDRIVES"), hostWorkingDirectory()))
    (void)std::fprintf(stderr, "%s\n", warning.c_str());  // nothing to do if stderr fails
}

bool driveExists(char letter) {
  ensureDriveMap();
  int index = letterIndex(letter);
  return index >= 0 && state().drives[index].exists;
}

std::string driveHostRoot(char letter) {
  return driveExists(letter) ? state().drives[letterIndex(letter)].root : "";
}

// Includes listed drives whose directory does not exist.
std::vector<char> mappedLetters() {
  ensureDriveMap();
  std::vector<char> letters;
  for (int i = 0; i < 26; ++i)
    if (state().drives[i].listed) letters.push_back(static_cast<char>('A' + i));
  return letters;
}

char currentDrive() {
  ensureDriveMap();
  return state().current;
}

bool selectDrive(char letter) {
  if (!driveExists(letter)) return false;
  int index = letterIndex(letter);
  Drive& d = state().drives[index];
  std::string target = d.root;
  // current is stored in backslash form, so it is resolved again through appendComponents before
  // chdir.
  appendComponents(target, d.root.size(), d.current);
  if (::chdir(target.c_str()) != 0) {
    // The drive's directory went away: fall back to its root.
    if (::chdir(d.root.c_str()) != 0) return false;
    d.current.clear();
  }
  state().current = static_cast<char>('A' + index);
  return true;
}

std::string currentDirectory(char letter) {
  return driveExists(letter) ? state().drives[letterIndex(letter)].current : "";
}

bool changeDirectory(const std::string& programPath) {
  ensureDriveMap();
  ParsedProgramPath parsed = parseProgramPath(programPath);
  if (parsed.drive < 0 || !state().drives[parsed.drive].exists) return false;
  std::string host = toHostPath(programPath);
  if (host.empty() || !isDirectory(host)) return false;
  // The host process changes directory only when the target drive is current; for any other drive
  // only its recorded directory changes.
  if (state().current - 'A' == parsed.drive && ::chdir(host.c_str()) != 0) return false;
  Drive& d = state().drives[parsed.drive];
  // The remainder comes from the resolved host path, so it carries the names as spelled on disk.
  d.current = belowRoot(d, host);
  return true;
}

std::string toHostPath(const std::string& programPath) {
  ensureDriveMap();
  ParsedProgramPath parsed = parseProgramPath(programPath);
  if (parsed.drive < 0 || !state().drives[parsed.drive].exists) return "";
  const Drive& d = state().drives[parsed.drive];
  std::string host = d.root;
  // A path without a leading separator starts from the drive's current directory: with "work"
  // current on C, "C:sub" resolves to root/work/sub and "C:\sub" to root/sub.
  if (parsed.rest.empty() || !isSeparator(parsed.rest[0]))
    appendComponents(host, d.root.size(), d.current);
  appendComponents(host, d.root.size(), parsed.rest);
  return host;
}

std::string programPathOnDrive(char letter, const std::string& hostPath) {
  ensureDriveMap();
  int index = letterIndex(letter);
  if (index < 0 || !state().drives[index].exists) return "";
  const Drive& d = state().drives[index];
  // hostPath is not cleaned here, so it must already be under the root as written.
  if (rootCovers(d.root, hostPath) == std::string::npos) return "";
  std::string out(1, static_cast<char>('A' + index));
  out += ":\\";
  out += belowRoot(d, hostPath);
  return out;
}

std::string toProgramPath(const std::string& hostPath) {
  ensureDriveMap();
  // A relative host path cleans to "" and yields no program path.
  std::string clean = cleanHostPath(hostPath);
  if (clean.empty()) return "";
  int index = driveContaining(clean, false);
  if (index < 0) return "";
  std::string out(1, static_cast<char>('A' + index));
  out += ":\\";
  out += belowRoot(state().drives[index], clean);
  return out;
}

std::string realRoot(char letter) {
  if (!driveExists(letter)) return "";
  const std::string& root = state().drives[letterIndex(letter)].root;
  // The drive with the shortest root containing this root names its real location. With C at "/"
  // and D at "/home/me", D gives "C:\home\me\", while a drive that no other root contains gives
  // its own "D:\".
  int index = driveContaining(root, true);
  if (index < 0) return "";
  std::string out(1, static_cast<char>('A' + index));
  out += ":\\";
  std::string rest = belowRoot(state().drives[index], root);
  if (!rest.empty()) out += rest + "\\";
  return out;
}

}  // namespace platform
