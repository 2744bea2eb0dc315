// Drives on Linux: the drive map from QRYDRIVES (default "C:=/"), the
// current drive and one current directory per drive, translation between the
// program's paths ("C:\DIR\NAME", backslashes, drive letters) and host paths,
// and canonical root names. Drive types and space figures are in
// platform/drive_types.h.
//
// Program paths handed in here are absolute ("X:\A\B" or "X:\"); their
// components are looked up exactly first and then ignoring ASCII case. A path
// never climbs above its drive's root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// (Re)builds the map from the text of QRYDRIVES (nullptr or empty: "C:=/")
// and the host working directory; warnings for malformed entries are
// returned as full message lines (without the line end). Entries are
// "L[:]=dir" separated by ';'; empty entries are skipped silently; when a
// letter is listed twice the later entry wins. Called once at start-up by the
// program and by tests with their own fixture map.
std::vector<std::string> loadDriveMap(const char* drives, const std::string& hostCwd);
// Loads from the environment and the process's working directory, printing
// the warnings on standard error. Idempotent: the first call does the work.
void ensureDriveMap();

bool driveExists(char letter);           // letter case-insensitive
std::string driveHostRoot(char letter);  // realpath of the root; "" if none
// Letters listed in the map, in alphabetical order, including listed ones
// whose directory does not exist (driveExists tells those apart).
std::vector<char> mappedLetters();

char currentDrive();  // 'A'..'Z'
// Makes the drive current and moves the process into its current directory
// (into its root when that directory has gone). False when the drive does
// not exist.
bool selectDrive(char letter);
// Current directory of a drive, without drive and leading backslash, with
// backslashes, as the host spells it: "" at the root, "work\sub" below.
std::string currentDirectory(char letter);
// Makes an absolute program path the current directory of its drive; for the
// current drive the process's working directory changes too.
bool changeDirectory(const std::string& programPath);

// Absolute program path -> host path ("" when the drive does not exist).
// Components that do not exist are kept as written. "X:" or "X:NAME" are
// taken from X:'s current directory, and a path without a drive is on the
// current drive. Both '\' and '/' separate components.
std::string toHostPath(const std::string& programPath);
// The program path of a host path on the given drive, spelt as the host
// spells it: "C:\DOC" for <root of C:>/DOC, "C:\" for the root itself. A
// conversion of text only, with no lookup, so it names what toHostPath
// found. "" when the drive does not exist or the path is not below its root.
std::string programPathOnDrive(char letter, const std::string& hostPath);
// Host path -> program path on the drive with the longest root prefix
// ("" when no drive contains it).
std::string toProgramPath(const std::string& hostPath);
// Canonical root name, e.g. "C:\home\me\" for D: with C:=/ and D:=/home/me.
std::string realRoot(char letter);

}  // namespace platform
