// ListingPool: helper threads that read directories before the walk gets to
// them, so that on a cold disk several reads are waiting at once instead of
// one at a time.
//
// The pool keeps a tree of nodes, one for each directory the walk holds a
// listing of (adopted) or that was read ahead. A node names its
// subdirectories the walk may enter; the helpers open them, depth first as
// the walk goes, relative to a duplicate of the parent's own descriptor and
// never through a symbolic link, read them and name their subdirectories in
// turn. The walk takes a listing read ahead when it enters that directory
// (nothing is read twice) and drops a node, with everything read ahead below
// it, once it will not go there. Listings held ahead are bounded in number
// and in entries, and so are the descriptors open.
//
// Whether an entry is walked into is decided by the walk's own rule, handed
// to the pool; the helpers call it on listings no other thread sees yet.
// Helpers start with every signal blocked; when none can be created the pool
// reads nothing ahead and the walk lists by itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/dir_listing.h"

namespace platform {

class ListingPool {
 public:
  struct Node;
  // Whether the walk enters entry of listing; may fill the entry's details.
  using Descendable = std::function<bool(const DirectoryListing&, DirEntry&)>;

  // Listings held ahead at most, and their entries at most (a single
  // larger directory is still read when nothing else is held).
  static constexpr std::size_t kHeldLimit = 32;
  static constexpr std::size_t kHeldEntryLimit = std::size_t{32} * 1024;

  ListingPool(unsigned threads, Descendable descendable);
  ~ListingPool();
  ListingPool(const ListingPool&) = delete;
  ListingPool& operator=(const ListingPool&) = delete;

  // Whether any helper runs.
  bool running() const { return !threads_.empty(); }

  // Registers a listing the walk read itself, the subdirectory index of
  // parent's listing (parent null for a start directory), at hostPath;
  // its subdirectories from entry from on are read ahead. Null when it is
  // not open.
  Node* adopt(Node* parent, std::size_t index, const DirectoryListing& listing,
              std::string_view hostPath, std::size_t from = 0);
  // Moves the listing of parent's subdirectory index into out when it was
  // read ahead, waiting for a read under way; the node returned stands for
  // it from then on. Null when it was not read ahead (or could not be: the
  // walk reads it itself and adopts it).
  Node* take(Node* parent, std::size_t index, DirectoryListing& out);
  // The walk will enter nothing more below node: drops it and every node
  // under it. Null is no node.
  void drop(Node* node);
  // The walk gives up node's descriptor: nothing more is read ahead
  // directly below it (what was is kept).
  void retire(Node* node);

  // The number of threads for a setting of QRYLISTERS (a count; not given:
  // the default): 0 or 1 mean none.
  static unsigned threadCount(const std::optional<std::string>& setting);

 private:
  void work();
  // The node whose next subdirectory is read next, or null.
  Node* nextParent();
  void wakeHelper();
  void settle(Node* node);
  void dropLocked(Node* node);
  void unlink(Node* node);

  Descendable descendable_;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable listingReady_;
  // Nodes whose subdirectories are still to be read; the helpers read the
  // one the walk comes to first.
  std::vector<Node*> pending_;
  std::size_t held_ = 0;
  std::size_t heldEntries_ = 0;
  bool quit_ = false;
  // Helpers asleep, and whether the walk waits for a listing.
  unsigned idle_ = 0;
  bool walkWaiting_ = false;
  // Every node, for the end.
  std::unordered_set<Node*> live_;
  std::vector<std::thread> threads_;
};

}  // namespace platform
