// Test-only fixture for the archive listing tests: writes bytes to a file
// in a temporary tree and reads them back as an archive of a given type,
// header by header through HeaderListing (archive/listings.h) or as the
// walk lists the whole member directory through ArchiveReader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/listings.h"
#include "core/found_item.h"
#include "tests/testkit/fixture.h"

namespace test_listing {

// A member as the walk lists it. Date and time default to those of
// test_archives::Member.
struct Listed {
  std::string name;
  std::uint64_t size = 0;
  std::string stored;
  std::uint16_t date = 0x1821;
  std::uint16_t time = 0x6000;
  bool operator==(const Listed&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Listed& m) {
  return out << "{" << m.name << ", " << m.size << ", " << m.stored << ", " << std::hex << m.date
             << ", " << m.time << std::dec << "}";
}

// A reader of a type fixed beforehand, as detectType would set it.
class TypedReader : public ArchiveReader {
 public:
  explicit TypedReader(ArchiveType type) { type_ = type; }
};

class ListingTest : public ::testing::Test {
 protected:
  // Writes the file and reads its member directory; the type it was
  // detected as goes to *type. Fails the test when the listing does not end.
  std::vector<Listed> list(const std::string& fileName, const std::string& content,
                           ArchiveType* type = nullptr) {
    tree.file(fileName, content);
    ArchiveReader reader;
    reader.setDirectory("C:\\", tree.root());
    if (!extensions.empty()) reader.setExtensions(extensions);
    reader.setCandidate(ArchiveCandidate{fileName, content.size(), 0, 0, 0});
    std::vector<Listed> members;
    if (!reader.detectType()) {
      // Damage may leave no signature to go by.
      if (!allowUndetected) ADD_FAILURE() << fileName << " not detected";
      return members;
    }
    if (type != nullptr) *type = reader.type();
    EXPECT_TRUE(reader.open());
    FoundItem item;
    item.attributes = 0x20;
    while (reader.readNext(item)) {
      EXPECT_EQ(0, item.attributes);
      members.push_back({item.name, item.size, reader.storedName(), item.date, item.time});
      if (members.size() > content.size()) {
        ADD_FAILURE() << "member list does not end";
        break;
      }
    }
    EXPECT_FALSE(reader.readNext(item)) << "the end is final";
    reader.close();
    return members;
  }

  // The header of the type that begins at `start` of these bytes.
  HeaderReading header(ArchiveType type, const std::string& bytes, std::uint64_t start = 0) {
    TypedReader reader(type);
    if (!openOn(reader, bytes)) return {};
    return HeaderListing::readAt(reader, start);
  }

  // The central directory entries of a ZIP archive of these bytes.
  std::vector<HeaderReading> zipDirectory(const std::string& bytes) {
    TypedReader reader(ArchiveType::Zip);
    if (!openOn(reader, bytes)) return {};
    return HeaderListing::zipDirectory(reader);
  }

  testkit::TempTree tree;
  bool allowUndetected = false;
  std::string extensions;  // the reader's extension list, when not empty

 private:
  bool openOn(ArchiveReader& reader, const std::string& bytes) {
    tree.file("header.bin", bytes);
    reader.setDirectory("C:\\", tree.root());
    reader.setCandidate(ArchiveCandidate{"header.bin", bytes.size(), 0, 0, 0});
    const bool opened = reader.open();
    EXPECT_TRUE(opened);
    return opened;
  }
};

}  // namespace test_listing

inline std::ostream& operator<<(std::ostream& out, HeaderOutcome outcome) {
  return out << (outcome == HeaderOutcome::Member       ? "Member"
                 : outcome == HeaderOutcome::PassedOver ? "PassedOver"
                                                        : "End");
}

inline std::ostream& operator<<(std::ostream& out, const HeaderReading& r) {
  return out << "{" << r.outcome << ", " << r.name << ", " << r.stored << ", " << r.size << "/"
             << r.compressed << ", " << std::hex << r.date << ", " << r.time << std::dec
             << ", next " << r.next << "}";
}
