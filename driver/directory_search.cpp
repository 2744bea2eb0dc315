#include "driver/directory_search.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "archive/archive_reader.h"
#include "core/path.h"
#include "core/settings.h"
#include "filters/scan_ahead.h"
#include "filters/search_criteria.h"
#include "platform/attributes.h"
#include "platform/dir_listing.h"
#include "platform/drives.h"
#include "platform/file_system.h"

namespace {

constexpr std::uint8_t kDirectoryAndHidden = platform::kAttrDirectory | platform::kAttrHidden;

bool isMatchAllMask(const std::string& mask) { return mask == "*.*" || mask == "*"; }

bool prunedName(const std::vector<WildString>& pruned, std::string_view name) {
  return std::any_of(pruned.begin(), pruned.end(),
                     [&](const WildString& pattern) { return matchFileName(pattern, name); });
}

// Whether the walk enters a subdirectory entry: the one rule for the walk and
// for the threads that list ahead of it.
bool descendableEntry(const platform::DirectoryListing& listing, platform::DirEntry& entry,
                      bool searchHidden, const std::vector<WildString>& pruned) {
  if (!(entry.attributes & platform::kAttrDirectory)) return false;
  if (!platform::attributesWanted(entry.attributes, kDirectoryAndHidden)) return false;
  if (entry.noDescend) return false;
  if (prunedName(pruned, listing.name(entry))) return false;
  if (!searchHidden) {
    // Without hidden directories only plain directories are entered, so
    // a read-only one is skipped too; that needs the entry's mode.
    listing.fillDetails(entry);
    if (entry.attributes != platform::kAttrDirectory) return false;
  }
  return true;
}

// Directory descriptors the walk keeps open at most; deeper than this the
// ancestors' are released and got back on the way up.
constexpr std::size_t kOpenDirectoryLimit = 32;
// Directories listed ahead at most, each holding its descriptor too.
constexpr std::size_t kUpcomingLimit = 8;

}  // namespace

DirectorySearch::DirectorySearch(SearchCriteria& criteria, SearchReceiver& receiver,
                                 SearchFlags& flags, WalkOptions options)
    : criteria_(criteria), receiver_(receiver), flags_(flags), options_(options) {}

DirectorySearch::~DirectorySearch() = default;

void DirectorySearch::steer(WalkAnswer answer) {
  switch (answer) {
    case WalkAnswer::kContinue:
      break;
    case WalkAnswer::kSkipFiles:
      skipFiles_ = true;
      break;
    case WalkAnswer::kSkipArchive:
      skipArchive_ = true;
      break;
    case WalkAnswer::kSkipDirectory:
      skipFiles_ = skipArchive_ = true;
      break;
    case WalkAnswer::kSkipSubtree:
      skipFiles_ = skipArchive_ = skipSubdirectories_ = true;
      break;
    case WalkAnswer::kStop:
      stop_ = true;
      break;
  }
}

bool DirectorySearch::searchTree(std::string_view path) {
  stop_ = skipSubdirectories_ = skipFiles_ = skipArchive_ = false;
  std::string_view dir = ".";
  std::string_view mask = path;
  const std::size_t k = path.rfind('\\');
  if (k != std::string_view::npos) {
    dir = path.substr(0, k + 1);
    mask = path.substr(k + 1);
  }
  std::string programDir = normalized(dir);
  // The host path of the root is its own; below it the trailing backslash
  // would name an empty last component.
  if (programDir.size() > 3) programDir.pop_back();
  hostPath_ = platform::toHostPath(programDir);
  // Printed paths spell each directory as the host does, whatever case the
  // user typed; taken from the host path itself, so they name the directory
  // that is walked.
  programPath_ = platform::programPathOnDrive(programDir[0], hostPath_);
  if (programPath_.empty()) programPath_ = programDir;
  if (programPath_.back() != '\\') programPath_ += '\\';
  startDirectory_ = programPath_;
  stack_.clear();
  firstOpen_ = 0;
  dropUpcoming();
  pruned_.clear();
  for (const std::string& pattern : flags_.prunedDirectories) pruned_.emplace_back(pattern);
  // Listing ahead only where every directory entered has its files listed
  // the same way, so that the files offered are the ones judged.
  listAhead_ = criteria_.scanAhead() != nullptr && flags_.recursive &&
               !criteria_.directoryMaskEnabled() && !flags_.onlyHiddenDirectories &&
               !flags_.onlyArchives && !flags_.directoriesMode && !flags_.acceptAll;
  pool_.reset();
  slowReads_ = windowReads_ = 0;
  poolWaiting_ = listingThreads_ > 1 && flags_.recursive;
  if (poolWaiting_ && alwaysListAhead_) startPool();
  stack_.emplace_back();
  Frame& first = stack_.back();
  first.serial = nextSerial_++;
  const bool readable = first.listing.open(hostPath_);
  if (!readable && !platform::isDirectory(hostPath_)) {
    stack_.clear();
    pool_.reset();
    return false;
  }
  if (readable && pool_) first.node = pool_->adopt(nullptr, 0, first.listing, hostPath_);
  // hostPath_ is the start directory's until the walk goes below it.
  first.programLength = programPath_.size();
  first.hostLength = hostPath_.size();
  if (!readable) reportUnreadable();
  const std::string maskText(mask);
  enter(first, maskText);
  while (!stack_.empty()) {
    if (stop_ || !descendNext(maskText)) leave();
  }
  dropUpcoming();
  pool_.reset();
  return true;
}

void DirectorySearch::enter(Frame& frame, const std::string& mask) {
  skipSubdirectories_ = skipFiles_ = skipArchive_ = false;
  platform::DirectoryListing& listing = frame.listing;
  item_.directoryPath = programPath_;
  item_.hostDirectory = hostPath_;
  item_.directoryFd = listing.fd();
  steer(receiver_.onEvent(WalkEvent::kDirectory, item_));

  bool listDirectories = flags_.directoriesMode;
  bool listFiles = !flags_.directoriesMode;
  // NOLINTNEXTLINE(bugprone-branch-clone): two separate reasons to list nothing
  if (!criteria_.testDirectory(item_.directoryPath)) {
    listFiles = listDirectories = false;
  } else if (flags_.onlyHiddenDirectories && !inHiddenDirectory()) {
    listFiles = listDirectories = false;
  }

  if (!stop_ && (listFiles || listDirectories) && !flags_.onlyArchives)
    listingPass(frame, mask, listDirectories);
  // Whatever of this directory was offered and not judged is cancelled
  // before its descriptor can close.
  if (ScanAhead* ahead = criteria_.scanAhead()) ahead->endDirectory(frame.serial);
  if (flags_.searchArchives && !stop_) archivePass(listing);
  frame.descend = !stop_ && !skipSubdirectories_ && flags_.recursive;
  skipSubdirectories_ = false;
}

// Only entries of hidden directories are listed; a root never is one.
bool DirectorySearch::inHiddenDirectory() const {
  if (programPath_.size() < 4) return false;
  std::size_t slash = programPath_.rfind('\\', programPath_.size() - 2);
  return programPath_[slash + 1] == '.';
}

bool DirectorySearch::descendable(const platform::DirectoryListing& listing,
                                  platform::DirEntry& entry) const {
  return descendableEntry(listing, entry, flags_.searchHiddenDirectories, pruned_);
}

void DirectorySearch::startPool() {
  poolWaiting_ = false;
  pool_ = std::make_unique<platform::ListingPool>(
      listingThreads_, [searchHidden = flags_.searchHiddenDirectories, pruned = pruned_](
                           const platform::DirectoryListing& listing, platform::DirEntry& entry) {
        return descendableEntry(listing, entry, searchHidden, pruned);
      });
  if (!pool_->running()) {
    pool_.reset();
    return;
  }
  // The directories the walk is in, from where it is in each; those whose
  // descriptors it released are not read below. Not where directories are
  // listed ahead already: only what the walk reads from now on is given.
  if (!upcoming_.empty()) return;
  platform::ListingPool::Node* parent = nullptr;
  for (std::size_t depth = 0; depth < stack_.size(); ++depth) {
    Frame& frame = stack_[depth];
    const std::size_t index = depth > 0 ? stack_[depth - 1].nextEntry - 1 : 0;
    frame.node = pool_->adopt(parent, index, frame.listing, hostPath_.substr(0, frame.hostLength),
                              frame.nextEntry);
    parent = frame.node;
  }
}

bool DirectorySearch::openSubdirectory(platform::DirectoryListing& parent,
                                       platform::ListingPool::Node* parentNode, std::size_t index,
                                       std::string_view name, const std::string& hostPath,
                                       platform::DirectoryListing& out,
                                       platform::ListingPool::Node*& node) {
  node = pool_ ? pool_->take(parentNode, index, out) : nullptr;
  if (node != nullptr) return true;
  if (!poolWaiting_) {
    const bool readable = out.openChild(parent, name, hostPath);
    if (readable && pool_) node = pool_->adopt(parentNode, index, out, hostPath);
    return readable;
  }
  // Directories that take long to read are on a disk the walk waits for:
  // once half of sixteen reads in a row were slow, helpers read ahead. A
  // walk through cached directories is faster on its own thread, and a
  // slow read now and then is the machine being busy.
  constexpr auto kSlowRead = std::chrono::microseconds(100);
  constexpr unsigned kWindow = 16;
  const auto begun = std::chrono::steady_clock::now();
  const bool readable = out.openChild(parent, name, hostPath);
  if (std::chrono::steady_clock::now() - begun > kSlowRead && ++slowReads_ >= kWindow / 2) {
    startPool();
    if (readable && pool_) node = pool_->adopt(nullptr, index, out, hostPath);
  } else if (++windowReads_ == kWindow) {
    windowReads_ = slowReads_ = 0;
  }
  return readable;
}

bool DirectorySearch::descendNext(const std::string& mask) {
  Frame* frame = &stack_.back();
  if (!frame->descend || skipSubdirectories_) return false;
  platform::DirectoryListing& listing = frame->listing;
  std::vector<platform::DirEntry>& entries = listing.entries();
  while (frame->nextEntry < entries.size()) {
    const std::size_t index = frame->nextEntry++;
    platform::DirEntry& entry = entries[index];
    if (!descendable(listing, entry)) continue;
    programPath_.resize(frame->programLength);
    const std::string_view name = listing.name(entry);
    programPath_.append(name);
    programPath_ += '\\';
    hostPath_.resize(frame->hostLength);
    if (hostPath_ != "/") hostPath_ += '/';
    hostPath_.append(name);

    Frame child;
    if (!upcoming_.empty() && upcoming_.front().depth == stack_.size() &&
        upcoming_.front().parentSerial == frame->serial && upcoming_.front().parentEntry == index) {
      // Listed ahead: the same subdirectory of the same listing.
      Upcoming& next = upcoming_.front();
      child.listing = std::move(next.listing);
      child.serial = next.serial;
      child.nextOffer = next.nextOffer;
      child.node = next.node;
      upcoming_.pop_front();
    } else {
      dropUpcoming();
      const bool readable =
          openSubdirectory(listing, frame->node, index, name, hostPath_, child.listing, child.node);
      child.serial = nextSerial_++;
      if (!readable) reportUnreadable();
    }
    child.programLength = programPath_.size();
    child.hostLength = hostPath_.size();
    stack_.push_back(std::move(child));
    // Only the deepest directories keep their descriptors; the current one
    // and its parent always do.
    if (stack_.size() - firstOpen_ > kOpenDirectoryLimit &&
        stack_[firstOpen_].listing.releaseDescriptor()) {
      // Nor is anything below it read ahead any more.
      if (pool_) pool_->retire(stack_[firstOpen_].node);
      ++firstOpen_;
    }
    enter(stack_.back(), mask);
    return true;
  }
  return false;
}

void DirectorySearch::leave() {
  std::size_t top = stack_.size() - 1;
  // The directories listed ahead below this one will not be entered now;
  // with none listed ahead, the look ahead starts again from the stack.
  if (upcoming_.empty() || upcoming_.front().depth > top) dropUpcoming();
  if (top > 0 && top - 1 < firstOpen_) {
    // A parent that cannot be found again where it was (the tree changed
    // under the walk) ends its own walk and so, in turn, its ancestors'.
    Frame& parent = stack_[top - 1];
    if (!parent.listing.reopenFromChild(stack_[top].listing)) parent.descend = false;
    firstOpen_ = top - 1;
  }
  // Whatever was read ahead below this directory will not be entered now.
  if (pool_) pool_->drop(stack_[top].node);
  stack_.pop_back();
  if (firstOpen_ > stack_.size()) firstOpen_ = stack_.size();
}

bool DirectorySearch::listedFile(const platform::DirectoryListing& listing,
                                 const platform::DirEntry& entry, bool matchAll) const {
  return entry.isRegular && platform::attributesWanted(entry.attributes, options_.fileAttributes) &&
         (matchAll || matchFileName(maskPattern_, listing.name(entry)));
}

void DirectorySearch::listingPass(Frame& frame, const std::string& mask, bool listDirectories) {
  platform::DirectoryListing& listing = frame.listing;
  const std::uint8_t wanted = listDirectories ? kDirectoryAndHidden : options_.fileAttributes;
  const bool matchAll = isMatchAllMask(mask);
  if (!matchAll) {
    maskPattern_ = WildString(std::string_view(mask));
    maskPattern_.toUpper();
  }
  const bool acceptAll = flags_.acceptAll;
  auto listed = [&](const platform::DirEntry& entry) {
    if (!platform::attributesWanted(entry.attributes, wanted)) return false;
    if (listDirectories && !(entry.attributes & platform::kAttrDirectory)) return false;
    if (listDirectories && isPruned(listing, entry)) return false;
    return matchAll || matchFileName(maskPattern_, listing.name(entry));
  };
  // Only regular files are scanned ahead; anything else (links included)
  // is opened, if at all, when it is judged.
  ScanAhead* ahead =
      !acceptAll && !listDirectories && listing.fd() >= 0 ? criteria_.scanAhead() : nullptr;
  std::vector<platform::DirEntry>& entries = listing.entries();
  // The workers get going before the first entry is judged, even in a
  // directory with nothing to judge.
  if (ahead != nullptr) offerAhead(frame, 0, matchAll);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    platform::DirEntry& entry = entries[index];
    if (!listed(entry)) continue;
    if (ahead != nullptr) {
      offerAhead(frame, index, matchAll);
      ahead->select(frame.serial, index);
    }
    // Size, date, time and the read-only bit are read for the entry in
    // hand, and only when the run shows or tests them.
    const platform::EntryDetails details =
        listingDetails_ ? listing.details(entry) : platform::EntryDetails{};
    item_.attributes = entry.attributes;
    item_.time = details.time;
    item_.date = details.date;
    item_.size = details.size;
    item_.knownRegular = entry.isRegular;
    item_.name.assign(listing.name(entry));
    bool passes = acceptAll || criteria_.testItem(item_);
    if (ahead != nullptr) ahead->release();
    steer(passes ? receiver_.onFound(item_) : receiver_.onEvent(WalkEvent::kRejected, item_));
    if (stop_ || skipFiles_) break;
  }
}

void DirectorySearch::offerFiles(std::uint64_t serial, const platform::DirectoryListing& listing,
                                 std::size_t& nextOffer, bool matchAll) {
  ScanAhead& ahead = *criteria_.scanAhead();
  const std::vector<platform::DirEntry>& entries = listing.entries();
  if (listing.fd() < 0) nextOffer = entries.size();
  for (; nextOffer < entries.size() && ahead.wantsMore(); ++nextOffer) {
    const platform::DirEntry& entry = entries[nextOffer];
    if (listedFile(listing, entry, matchAll))
      ahead.offer(serial, listing.fd(), nextOffer, listing.name(entry), true);
  }
}

void DirectorySearch::offerAhead(Frame& frame, std::size_t entry, bool matchAll) {
  frame.nextOffer = std::max(frame.nextOffer, entry);
  offerFiles(frame.serial, frame.listing, frame.nextOffer, matchAll);
  if (!listAhead_) return;
  ScanAhead& ahead = *criteria_.scanAhead();
  for (Upcoming& next : upcoming_) {
    if (!ahead.wantsMore()) return;
    offerFiles(next.serial, next.listing, next.nextOffer, matchAll);
  }
  while (ahead.wantsMore() && upcoming_.size() < kUpcomingLimit && listNextAhead())
    offerFiles(upcoming_.back().serial, upcoming_.back().listing, upcoming_.back().nextOffer,
               matchAll);
}

platform::DirectoryListing* DirectorySearch::listingOf(const Cursor& cursor,
                                                       platform::ListingPool::Node*& node) {
  if (!upcoming_.empty() && cursor.serial >= upcoming_.front().serial) {
    const std::size_t k = cursor.serial - upcoming_.front().serial;
    if (k >= upcoming_.size()) return nullptr;
    node = upcoming_[k].node;
    return &upcoming_[k].listing;
  }
  if (cursor.depth < stack_.size() && stack_[cursor.depth].serial == cursor.serial) {
    node = stack_[cursor.depth].node;
    return &stack_[cursor.depth].listing;
  }
  return nullptr;
}

// The walk goes depth first: after a directory come its subdirectories,
// then the next subdirectory of its parent, and so on up. The directories
// on the stack continue from where the walk is in them; the one being
// listed is assumed to be walked into.
bool DirectorySearch::listNextAhead() {
  if (blockedAhead_) return false;
  if (pathAhead_.empty()) {
    if (!upcoming_.empty()) return false;
    for (std::size_t depth = 0; depth < stack_.size(); ++depth) {
      const Frame& frame = stack_[depth];
      const bool last = depth + 1 == stack_.size();
      const std::size_t next =
          last || frame.descend ? frame.nextEntry : frame.listing.entries().size();
      pathAhead_.push_back(Cursor{frame.serial, depth, next});
    }
  }
  while (!pathAhead_.empty()) {
    Cursor& cursor = pathAhead_.back();
    platform::ListingPool::Node* node = nullptr;
    platform::DirectoryListing* listing = listingOf(cursor, node);
    // A directory whose descriptor was released is looked at again only
    // when the walk gets back to it.
    if (listing == nullptr || listing->fd() < 0) return false;
    std::vector<platform::DirEntry>& entries = listing->entries();
    while (cursor.next < entries.size()) {
      const std::size_t index = cursor.next++;
      platform::DirEntry& entry = entries[index];
      if (!descendable(*listing, entry)) continue;
      Upcoming next;
      if (!upcoming_.empty() && cursor.serial >= upcoming_.front().serial) {
        next.hostPath = upcoming_[cursor.serial - upcoming_.front().serial].hostPath;
      } else {
        next.hostPath = hostPath_.substr(0, stack_[cursor.depth].hostLength);
      }
      if (next.hostPath != "/") next.hostPath += '/';
      const std::string_view name = listing->name(entry);
      next.hostPath.append(name);
      if (!openSubdirectory(*listing, node, index, name, next.hostPath, next.listing, next.node)) {
        // Not kept: the walk opens it itself when it gets there, so a
        // directory that cannot be read now (no descriptor left, say)
        // reads as it would without listing ahead.
        blockedAhead_ = true;
        return false;
      }
      next.serial = nextSerial_++;
      next.depth = cursor.depth + 1;
      next.parentSerial = cursor.serial;
      next.parentEntry = index;
      const Cursor child{next.serial, next.depth, 0};
      upcoming_.push_back(std::move(next));
      pathAhead_.push_back(child);
      return true;
    }
    pathAhead_.pop_back();
  }
  return false;
}

void DirectorySearch::dropUpcoming() {
  ScanAhead* ahead = criteria_.scanAhead();
  if (ahead != nullptr && !upcoming_.empty()) ahead->cancelAll();
  // Latest first: a directory listed ahead may lie below an earlier one,
  // and dropping that drops it too.
  if (pool_) {
    for (auto next = upcoming_.rbegin(); next != upcoming_.rend(); ++next) pool_->drop(next->node);
  }
  upcoming_.clear();
  pathAhead_.clear();
  blockedAhead_ = false;
}

void DirectorySearch::reportUnreadable() {
  item_.directoryPath = programPath_;
  item_.hostDirectory = hostPath_;
  steer(receiver_.onEvent(WalkEvent::kUnreadable, item_));
}

bool DirectorySearch::isPruned(const platform::DirectoryListing& listing,
                               const platform::DirEntry& entry) const {
  return prunedName(pruned_, listing.name(entry));
}

void DirectorySearch::archivePass(platform::DirectoryListing& listing) {
  auto isFile = [this](const platform::DirEntry& entry) {
    return platform::attributesWanted(entry.attributes, options_.fileAttributes) &&
           !(entry.attributes & platform::kAttrDirectory);
  };
  std::vector<platform::DirEntry>& entries = listing.entries();
  if (std::none_of(entries.begin(), entries.end(), isFile)) return;
  if (!reader_) reader_ = std::make_unique<ArchiveReader>();
  reader_->setDirectory(item_.directoryPath, hostPath_, listing.fd());
  reader_->setExtensions(flags_.archiveExtensions);
  item_.container = reader_.get();
  for (platform::DirEntry& entry : entries) {
    if (stop_) break;
    const std::string_view name = listing.name(entry);
    if (!isFile(entry) || !reader_->extensionListed(name)) continue;
    // The probes and the summary need the archive file's size.
    const platform::EntryDetails details = listing.details(entry);
    reader_->setCandidate(ArchiveCandidate{std::string(name), details.size, details.date,
                                           details.time, entry.attributes});
    if (!reader_->detectType()) continue;
    skipArchive_ = false;
    item_.archiveName = name;
    item_.knownRegular = false;
    steer(receiver_.onEvent(WalkEvent::kArchive, item_));
    if (!reader_->open()) continue;
    // Members are always judged and always reported, whatever the shortcut
    // for plain listings says.
    while (!stop_ && !skipArchive_ && reader_->readNext(item_)) {
      steer(criteria_.testItem(item_) ? receiver_.onFound(item_)
                                      : receiver_.onEvent(WalkEvent::kRejected, item_));
    }
    reader_->close();
  }
  item_.container = nullptr;
  item_.archiveName.clear();
}
