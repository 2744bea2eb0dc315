// Member extraction: when the content filter has to judge an archive member,
// the member is extracted on its own by the archiver of its archive type
// into a fresh temporary directory, the copy is scanned, and the directory
// is removed again with everything in it, whatever happened.
//
// The archivers are outside programs, looked up along PATH only and run
// through the command runner with an argument list that names the one member
// by its full stored name (never through a shell, never as a wildcard), with
// every standard stream on the null device. The program's own directory
// never changes; an archiver that writes into its working directory is
// started in tmp through its descriptor. An archiver still running when the
// program is ended by a signal is ended first, then tmp is removed:
//   ZIP, LZH, ARJ  7zz e -t<type> -o<tmp> ... -- <archive> <stored name>
//   ARC            arc xo <archive> <stored name>   (run inside tmp)
//   ZOO            zoo xO <archive> <stored name>   (run inside tmp)
//   XEQ            none: a program archive of the disk operating system
//                  cannot run here
// A member counts as extracted only when the archiver answered 0 and a
// regular file of the member's name is in tmp (7zz also answers 0 when
// nothing matched). An archive type whose archiver cannot be found is marked
// for the rest of the run, so its later members are given up at once.
//
// A MemberExtractor keeps the marks and the command runner its archivers go
// through; nothing else is kept between members. The search criteria own
// the one the content filter uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <array>

#include "archive/archive_reader.h"
#include "core/found_item.h"
#include "core/scan_observer.h"
#include "exec/command_runner.h"
#include "platform/file_system.h"

class TextPattern;

// Room a temporary directory must offer beyond the member's size.
inline constexpr std::uint64_t kExtractionReserve = 230000;

enum class Extraction {
  NoArchiver = 0,  // no archiver for this type on this system
  Failed = 1,      // the archiver ran but did not write the member
  Extracted = 2,
};

// Makes a new, empty, private directory on the first candidate that has at
// least need bytes free: $QRYTMP, $TEMP, $TMP, $TMPDIR, /tmp, then the
// current directory. It is removed with everything in it when the result
// goes, or when the program is ended by a signal meanwhile; nullptr when no
// candidate would do.
std::unique_ptr<platform::TemporaryDirectory> makeExtractionDirectory(std::uint64_t need);

class MemberExtractor {
 public:
  // Runs the archiver of the member's archive type (item.container) to write
  // the member into tmp (a host path; tmpFd, when >= 0, its open descriptor,
  // where archivers that write into their working directory are started). On
  // Extracted, *copyPath is the host path of the copy.
  Extraction extractMember(const FoundItem& item, const std::string& tmp, std::string* copyPath,
                           int tmpFd = -1);

  // The whole step for the content filter: gives up at once for a marked
  // type; otherwise extracts into a fresh temporary directory and scans the
  // copy with scanFile (observer receives its reports), then removes the
  // directory. report receives 1 when the member was extracted and 0 when it
  // could not be (which the summary counts). True when the text was found.
  bool scanArchiveMember(const FoundItem& item, const TextPattern& pattern, std::uint64_t limit,
                         ScanObserver& observer, const std::function<void(int code)>& report);

  // The not-extractable marks.
  bool archiveTypeMarked(ArchiveType type) const;
  void markArchiveType(ArchiveType type);

 private:
  RunAnswer runArchiver(const char* program, const std::vector<std::string>& arguments,
                        int directoryFd = -1);
  RunAnswer runArchiverIn(const std::string& tmp, int tmpFd, const char* program,
                          const std::vector<std::string>& arguments);

  CommandRunner runner_;
  std::array<bool, kArchiveTypeCount> marked_{};
};
