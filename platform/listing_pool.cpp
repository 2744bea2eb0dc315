#include "platform/listing_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <charconv>
#include <system_error>
#include <utility>

#include "platform/break_signal.h"

namespace platform {

struct ListingPool::Node {
  enum class State { kReading, kReady, kFailed, kWalked };

  Node* parent = nullptr;
  std::size_t index = 0;  // in the parent's listing
  std::size_t depth = 0;  // below the start directory
  std::vector<Node*> kids;
  State state = State::kReading;
  bool dropped = false;
  std::string hostPath;
  // The subdirectories to read ahead: entry index and where the name
  // starts in names (each name NUL-terminated); cursor is the next one.
  std::vector<std::pair<std::size_t, std::size_t>> subdirs;
  std::string names;
  std::size_t cursor = 0;
  // The pool's own duplicate of the directory's descriptor, so the walk may
  // close its listing's whenever it likes; users are helpers opening a
  // subdirectory through it.
  int fd = -1;
  int users = 0;
  // A listing read ahead, until the walk takes it.
  DirectoryListing listing;
  std::size_t entryCount = 0;
};

namespace {

int duplicate(int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Names the subdirectories of listing that the walk may enter, and keeps a
// descriptor to open them through; none when that cannot be had.
void nameSubdirectories(ListingPool::Node& node, DirectoryListing& listing,
                        const ListingPool::Descendable& descendable, std::size_t from = 0) {
  std::vector<DirEntry>& entries = listing.entries();
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (!descendable(listing, entries[i])) continue;
    node.subdirs.emplace_back(i, node.names.size());
    node.names.append(listing.name(entries[i]));
    node.names.push_back('\0');
  }
  if (node.subdirs.empty()) return;
  node.fd = duplicate(listing.fd());
  if (node.fd < 0) {
    node.subdirs.clear();
    node.names.clear();
  }
}

}  // namespace

ListingPool::ListingPool(unsigned threads, Descendable descendable)
    : descendable_(std::move(descendable)) {
  threads_.reserve(threads);
  // Signal handlers expect the main thread: helpers start with every signal
  // blocked, from their first instruction on.
  AllSignalsBlocked blocked;
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Whatever was started reads ahead; with none the walk lists by itself.
  }
}

ListingPool::~ListingPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : threads_) t.join();
  // The walk drops what it adopted; anything left is freed here.
  for (Node* node : live_) {
    if (node->fd >= 0) ::close(node->fd);
    delete node;
  }
}

unsigned ListingPool::threadCount(const std::optional<std::string>& setting) {
  constexpr unsigned kDefault = 4;
  constexpr unsigned kMost = 64;
  if (!setting) return kDefault;
  unsigned value = 0;
  const char* first = setting->data();
  const char* last = first + setting->size();
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return kDefault;
  return value <= 1 ? 0 : std::min(value, kMost);
}

ListingPool::Node* ListingPool::adopt(Node* parent, std::size_t index,
                                      const DirectoryListing& listing, std::string_view hostPath,
                                      std::size_t from) {
  if (!running() || listing.fd() < 0) return nullptr;
  auto* node = new Node;
  node->index = index;
  node->state = Node::State::kWalked;
  node->hostPath = hostPath;
  // The walk's own listing, read on the walk's thread: the rule may fill
  // details of its entries, which no helper sees.
  nameSubdirectories(*node, const_cast<DirectoryListing&>(listing), descendable_, from);
  std::lock_guard<std::mutex> lock(mutex_);
  live_.insert(node);
  node->parent = parent;
  if (parent != nullptr) {
    parent->kids.push_back(node);
    node->depth = parent->depth + 1;
  }
  if (!node->subdirs.empty()) {
    pending_.push_back(node);
    wakeHelper();
  }
  return node;
}

ListingPool::Node* ListingPool::take(Node* parent, std::size_t index, DirectoryListing& out) {
  if (parent == nullptr) return nullptr;
  std::unique_lock<std::mutex> lock(mutex_);
  auto found = std::find_if(parent->kids.begin(), parent->kids.end(), [&](const Node* kid) {
    return kid->index == index && kid->state != Node::State::kWalked;
  });
  if (found == parent->kids.end()) {
    // The walk reads it itself: the helpers go on from the next one, which
    // is further ahead.
    while (parent->cursor < parent->subdirs.size() &&
           parent->subdirs[parent->cursor].first <= index)
      ++parent->cursor;
    return nullptr;
  }
  Node* kid = *found;
  if (kid->state == Node::State::kReading) {
    walkWaiting_ = true;
    listingReady_.wait(lock, [kid] { return kid->state != Node::State::kReading; });
    walkWaiting_ = false;
  }
  --held_;
  heldEntries_ -= kid->entryCount;
  // The helpers are woken once half the listings held are taken, not for
  // each one: a warm walk takes them faster than a thread wakes.
  if (held_ <= kHeldLimit / 2) wakeHelper();
  if (kid->state == Node::State::kFailed) {
    // Not kept: the walk opens it itself, so a directory that could not be
    // read ahead (no descriptor left, say) reads as it would without.
    unlink(kid);
    live_.erase(kid);
    delete kid;
    return nullptr;
  }
  out = std::move(kid->listing);
  kid->state = Node::State::kWalked;
  kid->entryCount = 0;
  return kid;
}

void ListingPool::drop(Node* node) {
  if (node == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  unlink(node);
  dropLocked(node);
}

void ListingPool::retire(Node* node) {
  if (node == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  node->cursor = node->subdirs.size();
  pending_.erase(std::remove(pending_.begin(), pending_.end(), node), pending_.end());
  settle(node);
}

void ListingPool::unlink(Node* node) {
  if (node->parent == nullptr) return;
  std::vector<Node*>& siblings = node->parent->kids;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->parent = nullptr;
}

void ListingPool::dropLocked(Node* node) {
  std::vector<Node*> kids = std::move(node->kids);
  node->kids.clear();
  for (Node* kid : kids) {
    kid->parent = nullptr;
    dropLocked(kid);
  }
  if (node->state != Node::State::kWalked) {
    --held_;
    heldEntries_ -= node->entryCount;
    node->entryCount = 0;
    wakeHelper();
  }
  node->dropped = true;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), node), pending_.end());
  settle(node);
}

// Closes the descriptor once nothing more is read through it, and frees a
// dropped node once no helper uses it.
void ListingPool::settle(Node* node) {
  // A helper reading the node or a subdirectory of it settles it when done.
  if (node->users > 0 || node->state == Node::State::kReading) return;
  if (node->fd >= 0 && (node->dropped || node->cursor >= node->subdirs.size())) {
    ::close(node->fd);
    node->fd = -1;
  }
  if (node->dropped) {
    live_.erase(node);
    delete node;
  }
}

// Wakes a sleeping helper when there is something to read: one per change,
// so a walk taking listings one by one does not stir every helper each time.
void ListingPool::wakeHelper() {
  if (idle_ > 0 && nextParent() != nullptr) workAvailable_.notify_one();
}

namespace {

// Whether the next subdirectory of a comes before that of b in walk order
// (depth first, entries in listing order). Neither is below the other: a
// subdirectory is read before anything under it is known.
bool comesFirst(const ListingPool::Node* a, const ListingPool::Node* b) {
  std::size_t indexA = a->subdirs[a->cursor].first;
  std::size_t indexB = b->subdirs[b->cursor].first;
  std::size_t depthA = a->depth;
  std::size_t depthB = b->depth;
  while (depthA > depthB && a->parent != nullptr) {
    indexA = a->index;
    a = a->parent;
    --depthA;
  }
  while (depthB > depthA && b->parent != nullptr) {
    indexB = b->index;
    b = b->parent;
    --depthB;
  }
  while (a != b && a->parent != nullptr && b->parent != nullptr) {
    indexA = a->index;
    indexB = b->index;
    a = a->parent;
    b = b->parent;
  }
  return a == b ? indexA < indexB : a->depth > b->depth;
}

}  // namespace

ListingPool::Node* ListingPool::nextParent() {
  if (held_ >= kHeldLimit || (held_ > 0 && heldEntries_ >= kHeldEntryLimit)) return nullptr;
  Node* best = nullptr;
  for (std::size_t i = 0; i < pending_.size();) {
    Node* node = pending_[i];
    if (node->cursor >= node->subdirs.size()) {
      pending_[i] = pending_.back();
      pending_.pop_back();
      settle(node);
      continue;
    }
    if (best == nullptr || comesFirst(node, best)) best = node;
    ++i;
  }
  return best;
}

void ListingPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    Node* parent = nextParent();
    if (parent == nullptr) {
      ++idle_;
      workAvailable_.wait(lock);
      --idle_;
      continue;
    }
    const auto [index, nameAt] = parent->subdirs[parent->cursor++];
    const std::string name(parent->names.c_str() + nameAt);
    auto* kid = new Node;
    kid->parent = parent;
    kid->index = index;
    kid->depth = parent->depth + 1;
    kid->hostPath = parent->hostPath;
    if (kid->hostPath != "/") kid->hostPath += '/';
    kid->hostPath += name;
    parent->kids.push_back(kid);
    live_.insert(kid);
    ++parent->users;
    ++held_;
    const int parentFd = parent->fd;
    // More to read: another helper reads it meanwhile.
    wakeHelper();
    lock.unlock();

    // Only this thread sees the kid's listing until it is ready.
    const bool read = kid->listing.openChildAt(parentFd, name, kid->hostPath);
    if (read) nameSubdirectories(*kid, kid->listing, descendable_);

    lock.lock();
    if (kid->dropped) {
      kid->state = Node::State::kFailed;
      kid->listing.close();
      settle(kid);
    } else {
      kid->state = read ? Node::State::kReady : Node::State::kFailed;
      kid->entryCount = read ? kid->listing.entries().size() : 0;
      heldEntries_ += kid->entryCount;
      if (!kid->subdirs.empty()) pending_.push_back(kid);
      if (walkWaiting_) listingReady_.notify_one();
    }
    --parent->users;
    settle(parent);
  }
}

}  // namespace platform
