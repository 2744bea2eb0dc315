// Member extraction for the archive types libarchive does not read (ARC,
// ARJ, ZOO): the first time a member of an archive is needed, one outside
// program extracts the whole archive, in one call, into one fresh temporary
// directory; the copies are then read from there until the archive is
// closed, when the directory goes with everything in it.
//
// The directory is made with mkdirat under its parent's descriptor and used
// only through its own descriptor: the program starts in it (fchdir) and is
// told to write into ".", and copies are opened below that descriptor
// without following any link. A directory that another user swaps for a
// link (a shared QRYTMP) can neither redirect the writes nor choose what is
// read. The program is looked up along PATH only, never through a shell,
// with every standard stream on the null device:
//   ARC, ARJ, ZOO  unar -q -f -D -nr -k skip -o . <archive>
//   ARJ            arj e -y -i <archive>  when there is no unar
//   ARC            arc x <archive>        when there is no unar
// (unar keeps every write below "." whatever the stored paths say; the
// fallbacks write without stored paths).
//   XEQ            none: a program archive of the disk operating system
//                  cannot run here
// What counts is what was written: a member whose regular file is in the
// directory afterwards is extracted, whatever the program answered (unar
// answers 1 for an archive with one bad member among good ones); a member
// without one is not. A type none of whose programs can be found is marked
// for the rest of the run, so its later members are given up at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "exec/command_runner.h"
#include "platform/file_system.h"

// Room a temporary directory must offer beyond the member's size.
inline constexpr std::uint64_t kExtractionReserve = 230000;

// Makes a new, empty, private directory on the first candidate that has at
// least need bytes free: $QRYTMP, $TEMP, $TMP, $TMPDIR, /tmp, then the
// current directory. It is removed with everything in it when the result
// goes, or when the program is ended by a signal meanwhile; nullptr when no
// candidate would do.
std::unique_ptr<platform::TemporaryDirectory> makeExtractionDirectory(std::uint64_t need);

class ArchiveExtraction {
 public:
  // Opens the copy of the member last listed by reader (its stored name,
  // or its listed name) into file, extracting the archive first when this
  // is its first member asked for. need: the room to ask for. False when
  // the member's bytes cannot be had.
  bool openMember(const ArchiveReader& reader, const std::string& listedName, std::uint64_t need,
                  platform::FileBeneath& file);
  // Removes the directory of the current archive.
  void release();

  bool archiveTypeMarked(ArchiveType type) const;
  void markArchiveType(ArchiveType type);

 private:
  enum class State { None, Extracted, Failed };
  void extract(const ArchiveReader& reader, std::uint64_t need);
  RunAnswer run(const char* program, const std::vector<std::string>& arguments, int directoryFd);

  CommandRunner runner_;
  std::array<bool, kArchiveTypeCount> marked_{};
  std::unique_ptr<platform::TemporaryDirectory> tmp_;
  const ArchiveReader* reader_ = nullptr;
  std::uint64_t archive_ = 0;
  State state_ = State::None;
};
