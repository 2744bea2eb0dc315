// DirectorySearch: walks one drive's directory tree below a start directory.
// In each directory it offers the entries the name mask selects, then (with
// /z) the members of every archive file, then walks the subdirectories,
// depth first. Each entry is filled into the one FoundItem and judged by the
// SearchCriteria; passes, rejections and every directory or archive entered
// are reported to a SearchReceiver, whose answer says how the walk goes on.
//
// Each directory is read from the host once (sorted), and that one listing
// serves all three passes; subdirectories are opened relative to their
// parent's descriptor. The walk keeps its own stack of listings rather than
// recursing, so a tree is as deep as memory allows; only the deepest few
// directories keep their descriptors open, an ancestor's being got back
// through ".." when the walk returns to it.
//
// When contents are scanned ahead, the walk also lists, in walk order, a
// few of the directories it will enter next (those its listings so far say
// come next, as long as nothing stops or skips), so that their files can
// be offered to the workers before the walk gets there; entering such a
// directory takes that listing instead of reading it again. Once the walk
// goes anywhere else, every listing read ahead is dropped.
//
// With listing threads (setListingThreads), a recursive walk also has a
// ListingPool read the directories it will enter next on helper threads, in
// the order the walk comes to them, so that a cold disk has several reads
// waiting at once; the walk takes each listing read ahead instead of reading
// it, and drops what lies below a directory it leaves. What it reports is
// the same as without.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/found_item.h"
#include "filters/wild_string.h"

#include "platform/dir_listing.h"
#include "platform/listing_pool.h"
class ArchiveReader;
class ScanAhead;
class SearchCriteria;
struct SearchFlags;

// What the walk reports through onEvent besides found items.
enum class WalkEvent {
  kRejected,   // an entry or member the criteria did not accept
  kDirectory,  // a directory entered (before its entries)
  kArchive,    // an archive about to be listed
  // A directory whose entries could not be read (the item's hostDirectory
  // names it); it is walked as an empty one.
  kUnreadable,
};

// How the walk goes on after a report or a key. A skip lasts until the walk
// reaches the next directory (or, for members, the next archive).
enum class WalkAnswer {
  kContinue,
  kSkipFiles,      // the rest of the directory's listing (its archives still come)
  kSkipArchive,    // the rest of the current archive's members
  kSkipDirectory,  // both of the above
  kSkipSubtree,    // both, and none of the directory's subdirectories
  kStop,           // the walk ends
};

class SearchReceiver {
 public:
  virtual ~SearchReceiver() = default;
  virtual WalkAnswer onEvent(WalkEvent event, FoundItem& item) = 0;
  virtual WalkAnswer onFound(FoundItem& item) = 0;
};

// What the walk is set up with for its whole life.
struct WalkOptions {
  // Attributes asked for when files are listed: read-only, hidden, system,
  // archive (directories and volume labels are not).
  std::uint8_t fileAttributes = 0x27;
};

// The directory mask is tested only when the criteria have it enabled, and
// contents are scanned ahead only while the criteria hold a ScanAhead.
class DirectorySearch {
 public:
  DirectorySearch(SearchCriteria& criteria, SearchReceiver& receiver, SearchFlags& flags,
                  WalkOptions options = {});
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // path is a directory followed by a mask, e.g. "C:\DIR\*.*". False, with
  // nothing reported, when the directory does not exist.
  bool searchTree(std::string_view path);

  // Steers the running walk from outside its reports (the key check): the
  // skip or stop takes effect at the walk's next check.
  void steer(WalkAnswer answer);
  // Whether every entry listed needs its size, date, time and read-only
  // bit (decided once the options are known); else entries are stat'ed only
  // where their type needs it.
  void setListingDetails(bool needed) { listingDetails_ = needed; }
  // Helper threads that read directories ahead of a recursive walk (0: the
  // walk lists by itself), from the start when always, else once reading
  // directories is seen to wait for the disk. What the walk reports is the
  // same either way.
  void setListingThreads(unsigned threads, bool always = false) {
    listingThreads_ = threads;
    alwaysListAhead_ = always;
  }

  // The start directory of the last searchTree as a normalized program
  // path, spelt as the host spells it where it exists.
  const std::string& startDirectory() const { return startDirectory_; }

 private:
  // One directory on the walk's stack: its listing, how far the
  // subdirectory pass has come, and where its paths end.
  struct Frame {
    platform::DirectoryListing listing;
    std::size_t nextEntry = 0;
    std::size_t programLength = 0;
    std::size_t hostLength = 0;
    bool descend = false;
    // The directory's number in walk order, and the entries before
    // nextOffer that were offered to scanAhead.
    std::uint64_t serial = 0;
    std::size_t nextOffer = 0;
    // The listing's place in the pool's tree (null without a pool).
    platform::ListingPool::Node* node = nullptr;
  };
  // A directory listed ahead: the one the walk will enter next after those
  // before it, unless it stops or skips.
  struct Upcoming {
    platform::DirectoryListing listing;
    std::uint64_t serial = 0;
    std::size_t depth = 0;  // its index on the stack once entered
    std::uint64_t parentSerial = 0;
    std::size_t parentEntry = 0;
    std::string hostPath;
    std::size_t nextOffer = 0;
    platform::ListingPool::Node* node = nullptr;
  };
  // How far listing ahead has looked through one directory on the path to
  // the last directory listed ahead.
  struct Cursor {
    std::uint64_t serial = 0;
    std::size_t depth = 0;
    std::size_t next = 0;
  };

  // Reports the directory on top of the stack and runs its listing and
  // archive passes; decides whether its subdirectories are walked.
  void enter(Frame& frame, const std::string& mask);
  // The next subdirectory of the top frame to walk, pushed and entered;
  // false when the frame has none left.
  bool descendNext(const std::string& mask);
  // Pops the top frame, first getting its parent's descriptor back.
  void leave();
  void listingPass(Frame& frame, const std::string& mask, bool listDirectories);
  // Whether the walk enters this subdirectory entry of listing.
  bool descendable(const platform::DirectoryListing& listing, platform::DirEntry& entry) const;
  bool listedFile(const platform::DirectoryListing& listing, const platform::DirEntry& entry,
                  bool matchAll) const;
  // Starts the helpers, giving them the directories the walk is in.
  void startPool();
  // Reads subdirectory index of parent (named name, at hostPath) into out,
  // or takes it from the pool when it was read ahead; node is its node.
  bool openSubdirectory(platform::DirectoryListing& parent, platform::ListingPool::Node* parentNode,
                        std::size_t index, std::string_view name, const std::string& hostPath,
                        platform::DirectoryListing& out, platform::ListingPool::Node*& node);
  // Offers files to the criteria's ScanAhead until its window is full: those of frame from
  // entry on, then those of the directories listed ahead, listing more
  // when allowed.
  void offerAhead(Frame& frame, std::size_t entry, bool matchAll);
  void offerFiles(std::uint64_t serial, const platform::DirectoryListing& listing,
                  std::size_t& nextOffer, bool matchAll);
  // Lists the directory the walk will enter after the last one listed ahead;
  // false when there is none (or it cannot be known).
  bool listNextAhead();
  platform::DirectoryListing* listingOf(const Cursor& cursor, platform::ListingPool::Node*& node);
  // Drops every listing read ahead, and their scans.
  void dropUpcoming();
  void archivePass(platform::DirectoryListing& listing);
  bool inHiddenDirectory() const;
  // A directory the run leaves out with all below it (/x...\).
  bool isPruned(const platform::DirectoryListing& listing, const platform::DirEntry& entry) const;
  // Tells the receiver that the directory at the current paths could not
  // be read.
  void reportUnreadable();

  std::vector<Frame> stack_;
  // Frames below this index have released their descriptors.
  std::size_t firstOpen_ = 0;
  // The current directory's program path (with a trailing backslash) and
  // host path; each frame records where its own ends.
  std::string programPath_;
  std::string hostPath_;
  std::string startDirectory_;

  SearchCriteria& criteria_;
  SearchReceiver& receiver_;
  SearchFlags& flags_;
  FoundItem item_;
  WildString maskPattern_;
  std::vector<WildString> pruned_;
  std::unique_ptr<ArchiveReader> reader_;

  // Listing ahead: whether this walk does it, the directories listed ahead
  // in walk order, and the path that leads to the last of them (valid
  // while pathAhead_ is not empty).
  bool listAhead_ = false;
  std::deque<Upcoming> upcoming_;
  std::vector<Cursor> pathAhead_;
  // A directory could not be listed ahead: no more until the walk has
  // opened it itself.
  bool blockedAhead_ = false;
  std::uint64_t nextSerial_ = 0;

  const WalkOptions options_;
  bool listingDetails_ = false;
  unsigned listingThreads_ = 0;
  bool alwaysListAhead_ = false;
  // Reads ahead during one searchTree, when listingThreads_ asks for it;
  // until then, poolWaiting_ and the slow reads counted.
  std::unique_ptr<platform::ListingPool> pool_;
  bool poolWaiting_ = false;
  unsigned slowReads_ = 0;
  unsigned windowReads_ = 0;
  // Set by the receiver's answers and by steer(); reset as the walk moves on.
  bool stop_ = false;
  bool skipFiles_ = false;
  bool skipArchive_ = false;
  bool skipSubdirectories_ = false;
};
