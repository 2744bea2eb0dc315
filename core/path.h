// Path and file-name helpers for program paths: an optional drive letter
// and colon, then components separated by backslashes ("C:\DIR\NAME.EXT").
// They take paths apart, complete relative paths to absolute ones, and make
// a path the current drive and directory (through platform/drives.h).
//
// Rules of this platform:
// - Case is kept; normalize upper-cases only the drive letter.
// - "." and ".." are components only when they are the whole text between
//   separators: "\.config\" is a directory named ".config".
// - A colon is a drive colon only when no backslash stands before it, so
//   "C:\logs\a:b.txt" is on C: while "ACD:*.TMP" and "*:*.BAT" keep their
//   drive lists.
// Every result owns its text.
#pragma once

#include <string>
#include <string_view>

// The text after the last backslash; with none, after the last colon; with
// neither, the whole path.
std::string namePart(std::string_view path);
// namePart cut before its first period (all of it when it has none).
std::string baseName(std::string_view path);
// namePart from its first period on (".EXT"); "." when it has no period.
std::string extension(std::string_view path);
// The path up to and including its last drive colon; empty when none.
std::string drivePart(std::string_view path);
// The directory part without the drive, ending in a backslash: "\DIR\SUB\"
// for "C:\DIR\SUB\*.TXT", "\DIR\" for "C:DIR\*.TXT" and "DIR\*.TXT",
// ".\DIR\" for ".\DIR\*.*", empty for "*.TXT".
std::string dirPart(std::string_view path);
// path with a backslash appended unless it already ends in one ("\" for an
// empty path).
std::string withTrailingBackslash(std::string_view path);
// path with a drive letter and colon in front, replacing any drive part:
// the current drive's letter when drive is 0, else 'A' + drive.
std::string setDrive(std::string_view path, int drive = 0);
// path made absolute and normalized: "X:\DIR\SUB\" with the drive letter
// upper case, a trailing backslash and no "." or ".." components; a relative
// path is taken from the current directory of its drive. ".." at the root
// stays at the root.
std::string normalized(std::string_view path);
// Makes path's drive and directory current and returns the previous current
// directory, normalized. Platform failures are not reported: the drive may
// then have changed while the directory did not.
std::string goToDirectory(std::string_view path);
