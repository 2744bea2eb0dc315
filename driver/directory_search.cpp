#include "driver/directory_search.h"

#include <algorithm>
#include <vector>

#include "archive/archive_reader.h"
#include "cmdline/settings.h"
#include "core/path.h"
#include "driver/search_criteria.h"
#include "platform/attributes.h"
#include "platform/dir_listing.h"
#include "platform/drives.h"

namespace {

constexpr std::uint8_t kDirectoryAndHidden = platform::kAttrDirectory | platform::kAttrHidden;

bool isMatchAllMask(const std::string& mask) { return mask == "*.*" || mask == "*"; }

}  // namespace

DirectorySearch::DirectorySearch(SearchCriteria& criteria, SearchReceiver& receiver,
                                 SearchFlags& flags)
    : criteria_(criteria), receiver_(receiver), flags_(flags) {}

DirectorySearch::~DirectorySearch() = default;

void DirectorySearch::searchTree(const LumString& path) {
  stop = stopSubdirectories = stopDirectory = stopArchive = false;
  LumString dir;
  LumString mask;
  LumString::Pos k = path.lastIndexOf('\\');
  if (k != 0) {
    dir = path.left(k);
    mask = path.from(k + 1);
  } else {
    dir = LumString(".");
    mask = path;
  }
  normalize(dir);
  item_.directoryPath = dir;
  platform::DirectoryListing listing;
  std::string programDir = dir.str();
  // The host path of the root is its own; below it the trailing backslash
  // would name an empty last component.
  if (programDir.size() > 3) programDir.pop_back();
  listing.open(platform::toHostPath(programDir));
  walk(listing, mask.str());
}

void DirectorySearch::walk(platform::DirectoryListing& listing, const std::string& mask) {
  stopSubdirectories = stopDirectory = stopArchive = false;
  item_.hostDirectory = listing.hostPath();
  item_.directoryFd = listing.fd();
  if (reportDirectories) stop = receiver_.onEvent(kEventDirectory, item_) != 0;

  bool listDirectories = flags_.directoriesMode;
  bool listFiles = !flags_.directoriesMode;
  if (!directoryTestOff && !criteria_.testDirectory(item_.directoryPath)) {
    listFiles = listDirectories = false;
  } else if (flags_.onlyHiddenDirectories && (listFiles || listDirectories)) {
    // Only entries of hidden directories are listed; a root never is one.
    LumString::Pos length = item_.directoryPath.length();
    bool hidden = false;
    if (length >= 4) {
      LumString inner = item_.directoryPath.left(length - 1);
      hidden = namePart(inner).charAt(1) == '.';
    }
    if (!hidden) listFiles = listDirectories = false;
  }

  if (!stop && (listFiles || listDirectories) && !flags_.onlyArchives)
    listingPass(listing, mask, listFiles, listDirectories);
  if (flags_.searchArchives && !stop) archivePass(listing);
  if (!stop && !stopSubdirectories && flags_.recursive) subdirectoryPass(listing, mask);
  stopSubdirectories = false;
}

void DirectorySearch::listingPass(platform::DirectoryListing& listing,
                                  const std::string& mask, bool /*listFiles*/,
                                  bool listDirectories) {
  const std::uint8_t wanted = listDirectories ? kDirectoryAndHidden : fileAttributes;
  const bool matchAll = isMatchAllMask(mask);
  if (!matchAll) {
    maskPattern_ = WildString(std::string_view(mask));
    maskPattern_.toUpper();
  }
  const bool acceptAll = flags_.acceptAll;
  for (const platform::DirEntry& entry : listing.entries()) {
    if (!platform::attributesWanted(entry.attributes, wanted)) continue;
    if (listDirectories && !(entry.attributes & platform::kAttrDirectory)) continue;
    if (!matchAll && !matchFileName(maskPattern_, entry.name)) continue;
    item_.attributes = entry.attributes;
    item_.time = entry.time;
    item_.date = entry.date;
    item_.size = entry.size;
    item_.knownRegular = entry.isRegular;
    item_.name.assign(entry.name);
    bool passes = acceptAll || criteria_.testItem(item_);
    if (passes) {
      stop = receiver_.onFound(item_) != 0;
    } else if (reportRejected) {
      stop = receiver_.onEvent(kEventRejected, item_) != 0;
    }
    if (stop || stopDirectory) break;
  }
}

void DirectorySearch::archivePass(platform::DirectoryListing& listing) {
  auto isFile = [this](const platform::DirEntry& entry) {
    return platform::attributesWanted(entry.attributes, fileAttributes) &&
           !(entry.attributes & platform::kAttrDirectory);
  };
  std::vector<platform::DirEntry>& entries = listing.entries();
  if (std::none_of(entries.begin(), entries.end(), isFile)) return;
  if (!reader_) reader_ = std::make_unique<ArchiveReader>();
  reader_->setDirectory(item_.directoryPath, listing.hostPath(), listing.fd());
  reader_->setExtensions(flags_.archiveExtensions);
  item_.container = reader_.get();
  for (platform::DirEntry& entry : entries) {
    if (stop) break;
    if (!isFile(entry) || !reader_->extensionListed(entry.name)) continue;
    // The probes and the summary need the archive file's size.
    if (!entry.hasDetails) listing.fillDetails(entry);
    reader_->setCandidate(
        ArchiveCandidate{std::string(entry.name), entry.size, entry.date, entry.time,
                         entry.attributes});
    if (!reader_->detectType()) continue;
    stopArchive = false;
    item_.archiveName = LumString(entry.name);
    item_.knownRegular = false;
    if (reportArchives) stop = receiver_.onEvent(kEventArchive, item_) != 0;
    if (!reader_->open()) continue;
    // Members are always judged and always reported, whatever the shortcut
    // for plain listings says.
    while (!stop && !stopArchive && reader_->readNext(item_)) {
      if (criteria_.testItem(item_)) {
        stop = receiver_.onFound(item_) != 0;
      } else {
        stop = receiver_.onEvent(kEventRejected, item_) != 0;
      }
    }
    reader_->close();
  }
  item_.container = nullptr;
  item_.archiveName = LumString("");
}

void DirectorySearch::subdirectoryPass(platform::DirectoryListing& listing,
                                       const std::string& mask) {
  const LumString parentPath = item_.directoryPath;
  for (platform::DirEntry& entry : listing.entries()) {
    if (stop || stopSubdirectories) break;
    if (!(entry.attributes & platform::kAttrDirectory)) continue;
    if (!platform::attributesWanted(entry.attributes, kDirectoryAndHidden)) continue;
    if (entry.noDescend) continue;
    if (!flags_.searchHiddenDirectories) {
      // Without hidden directories only plain directories are entered, so
      // a read-only one is skipped too; that needs the entry's mode.
      listing.fillDetails(entry);
      if (entry.attributes != platform::kAttrDirectory) continue;
    }
    platform::DirectoryListing child;
    child.openChild(listing, entry.name);
    item_.directoryPath = parentPath + std::string(entry.name) + "\\";
    walk(child, mask);
  }
}
