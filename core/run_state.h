// The state of one search run and its counters. The Application owns both
// and hands them to the key check, the summary and the output that read and
// write them. Counters are 64-bit: the 16-bit and 32-bit
// widths of the original figures overflow on today's trees.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"

struct RunState {
  RunState() = default;
  // The choices the user may change while the run goes start as parsed.
  explicit RunState(const Settings& settings)
      : pauseOutput(settings.pauseOutput),
        beepDone(settings.beepDone),
        confirmCommands(settings.confirmCommands) {}

  // The pager's <N>on-stop and <P>age answers switch pausing.
  bool pauseOutput = false;
  // The <B> key asks for a beep when the run is done.
  bool beepDone = false;
  // Cleared by the <A>ll answer to a command's confirmation.
  bool confirmCommands = true;

  // Current drive and directory when the search began, normalized, with a
  // trailing backslash.
  std::string homeDirectory;
  // The summary's "Start Dir" and "Dir Mask" texts.
  std::string startDirectory;
  std::string directoryMask;
  // Directory of the last found item (the found directory itself in
  // directories mode), for the go-to at the end.
  std::string lastFoundPath;
  // Drive lists for the summary: "C:,D:," while the search runs; an
  // asterisk marks a drive whose search was cut short.
  std::string searchedDrives;
  std::string inaccessibleDrives;
  std::string coveredDrives;

  bool stopDrive = false;
  bool skipDrive = false;
  bool aborted = false;
  bool gotoTriggered = false;
  bool insideArchive = false;
  // The run could not do what was asked: its output could not be written,
  // or no selected drive had the start directory (exit code 2).
  bool runFailed = false;
  // Found items printed since the last pager prompt.
  std::uint64_t linesSincePause = 0;
};

struct RunStatistics {
  std::uint64_t itemsFound = 0;
  std::uint64_t itemsFoundInArchives = 0;
  std::uint64_t foundInDrive = 0;
  std::uint64_t foundInDirectory = 0;
  std::uint64_t foundInArchive = 0;
  std::uint64_t totalBytes = 0;
  std::uint64_t occupiedBytes = 0;
  std::uint64_t clusterSize = 0;
  std::uint64_t archiveBudget = 0;
  std::uint64_t directoriesSearched = 0;
  std::uint64_t archivesSearched = 0;
  std::uint64_t directoriesWithMatches = 0;
  std::uint64_t archivesWithMatches = 0;
  std::uint64_t foundAtLastDirectory = 0;
  std::uint64_t foundInArchivesAtLastCheck = 0;
  std::uint64_t filesScanned = 0;
  std::uint64_t filesNotScanned = 0;
  std::uint64_t filesNotExtracted = 0;

  // Counts the directory (or archive) before the next one as having matches
  // when anything was found since the last such count.
  void closeDirectoryCount() {
    if (itemsFound > foundAtLastDirectory) {
      foundAtLastDirectory = itemsFound;
      ++directoriesWithMatches;
    }
  }
  void closeArchiveCount() {
    if (itemsFoundInArchives > foundInArchivesAtLastCheck) {
      foundInArchivesAtLastCheck = itemsFoundInArchives;
      ++archivesWithMatches;
    }
  }

  // An archive's own space is shared out among its found members; a partly
  // used last cluster counts as a whole one.
  void openArchive(std::uint64_t archiveSize) {
    archiveBudget = archiveSize;
    if (clusterSize != 0 && archiveSize % clusterSize != 0) archiveBudget += clusterSize;
  }
  // The bytes a found item adds to the total and to the space occupied: a
  // member takes from its archive's share, a file whole clusters.
  void countFoundBytes(std::uint64_t size, bool inArchive) {
    totalBytes += size;
    if (inArchive) {
      const std::uint64_t taken = size <= archiveBudget ? size : archiveBudget;
      occupiedBytes += taken;
      archiveBudget -= taken;
    } else if (clusterSize == 0) {
      // No allocation unit known: the size itself is what the file occupies.
      occupiedBytes += size;
    } else {
      occupiedBytes += (size + clusterSize - 1) / clusterSize * clusterSize;
    }
  }
};
