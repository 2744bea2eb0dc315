/*
 * Decides whether a candidate file is an archive and lists its members one at a time. detectType
 * first filters by the extension list, then runs the fixed-offset probes for EXE and COM files or
 * a signature probe for every other listed file. open resets the per-archive state and opens
 * either the raw input or a libarchive listing. readNext then asks libarchive, reads a ZIP central
 * directory, or walks headers: findSignature finds a header, parseHeader hands it to the type's
 * parser, and skipAmount_ carries the distance to the next header.
 */
#include "archive/archive_reader.h"

#include <algorithm>
#include <string>

#include "archive/listing_fields.h"
#include "core/console.h"
#include "core/display_name.h"
#include "core/text.h"
#include "platform/dir_listing.h"

// The types read straight from the file are read header by header: the
// walk finds a header by its signature, its type's parser reads it (one
// file each: zip_listing.cpp, lzh_listing.cpp, ...) and leaves the skip
// amount that brings the stream to where the next one may begin.

namespace {

// Where a member header of each type read from the file is found: its
// signature and where that lies in the header.
struct HeaderSignature {
  // The signature bytes. For ARC only the first byte must match exactly, because findSignature
  // also accepts other method bytes in second place.
  std::string_view bytes;
  // How far the signature lies past the header's first byte. findSignature subtracts it, so an LZH
  // "-lh" matched at byte 22 puts the header start at 20.
  std::uint64_t offset;
};

using namespace std::string_view_literals;

// Indexed by type; the libarchive-listed types need none.
constexpr HeaderSignature kSignatures[6] = {
    {"\x50\x4B\x03\x04"sv, 0},  // ZIP
    {"-lh"sv, 2},               // LZH: in the method, after size and checksum
    {"\x1A\x08"sv, 0},          // ARC: the marker, then the method (see findSignature)
    {"\x60\xEA"sv, 0},          // ARJ
    {"\xDC\xA7\xC4\xFD"sv, 0},  // ZOO
    {"\xD1\x59\xF8\xC3"sv, 0},  // XEQ: the archive's start, after the program
};

// ARJ archives made on these hosts store UNIX times, as LZH headers of
// level 2 and 3 do.
constexpr std::uint8_t kArjHostUnix = 2;
constexpr std::uint8_t kArjHostNext = 8;

// Types whose names acceptName checks only for length, up to kMaxLongName. The libarchive types,
// numbered 6 and up, count here too, so only ARC and XEQ fall to the 8.3 rules.
bool hasLongNames(ArchiveType type) {
  return type == ArchiveType::Zip || type == ArchiveType::Lzh || type == ArchiveType::Arj ||
         type == ArchiveType::Zoo || static_cast<int>(type) >= 6;
}

}  // namespace

std::string_view archiveTypeName(ArchiveType type) {
  static constexpr std::string_view kNames[] = {"ZIP", "LZH", "ARC", "ARJ", "ZOO", "XEQ",
                                                "TAR", "7Z",  "GZ",  "BZ2", "XZ",  "ZST"};
  // The name table follows the enum's numbering from 0 to 11, so the enum value is the index.
  return kNames[static_cast<int>(type)];
}

bool listedByLibarchive(ArchiveType type) { return static_cast<int>(type) >= 6; }

ArchiveReader::ArchiveReader() = default;

// close calls the hook with false first, so a hook sees false and then true when the reader goes.
ArchiveReader::~ArchiveReader() {
  close();
  if (closeHook_) closeHook_(true);
}

// The list is upper-cased once here so that it can be compared with an upper-cased extension; a
// list of "lzh" matches "B.Lzh".
void ArchiveReader::setExtensions(std::string_view list) { extensions_ = upperAscii(list); }

void ArchiveReader::setDirectory(std::string_view directoryPath, const std::string& hostDirectory,
                                 int directoryFd) {
  directoryPath_ = directoryPath;
  hostDirectory_ = hostDirectory;
  directoryFd_ = directoryFd;
}

void ArchiveReader::setCandidate(const ArchiveCandidate& candidate) { candidate_ = candidate; }

// The program path is joined as it stands: setDirectory takes it with its trailing backslash, so
// no separator is added.
std::string ArchiveReader::archivePath() const { return directoryPath_ + candidate_.name; }

std::string ArchiveReader::archiveHostPath() const {
  std::string path = hostDirectory_;
  // Adds a '/' only when the host directory does not already end in one.
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path + candidate_.name;
}

namespace {

// The extension of a host name: the text after its last period, upper case.
std::string upperExtension(std::string_view name) {
  // The last period decides: "backup.2024.arj" gives "ARJ", and a name without a period gives an
  // empty extension.
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? "" : upperAscii(name.substr(dot + 1));
}

}  // namespace

bool ArchiveReader::extensionListed(std::string_view name) const {
  // A '*' anywhere in the list admits every name, even one without an extension.
  if (extensions_.find('*') != std::string::npos) return true;
  const std::string extension = upperExtension(name);
  if (extension.empty()) return false;
  // Whole entries only: "IP" or "X" is no entry of "ZIP,EXE".
  std::string_view rest = extensions_;
  // Walks the list one comma-separated entry at a time. With "ZIP,ARJ" and the extension "ARJ",
  // the entry "ZIP" fails, everything up to the comma is dropped, and "ARJ" matches.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == extension) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

bool ArchiveReader::detectType() {
  if (!extensionListed(candidate_.name)) return false;
  std::string extension = upperExtension(candidate_.name);
  // EXE and COM files are judged only by their own probes and never reach probeSignature. A PAK
  // file is turned down without being opened.
  if (extension == "EXE") return probeExecutable();
  if (extension == "COM") return probeCom();
  if (extension == "PAK") return false;
  return probeSignature();
}

namespace {

// Up to count bytes at offset, ending before a NUL (or the stop byte).
std::string textAt(ArchiveInput& input, std::uint64_t offset, std::size_t count, char stop = '\0') {
  // Reads at most 32 bytes whatever count asks for. A short file yields fewer bytes, and the loop
  // stops at got.
  char buffer[32] = {};
  std::int64_t got = input.readAt(offset, buffer, std::min(count, sizeof buffer));
  std::string text;
  for (std::int64_t i = 0; i < got && buffer[i] != '\0' && buffer[i] != stop; ++i)
    text.push_back(buffer[i]);
  return text;
}

}  // namespace

bool ArchiveReader::probeExecutable() {
  if (!openInput()) {
    reportOpenFailure();
    return false;
  }
  bool archive = true;
  // The markers are read at fixed offsets: LHA at 36 (case-sensitive), PKWARE at 36, PKLITE at 30
  // and RJSX at 28 (the last two in any case).
  std::string banner = textAt(input_, 36, 30);
  if (banner.find("LHA") != std::string::npos) {
    type_ = ArchiveType::Lzh;
  } else if (banner.find("PKWARE") != std::string::npos) {
    // Executables compressed with PKLITE carry the same maker's name.
    archive = upperAscii(textAt(input_, 30, 30)).find("PKLITE") == std::string::npos;
    type_ = ArchiveType::Zip;
  } else if (upperAscii(textAt(input_, 28, 30)).find("RJSX") != std::string::npos) {
    type_ = ArchiveType::Arj;
  } else {
    archive = false;
  }
  // The probe closes its input, so open starts from a fresh one.
  input_.close();
  return archive;
}

bool ArchiveReader::probeCom() {
  // Small COM files are turned down before any open, so no open failure is reported for them.
  if (candidate_.size < kSmallestXeqFile) return false;
  if (!openInput()) {
    reportOpenFailure();
    return false;
  }
  // Seven bytes at offset 5, cut at a NUL or a newline, must read "XEQ.COM" in any case.
  bool archive = upperAscii(textAt(input_, 5, 7, '\n')) == "XEQ.COM";
  input_.close();
  if (archive) type_ = ArchiveType::Xeq;
  return archive;
}

bool ArchiveReader::openInput() {
  return input_.open(directoryFd_, candidate_.name, archiveHostPath());
}

void ArchiveReader::reportOpenFailure() const {
  printErr("Cannot open archive " + displayName(archivePath()) + " for input.\n");
}

bool ArchiveReader::open() {
  // Closing first runs the close hook with false for the previous archive, before openCount_ moves
  // on.
  close();
  ++openCount_;
  firstHeader_ = true;
  ended_ = false;
  anyDelivered_ = false;
  skipAmount_ = 0;
  memberIndex_ = 0;
  memberNumber_ = 0;
  storedName_.clear();
  zipDirectory_ = ZipDirectory{};
  // Types from 6 up never touch input_. 7z and tar get their own stream formats, and the single
  // compressed files open raw.
  if (listedByLibarchive(type_)) {
    const StreamFormat format = type_ == ArchiveType::SevenZip ? StreamFormat::SevenZip
                                : type_ == ArchiveType::Tar    ? StreamFormat::Tar
                                                               : StreamFormat::Raw;
    if (!listing_.open(directoryFd_, candidate_.name, archiveHostPath(), format)) {
      reportOpenFailure();
      return false;
    }
    return true;
  }
  if (!openInput()) {
    reportOpenFailure();
    return false;
  }
  // The central directory is looked for once, at open. readNext uses it for as long as
  // zipDirectory_.present holds.
  if (type_ == ArchiveType::Zip) zipDirectory_ = findZipDirectory();
  return true;
}

void ArchiveReader::close() {
  // The hook runs on every close, even one with nothing open, because open always calls close
  // first.
  if (closeHook_) closeHook_(false);
  input_.close();
  listing_.close();
}

bool ArchiveReader::findSignature() {
  // Only types 0 to 5 reach this point; the table has no entries for the libarchive types.
  const HeaderSignature& table = kSignatures[static_cast<int>(type_)];
  const std::string_view signature = table.bytes;
  std::size_t matched = 0;
  std::uint8_t byte = 0;
  while (input_.readByte(byte)) {
    char c = static_cast<char>(byte);
    // ARC's second byte is the method, so 0x02, 0x03, 0x04, 0x08 or 0x09 each complete the match.
    bool advances =
        c == signature[matched] || (type_ == ArchiveType::Arc && matched == 1 &&
                                    (byte == 0x02 || byte == 0x03 || byte == 0x04 || byte == 0x09));
    if (advances) {
      if (++matched == signature.size()) {
        // position lies just past the match. For example, "PK\x03\x04" ending at 104 gives 100,
        // and with offset 0 the header starts at 100.
        std::uint64_t at = input_.position() - signature.size();
        headerStart_ = at >= table.offset ? at - table.offset : 0;
        return true;
      }
    } else {
      // On a mismatch the match restarts, counting the current byte as a new first byte when it
      // equals the signature's first byte; no longer partial overlap is kept.
      matched = c == signature[0] ? 1 : 0;
    }
  }
  return false;
}

bool ArchiveReader::firstHeader() {
  skipAmount_ = 0;
  if (!findSignature()) return false;
  if (type_ == ArchiveType::Zoo) {
    // The archive header points at the first directory entry.
    std::uint32_t first = 0;
    // The offset is read from just after the archive's signature. The second findSignature then
    // scans on from that entry for the entry's own signature.
    if (!input_.readLong(first) || !input_.seekTo(first)) return false;
    if (!findSignature()) return false;
  } else if (type_ == ArchiveType::Xeq) {
    // XEQ entries carry no signature of their own, so the first one begins right after the
    // archive's signature.
    headerStart_ = input_.position();
  }
  return true;
}

bool ArchiveReader::nextHeader() {
  // The parser's skip is taken and cleared, so a header that left none makes the next scan begin
  // where parsing stopped.
  std::int64_t amount = skipAmount_;
  skipAmount_ = 0;
  bool reachedEnd = amount != 0 && input_.skip(amount);
  if (type_ == ArchiveType::Xeq) {
    // Program archive entries follow one another without a signature.
    headerStart_ = input_.position();
    // XEQ goes on only when the parser set a nonzero amount and skip did not answer true. A zero
    // amount ends the list.
    return amount != 0 && !reachedEnd;
  }
  // LZH is asked whether the list ends here before any further scanning.
  if (type_ == ArchiveType::Lzh && lzhEndsHere()) return false;
  return findSignature();
}

bool ArchiveReader::readSizes(Header& header) {
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  if (!input_.readLong(compressed)) return false;
  header.compressed = compressed;
  // The compressed size is added even when the original size then fails to read.
  skipAmount_ += compressed;
  if (!input_.readLong(size)) return false;
  header.size = size;
  return true;
}

void ArchiveReader::deliver(Header& header, FoundItem& item) {
  if ((type_ == ArchiveType::Arj && (header.host == kArjHostUnix || header.host == kArjHostNext)) ||
      (type_ == ArchiveType::Lzh && header.level >= 2)) {
    // For these headers, date and time hold the high and low halves of a 32-bit UNIX time. For
    // example, date 0x1821 and time 0x6000 rejoin to 0x18216000 seconds, which packTimestamp turns
    // into packed date and time fields.
    std::uint32_t seconds = static_cast<std::uint32_t>(header.date) << 16 | header.time;
    platform::PackedStamp stamp = platform::packTimestamp(seconds);
    header.date = stamp.date;
    header.time = stamp.time;
  }
  item.name = header.name;
  item.size = header.size;
  item.date = header.date;
  item.time = header.time;
  item.attributes = 0;
  storedName_ = header.stored;
  anyDelivered_ = true;
  // Only delivered members are counted, so rejected headers do not advance the number.
  ++memberNumber_;
}

bool ArchiveReader::readNext(FoundItem& item) {
  if (listedByLibarchive(type_)) return readListedNext(item);
  // ended_ stays set, so every later call answers false until open resets it.
  if (ended_ || !input_.isOpen()) return false;
  if (zipDirectory_.present) {
    if (readZipDirectory(item)) return true;
    zipDirectory_.present = false;
    // A central directory that gave nothing at all: the local headers
    // still list the members.
    if (anyDelivered_ || !input_.seekTo(0)) {
      ended_ = true;
      return false;
    }
    firstHeader_ = true;
  }
  // firstHeader_ stays true until the first delivery, but any rejected headers before it are
  // followed through nextHeader inside this loop.
  bool found = firstHeader_ ? firstHeader() : nextHeader();
  while (found) {
    Header header;
    header.start = headerStart_;
    Step step = parseHeader(header);
    // End stops the walk for good. Reject drops the header and moves on by the skip the parser
    // left.
    if (step == Step::End) break;
    if (step == Step::Next) {
      firstHeader_ = false;
      deliver(header, item);
      return true;
    }
    found = nextHeader();
  }
  ended_ = true;
  return false;
}

bool ArchiveReader::skipTo(std::uint64_t target) {
  std::uint64_t here = input_.position();
  // Never seeks backward: a target behind the current position answers false and leaves the
  // position as it is.
  if (here > target) return false;
  input_.skip(static_cast<std::int64_t>(target - here));
  return true;
}

ArchiveReader::Step ArchiveReader::parseHeader(Header& header) {
  switch (type_) {
    case ArchiveType::Zip:
      return parseZipHeader(header);
    case ArchiveType::Lzh:
      return parseLzhHeader(header);
    case ArchiveType::Arc:
      return parseArcHeader(header);
    case ArchiveType::Arj:
      return parseArjHeader(header);
    case ArchiveType::Zoo:
      return parseZooHeader(header);
    case ArchiveType::Xeq:
      return parseXeqHeader(header);
    case ArchiveType::Tar:
    case ArchiveType::SevenZip:
    case ArchiveType::Gzip:
    case ArchiveType::Bzip2:
    case ArchiveType::Xz:
    case ArchiveType::Zstd:
      break;
  }
  // libarchive lists these; no header of theirs is read here.
  return Step::End;
}

ArchiveReader::Step ArchiveReader::readNameField(Header& header, std::string& field) {
  // Reads exactly nameField bytes. A short read ends the list instead of taking a partial name.
  if (!input_.readBytes(static_cast<std::size_t>(header.nameField), field)) return Step::End;
  field = listing_fields::cutAtNul(field);
  header.stored = field;
  return Step::Next;
}

ArchiveReader::Step ArchiveReader::takeName(Header& header, const std::string& field) {
  // Both separators are cut, so "A/B.TXT" and "A\B.TXT" are both listed as "B.TXT", while the
  // stored name keeps its path.
  const std::size_t slash = field.find_last_of("/\\");
  header.name = slash == std::string::npos ? field : field.substr(slash + 1);
  return acceptName(header) ? Step::Next : Step::Reject;
}

bool ArchiveReader::acceptName(Header& header) const {
  const std::string& name = header.name;
  if (name.empty() || name == "." || name == "..") return false;
  if (hasLongNames(type_)) return name.size() <= kMaxLongName;
  if (name.size() > 12) return false;
  std::size_t dot = name.find('.');
  // The first period must lie within the first nine characters: "ABCDEFGH.TXT" (period at 8)
  // passes, and "ABCDEFGHI.TX" (period at 9) fails.
  if (dot != std::string::npos && dot > 8) return false;
  static constexpr std::string_view kForbidden = "|<>[]:+=;,\"/";
  for (char c : name) {
    // Control characters below 32 and the listed punctuation are refused.
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos)
      return false;
  }
  return true;
}
