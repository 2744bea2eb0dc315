// ArchiveReader: decides whether a file is an archive of a known type (ZIP,
// LZH, ARC, ARJ, ZOO, or an XEQ program archive; self-extracting EXE files
// count as ZIP, LZH or ARJ; tar, 7z and single compressed files) by its
// signature, and reads its member directory one member at a time into the
// walk's FoundItem: the first six types straight from the file, the others
// through libarchive (archive_signatures.cpp). Nothing is unpacked here;
// archive/archive_member_contents.h reads a member's bytes when they are
// needed.
//
// Each type read from the file has a signature (the bytes that mark a member
// header) and a parser that reads one header field by field. A generic loop
// finds a signature, runs the parser, and skips to the next header; a header
// that fails a check is passed over quietly.
//
// ZIP archives are read from their central directory when they have a
// readable one: only it holds the true sizes of members written to a stream
// (with data descriptors), and only it tells a member that is itself a
// stored ZIP from members of the archive. The local headers are walked only
// when there is no readable central directory. Every size and offset a ZIP
// declares is bounded by the file's size, and a 64-bit value of 2^63 or more
// rejects its entry.
//
// Names: a member is listed under its stored name with any stored path
// dropped (up to the last '/' or '\'), in its stored case. ZIP, LZH, ARJ and
// ZOO members may have long names (up to 255 bytes, from a name field of up
// to 1023 bytes); ARC and XEQ names must be valid 8.3 names. The full stored
// name is kept beside the listed one, for the archiver that extracts it.
//
// One reader serves a whole search: the walk creates it at its first archive
// pass and keeps it, and a found member's container points at it, through
// which the archive's type and its own directory record are reached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <functional>

#include "archive/archive_input.h"
#include "archive/libarchive_stream.h"
#include "core/found_item.h"

enum class ArchiveType {
  Zip = 0,
  Lzh = 1,
  Arc = 2,
  Arj = 3,
  Zoo = 4,
  Xeq = 5,
  // Listed through libarchive: tar (plain or compressed), 7z, and single
  // compressed files, whose one member is the file decompressed.
  Tar = 6,
  SevenZip = 7,
  Gzip = 8,
  Bzip2 = 9,
  Xz = 10,
  Zstd = 11,
};
inline constexpr int kArchiveTypeCount = 12;

// "ZIP", "LZH", "ARC", "ARJ", "ZOO", "XEQ", "TAR", "7Z", "GZ", "BZ2", "XZ",
// "ZST".
std::string_view archiveTypeName(ArchiveType type);
// Whether libarchive lists the type's members (our own readers list the
// others).
bool listedByLibarchive(ArchiveType type);

// The directory record of a candidate file, as the walk listed it.
struct ArchiveCandidate {
  std::string name;  // the host name
  std::uint64_t size = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint8_t attributes = 0;
};

class ArchiveReader {
 public:
  // The extension list until the walk hands over the settings' one.
  static constexpr std::string_view kDefaultExtensions = "ZIP,LZH,ARC,ARJ,COM,EXE,PAK,ZOO";
  // COM files up to this size are never probed for an XEQ archive.
  static constexpr std::uint64_t kSmallestXeqFile = 4649;
  // Longest name field read, and longest listed name, for long-name types.
  static constexpr std::size_t kMaxNameField = 1023;
  static constexpr std::size_t kMaxLongName = 255;

  ArchiveReader();
  virtual ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Comma-separated extensions (any case) of the files that may be
  // archives; a file whose extension is not one of them is never probed.
  // "*" lets every file be probed.
  void setExtensions(std::string_view list);
  // The directory the following candidates lie in: its program path
  // (trailing backslash) for messages, its host path, and an open
  // descriptor of it (or -1) to open files by name.
  void setDirectory(std::string_view directoryPath, const std::string& hostDirectory,
                    int directoryFd = -1);
  void setCandidate(const ArchiveCandidate& candidate);
  // Whether a file of this name may be an archive at all (its extension is
  // listed); detectType asks the same first. Lets the walk fetch a file's
  // details only for the files that matter.
  bool extensionListed(std::string_view name) const;

  // True when the candidate is an archive of a known type (which is then
  // set). EXE files are probed for a self-extractor (an EXE compressed with
  // PKLITE is no archive), COM files over 4648 bytes for an XEQ archive, PAK
  // files never; every other listed file is typed by its signature, whatever
  // its extension says (a .JAR that is a ZIP is a ZIP, a .ZIP that is a tar a
  // tar, a .ZIP of text no archive). A probe that cannot open the file
  // reports it like open().
  bool detectType();
  // Opens the candidate. On failure prints "Cannot open archive <path> for
  // input." on standard error and answers false.
  bool open();
  // Reads the next member into item: name, size, date, time, attributes 0
  // (directory path, archive name and container are the walk's). False at
  // the end of the member directory, and on every later call.
  bool readNext(FoundItem& item);
  void close();

  ArchiveType type() const { return type_; }
  // Counts the archives opened: tells one archive from the next for those
  // who keep state per archive.
  std::uint64_t openCount() const { return openCount_; }
  // Called with false when the current archive is closed (or another one
  // opened), with true when the reader goes.
  void setCloseHook(std::function<void(bool gone)> hook) { closeHook_ = std::move(hook); }
  // The open directory the candidate lies in (-1: use the host path).
  int directoryFd() const { return directoryFd_; }
  // For types listed by libarchive: the listing's stream and the index of
  // the member last read in it.
  LibarchiveStream& listingStream() { return listing_; }
  std::uint64_t memberIndex() const { return memberIndex_; }
  // Members listed so far in the current archive (1 for the first).
  std::uint64_t memberNumber() const { return memberNumber_; }
  const ArchiveCandidate& candidate() const { return candidate_; }
  // The archive's program path (directory path and name) and host path.
  std::string archivePath() const;
  std::string archiveHostPath() const;
  // The full stored name of the member last read, path included, with the
  // directory separators the archive uses ('/' for LZH extended headers).
  const std::string& storedName() const { return storedName_; }

 protected:
  ArchiveType type_ = ArchiveType::Zip;

 private:
  // Runs one type's parser on one header (archive/listings.h).
  friend class HeaderListing;

  // The working values of one header.
  struct Header {
    std::uint64_t start = 0;  // absolute position of the header's first byte
    std::uint64_t size = 0;
    std::uint64_t compressed = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::int64_t nameField = 0;
    std::int64_t extra = 0;
    std::uint16_t pathOffset = 0;
    std::uint16_t basicSize = 0;  // ARJ
    std::uint8_t level = 0;       // LZH header level
    bool lzhDirectory = false;    // LZH "-lhd-": a directory or a link
    std::uint8_t host = 0;        // ARJ host system
    std::uint8_t entryType = 0;   // ZOO
    std::uint64_t next = 0;       // ZOO: absolute position of the next entry
    std::string name;
    std::string stored;
  };
  enum class Step { Next, Reject, End };
  // A ZIP archive's central directory: the entries still to read lie
  // between next and end. base is the count of bytes before the archive
  // proper (a self-extractor's program), which its offsets do not count.
  struct ZipDirectory {
    bool present = false;
    std::uint64_t next = 0;
    std::uint64_t end = 0;
    std::uint64_t base = 0;
  };

  bool probeSignature();
  bool probeCompressed(ArchiveType single);
  bool readListedNext(FoundItem& item);
  bool lzhEndsHere();
  bool probeExecutable();
  bool probeCom();
  bool openInput();
  void reportOpenFailure() const;

  // Skips forward to an absolute position; false when already past it.
  bool skipTo(std::uint64_t target);
  bool findSignature();
  bool firstHeader();
  bool nextHeader();
  // Reads one header of the type, from just past its signature (XEQ: from
  // its first byte), leaving in skipAmount_ how far the next one lies:
  // Next delivers the member, Reject passes over it, End ends the list.
  // Each type's parser lives in its own file (zip_listing.cpp, ...).
  Step parseHeader(Header& header);
  Step parseZipHeader(Header& header);
  Step parseLzhHeader(Header& header);
  Step parseArcHeader(Header& header);
  Step parseArjHeader(Header& header);
  Step parseZooHeader(Header& header);
  Step parseXeqHeader(Header& header);
  // The name field of header.nameField bytes, up to its first NUL; kept as
  // the stored name.
  Step readNameField(Header& header, std::string& field);
  // The listed name: the stored one without its path, if it is acceptable.
  Step takeName(Header& header, const std::string& field);
  Step readLzhNames(Header& header);
  Step readArjPath(Header& header, std::string& field);
  Step skipToArjData(Header& header);
  Step readZooEntry(Header& header);
  Step readZooLongName(Header& header);
  bool readZip64Sizes(Header& header);
  ZipDirectory findZipDirectory();
  Step readZipDirectoryEntry(Header& header);
  bool readZipDirectory(FoundItem& item);
  // The compressed and the original size, 32 bits each, in that order; the
  // compressed size is added to what lies before the next header. False
  // when the header ends first.
  bool readSizes(Header& header);
  void deliver(Header& header, FoundItem& item);
  bool acceptName(Header& header) const;

  std::string extensions_{kDefaultExtensions};
  std::string directoryPath_;
  std::string hostDirectory_;
  int directoryFd_ = -1;
  ArchiveCandidate candidate_;

  ArchiveInput input_;
  std::int64_t skipAmount_ = 0;
  std::uint64_t headerStart_ = 0;
  bool firstHeader_ = true;
  bool ended_ = false;
  bool anyDelivered_ = false;
  std::uint64_t openCount_ = 0;
  std::function<void(bool gone)> closeHook_;
  LibarchiveStream listing_;
  std::uint64_t memberIndex_ = 0;
  std::uint64_t memberNumber_ = 0;
  ZipDirectory zipDirectory_;
  std::string storedName_;
};
