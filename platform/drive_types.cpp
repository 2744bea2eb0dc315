/*
 * Reads this process's mount table once, turns each mountinfo line into a MountEntry, and finds
 * the mount that holds a host path by matching the device number first and the longest mount-point
 * prefix second. A drive-letter query first maps the letter to its host root through the drive
 * map. It then asks the active DriveTypeProbe, which by default compares the file-system type of
 * the mount holding that root with fixed name lists. Pseudo file-system mount points and their
 * parent directories are collected once into two sets, so a directory walk can test each path with
 * one lookup. Space figures come from statvfs on the drive root, retried on EINTR, and are 0 when
 * the call fails.
 */
#include "platform/drive_types.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "platform/drives.h"

namespace platform {
namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as
// three-digit octal escapes.
std::string decodeOctalEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  // A backslash followed by three octal digits becomes one byte of that value: "\040" gives 4*8 =
  // 32, a blank. Any other backslash is copied unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
        isOctal(text[i + 3])) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                               (text[i + 3] - '0'));
      // Skips the three digits; the loop's ++i then moves past the last one.
      i += 3;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Splits on blanks only, and a run of blanks yields no empty field, so "a  b" gives two fields.
// Tabs are not separators here because mountinfo escapes them inside fields.
std::vector<std::string_view> splitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) fields.push_back(line.substr(i, j - i));
    i = j;
  }
  return fields;
}

// Accepts only decimal digits on both sides of one colon, with at least one digit before and after
// it; any other character, as in "x:y", rejects the field. "8:2" gives major 8 and minor 2,
// combined by makedev into the st_dev form that findMount compares against.
bool parseDevice(std::string_view text, std::uint64_t& device) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
  unsigned long long major = 0;
  unsigned long long minor = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    char c = text[i];
    if (c < '0' || c > '9') return false;
    // Digits before the colon build the major number and digits after it build the minor.
    unsigned long long& part = i < colon ? major : minor;
    part = part * 10 + static_cast<unsigned>(c - '0');
  }
  device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
  return true;
}

// Length of the path that mountPoint covers, or npos.
std::size_t mountCovers(const std::string& mountPoint, const std::string& hostPath) {
  if (mountPoint.empty() || hostPath.empty()) return std::string::npos;
  // "/" covers every absolute path with length 1, so any deeper mount point that also covers the
  // path wins on length.
  if (mountPoint == "/") return hostPath[0] == '/' ? 1 : std::string::npos;
  if (hostPath.compare(0, mountPoint.size(), mountPoint) != 0) return std::string::npos;
  // A prefix must end at a slash or at the end of the path: "/home" covers "/home/me" but not
  // "/homes".
  if (hostPath.size() > mountPoint.size() && hostPath[mountPoint.size()] != '/')
    return std::string::npos;
  return mountPoint.size();
}

// Comparison is exact and case-sensitive, so a plain "fuse" or "fuse.ntfs-3g" matches none of the
// type lists.
bool oneOf(std::string_view value, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (value == name) return true;
  return false;
}

// The probe always sees the upper-case letter.
char upper(char letter) {
  // ASCII only; any character outside a to z passes unchanged.
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
}

// "/proc" gives "/", "/sys/fs/cgroup" gives "/sys/fs", and a path without a slash gives "".
std::string parentOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return "";
  return cut == 0 ? "/" : path.substr(0, cut);
}

struct PseudoMounts {
  std::unordered_set<std::string> points;
  std::unordered_set<std::string> parents;
};

const PseudoMounts& pseudoMounts() {
  // Built on the first call and kept for the process, so pseudo mounts made later are not seen. A
  // pseudo file system mounted at "/" is left out, so the root never counts.
  static const PseudoMounts mounts = [] {
    PseudoMounts m;
    for (const MountEntry& e : mountTable()) {
      if (!isPseudoFsType(e.fsType) || e.mountPoint == "/") continue;
      m.points.insert(e.mountPoint);
      // Recording each parent lets holdsPseudoMountPoint answer for a directory with a single set
      // lookup.
      m.parents.insert(parentOf(e.mountPoint));
    }
    return m;
  }();
  return mounts;
}

bool isMountPoint(const std::string& hostPath) {
  if (hostPath == "/") return true;
  for (const MountEntry& e : mountTable())
    if (e.mountPoint == hostPath) return true;
  // Without a mount table a change of device still shows a mount point.
  struct stat self;
  struct stat parent;
  return ::stat(hostPath.c_str(), &self) == 0 && ::stat(parentOf(hostPath).c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

// A letter without an existing drive has an empty root, which yields nullptr instead of a lookup
// of "".
const MountEntry* mountOfDrive(char letter) {
  std::string root = driveHostRoot(letter);
  return root.empty() ? nullptr : mountFor(root);
}

// Each query looks up the mount of the drive root again; mountFor stats the root on every call,
// while the table itself is cached. A root whose mount cannot be found is none of the three types.
class MountTableProbe : public DriveTypeProbe {
 public:
  bool isCdrom(char letter) override {
    const MountEntry* m = mountOfDrive(letter);
    return m != nullptr && isCdromFsType(m->fsType);
  }
  bool isNetwork(char letter) override {
    const MountEntry* m = mountOfDrive(letter);
    return m != nullptr && isNetworkFsType(m->fsType);
  }
  bool isRam(char letter) override {
    const MountEntry* m = mountOfDrive(letter);
    return m != nullptr && isRamFsType(m->fsType);
  }
  bool isSubstitute(char letter) override {
    std::string root = driveHostRoot(letter);
    // A drive mapped to a plain directory under /home is a substitute, while one mapped to /home
    // itself, when /home is a mount, is not.
    return !root.empty() && !isNetwork(letter) && !isMountPoint(root);
  }
};

MountTableProbe realProbe;
// activeProbe starts at realProbe, and setDriveTypeProbe falls back to it on nullptr, so it is
// never null.
DriveTypeProbe* activeProbe = &realProbe;

bool statFileSystem(const std::string& hostPath, struct statvfs& fs) {
  if (hostPath.empty()) return false;
  int rc;
  do {
    rc = ::statvfs(hostPath.c_str(), &fs);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> table;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    std::vector<std::string_view> f = splitBlanks(text.substr(i, j - i));
    // After a final line with no newline, j is text.size() and i moves past the end, ending the
    // loop.
    i = j + 1;
    // id parent major:minor root mount-point options [optional...] - type source super
    if (f.size() < 9) continue;
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // A line without a dash leaves dash at f.size() and is skipped, as is a dash not followed by
    // both a type and a source.
    if (dash + 2 >= f.size()) continue;
    MountEntry e;
    if (!parseDevice(f[2], e.device)) continue;
    // Field 4 is the mount point; field 3, the root inside the file system, is not kept.
    e.mountPoint = decodeOctalEscapes(f[4]);
    e.fsType = decodeOctalEscapes(f[dash + 1]);
    e.source = decodeOctalEscapes(f[dash + 2]);
    table.push_back(std::move(e));
  }
  return table;
}

const std::vector<MountEntry>& mountTable() {
  // The file is read once per process; if it cannot be read, the text is empty and the table stays
  // empty.
  static const std::vector<MountEntry> table = [] {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseMountInfo(text);
  }();
  return table;
}

const MountEntry* findMount(const std::vector<MountEntry>& table, const std::string& hostPath,
                            std::uint64_t device) {
  const MountEntry* byDevice = nullptr;
  std::size_t byDeviceLength = 0;
  const MountEntry* lastOfDevice = nullptr;
  const MountEntry* byPrefix = nullptr;
  std::size_t byPrefixLength = 0;
  // Later lines are later mounts, which hide earlier ones at the same place:
  // ties go to the later entry.
  for (const MountEntry& e : table) {
    std::size_t covered = mountCovers(e.mountPoint, hostPath);
    // A device of 0 stands for a failed stat and turns device matching off.
    if (device != 0 && e.device == device) {
      lastOfDevice = &e;
      // With >=, a later entry covering the same length replaces an earlier one, so of two mounts
      // on /media/cd the later one is chosen.
      if (covered != std::string::npos && (byDevice == nullptr || covered >= byDeviceLength)) {
        byDevice = &e;
        byDeviceLength = covered;
      }
    }
    if (covered != std::string::npos && (byPrefix == nullptr || covered >= byPrefixLength)) {
      byPrefix = &e;
      byPrefixLength = covered;
    }
  }
  // If the device is known but none of its entries covers the path, the last entry of that device
  // is returned: "/somewhere/else" on 8:2 gives "/srv/data".
  if (byDevice != nullptr) return byDevice;
  if (lastOfDevice != nullptr) return lastOfDevice;
  return byPrefix;
}

const MountEntry* mountFor(const std::string& hostPath) {
  struct stat st;
  // When stat fails the device is 0, so the lookup falls back to the longest covering mount point.
  std::uint64_t device = ::stat(hostPath.c_str(), &st) == 0 ? st.st_dev : 0;
  return findMount(mountTable(), hostPath, device);
}

bool isCdromFsType(std::string_view fsType) { return oneOf(fsType, {"iso9660", "udf"}); }

bool isNetworkFsType(std::string_view fsType) {
  return oneOf(
      fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
               "lustre", "gpfs", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.davfs2"});
}

bool isRamFsType(std::string_view fsType) { return oneOf(fsType, {"tmpfs", "ramfs"}); }

bool isPseudoFsType(std::string_view fsType) {
  return oneOf(fsType, {"proc",       "sysfs",   "devtmpfs",  "devpts",      "cgroup",   "cgroup2",
                        "securityfs", "debugfs", "tracefs",   "pstore",      "bpf",      "configfs",
                        "fusectl",    "mqueue",  "hugetlbfs", "binfmt_misc", "efivarfs", "autofs",
                        "rpc_pipefs", "nsfs",    "selinuxfs"});
}

bool isPseudoMountPoint(const std::string& hostPath) {
  // Exact string match: "/proc" counts, "/proc/x" does not.
  return pseudoMounts().points.count(hostPath) != 0;
}

bool holdsPseudoMountPoint(const std::string& hostDirectory) {
  // The directory must be spelled as parentOf produces it, with no trailing slash: "/" holds
  // "/proc".
  return pseudoMounts().parents.count(hostDirectory) != 0;
}

bool isCdromDrive(char letter) {
  // driveExists is checked first, so a probe is never asked about a missing letter, and it always
  // receives the upper-case letter.
  return driveExists(letter) && activeProbe->isCdrom(upper(letter));
}

bool isNetworkDrive(char letter) {
  return driveExists(letter) && activeProbe->isNetwork(upper(letter));
}

bool isRamDrive(char letter) { return driveExists(letter) && activeProbe->isRam(upper(letter)); }

bool isSubstitute(char letter) {
  return driveExists(letter) && activeProbe->isSubstitute(upper(letter));
}

// Looks at the letter only, not at the drive map.
bool isFloppyLetter(char letter) { return upper(letter) == 'A' || upper(letter) == 'B'; }

void setDriveTypeProbe(DriveTypeProbe* probe) {
  // The probe is not owned, so the caller keeps it alive while it is installed.
  activeProbe = probe != nullptr ? probe : &realProbe;
}

std::uint64_t allocationUnitOfPath(const std::string& hostPath) {
  struct statvfs fs;
  return statFileSystem(hostPath, fs) ? fs.f_frsize : 0;
}

std::uint64_t freeSpaceOfPath(const std::string& hostPath) {
  struct statvfs fs;
  if (!statFileSystem(hostPath, fs)) return 0;
  // f_bavail counts blocks free to unprivileged users in f_frsize units; the cast makes the
  // product 64-bit, so 1000 blocks of 4096 give 4096000 bytes.
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// A letter without a drive has an empty root, which statFileSystem rejects, so the result is 0.
std::uint64_t allocationUnit(char letter) { return allocationUnitOfPath(driveHostRoot(letter)); }

std::uint64_t freeSpace(char letter) { return freeSpaceOfPath(driveHostRoot(letter)); }

}  // namespace platform
