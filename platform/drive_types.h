// Drive types and space figures, from the kernel's mount table
// (/proc/self/mountinfo, read once per process): which mount a drive root
// lives on, whether that is a CD-ROM, network or RAM file system, whether the
// drive is a plain directory inside some file system (the counterpart of a
// substituted drive), and how much room it has. Also the pseudo file systems
// (proc, sysfs, ...) whose mount points the walk never descends into.
//
// Drive-letter queries go through a DriveTypeProbe so that tests can fake a
// network, CD-ROM, RAM or substituted drive; the real probe answers from the
// mount table. The parsing and classification helpers take their input as
// values so they can be tested on sample text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of mountinfo: where a file system is mounted, its type and source,
// and its device number (as st_dev gives it).
struct MountEntry {
  std::string mountPoint;  // octal escapes (\040 and the like) decoded
  std::string fsType;      // "ext4", "nfs4", "fuse.sshfs", ...
  std::string source;
  std::uint64_t device = 0;
};

// Parses the text of a mountinfo file; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mount table of this process, parsed on first use.
const std::vector<MountEntry>& mountTable();

// The mount that holds hostPath: among the entries whose device is `device`
// the one with the longest mount-point prefix of the path (the last listed
// when none of them is a prefix); when no device matches, the entry with the
// longest mount-point prefix. nullptr when nothing fits.
const MountEntry* findMount(const std::vector<MountEntry>& table, const std::string& hostPath,
                            std::uint64_t device);
// The same on the real table, with the device from stat(hostPath); nullptr
// when the path cannot be examined.
const MountEntry* mountFor(const std::string& hostPath);

// File-system type classes.
bool isCdromFsType(std::string_view fsType);    // iso9660, udf
bool isNetworkFsType(std::string_view fsType);  // nfs, cifs, fuse.sshfs, ...
bool isRamFsType(std::string_view fsType);      // tmpfs, ramfs
bool isPseudoFsType(std::string_view fsType);   // proc, sysfs, devpts, ...

// True when hostPath is exactly the mount point of a pseudo file system in
// this process's mount table.
bool isPseudoMountPoint(const std::string& hostPath);
// True when the directory hostPath holds such a mount point as an immediate
// entry, so a listing can skip the check everywhere else.
bool holdsPseudoMountPoint(const std::string& hostDirectory);

// Classification of a drive letter (case-insensitive). A drive that does not
// exist is none of these.
bool isCdromDrive(char letter);
bool isNetworkDrive(char letter);
bool isRamDrive(char letter);
// Not a network drive, and the root is not itself a mount point.
bool isSubstitute(char letter);
bool isFloppyLetter(char letter);  // A or B; no floppy drives exist here

// The seam behind the four queries above. The default answers from the mount
// table of the drive's root.
class DriveTypeProbe {
 public:
  virtual ~DriveTypeProbe() = default;
  virtual bool isCdrom(char letter) = 0;
  virtual bool isNetwork(char letter) = 0;
  virtual bool isRam(char letter) = 0;
  virtual bool isSubstitute(char letter) = 0;
};
// Installs a probe (not owned); nullptr restores the real one.
void setDriveTypeProbe(DriveTypeProbe* probe);

// Allocation unit in bytes (statvfs f_frsize); 0 when unknown.
std::uint64_t allocationUnit(char letter);
std::uint64_t allocationUnitOfPath(const std::string& hostPath);
// Bytes available to the user (f_bavail * f_frsize); 0 when unknown.
std::uint64_t freeSpace(char letter);
std::uint64_t freeSpaceOfPath(const std::string& hostPath);

}  // namespace platform
