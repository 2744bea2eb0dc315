// MemberContents: how the content scan reads the bytes of an archive member.
// The scan does not know how members are stored: it asks for a member, reads
// its bytes chunk by chunk until the end (or until it has read enough), and
// closes it. An implementation that cannot deliver a member's bytes (no
// program reads that archive type, a damaged or encrypted member, no room for
// a copy) says so when the member is opened, or answers a read with -1.
//
// Members are asked for in the order the walk lists them; asking for the
// same member again (another alternative of the text switch) starts its
// bytes from the beginning again.
#pragma once

#include <cstddef>
#include <cstdint>

struct FoundItem;

class MemberContents {
 public:
  virtual ~MemberContents() = default;
  // Prepares the bytes of the member item (item.inArchive()); false when
  // they cannot be had.
  virtual bool open(const FoundItem& item) = 0;
  // Up to capacity further bytes of the member opened last: the count, 0 at
  // its end, -1 when the rest cannot be had.
  virtual std::int64_t read(char* buffer, std::size_t capacity) = 0;
  // Done with the member opened last.
  virtual void close() = 0;
};
