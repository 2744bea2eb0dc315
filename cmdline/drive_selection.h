// Drive selection: turns the drive part of the name argument ("C", "ACD",
// "A-D", "*", "AD*FG", ...) into the ordered list of drives to search and a
// drive item for each of them. Ranges are expanded, the wildcard '*' picks
// the existing drives of the types the /: settings allow, letters after the
// '*' are excluded, and a drive the wildcard picked is left out when its
// search would only repeat the search of another drive (its canonical root
// and start path lie inside the other's); such drives are named in
// the covered-drives list the caller gives, for the summary.
//
// The selection is made once per run, just before the search; the caller
// owns the result. Drive types come from the platform layer, so tests fake
// them with platform::setDriveTypeProbe and a fixture drive map.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct Settings;

struct DriveItem {
  std::string name;  // letter and colon, "E:"
  // Canonical name of the drive's root ("C:\home\me\"), always ending in a
  // backslash; empty when the platform cannot name it (the drive does not
  // exist), and such an item neither covers nor is covered.
  std::string realRoot;
  bool isExplicit = false;  // named in the list, not chosen by the wildcard
  // The PathSpec: from the root when it begins with a backslash ("\DIR\"),
  // else from the drive's current directory (".\", "..\X\").
  std::string startPath;
  bool recursive = true;
};

struct DriveSelection {
  // Letters in search order: the named drives as given (less the excluded
  // ones), then the wildcard's choice in alphabetical order. Characters that
  // are not letters stay, so the search can report them.
  std::string driveList;
  std::array<std::optional<DriveItem>, 26> table;

  // The item of a letter (case-insensitive); nullptr for none.
  const DriveItem* item(char letter) const;
};

// Builds the list and the table from the drive part of the name argument,
// reading the /: settings; appends "X:," to coveredDrives for every drive
// left out as covered.
DriveSelection selectDrives(std::string_view driveSpec, std::string_view startPath, bool recursive,
                            const Settings& settings, std::string& coveredDrives);

// Removes colons, upper-cases and expands ranges: "A-D" gives "ABCD",
// "AC-EG" "ACDEG", "D-A" "DA". A dash with no letter before it starts at A
// ("-D" is "ABCD", "*-B" is "*AB"), one with nothing after it runs to Z
// ("X-" is "XYZ").
std::string expandDriveList(std::string_view text);

// The drive item for a letter: name, canonical root, start path and the
// recursive flag.
DriveItem makeDriveItem(char letter, bool isExplicit, std::string_view startPath, bool recursive);

// True when searching a would only repeat the search of b: both start at the
// same directory, or b is searched recursively and a's start directory lies
// inside b's (compared on whole path components, so C:\DATA does not cover
// C:\DATA2).
bool isCoveredBy(const DriveItem& a, const DriveItem& b);
