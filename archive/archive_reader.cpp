#include "archive/archive_reader.h"

#include <algorithm>
#include <string>

#include "core/display_name.h"
#include "core/text.h"
#include "output/console.h"
#include "platform/dir_listing.h"

// Header script codes. A byte below 32 skips that many bytes; the letters:
//   t  16 bits: the time          d  16 bits: the date (ARC, XEQ: checked)
//   s  32 bits: compressed size, added to the skip amount
//   S  the size (XEQ: 16 bits, added to the skip amount, 0 rejects)
//   R  skip 4    r  skip 2    v  skip 1
//   V  ARJ, ZOO: skip 1; ZIP: skip 2      O  ARJ: skip 1
//   l  the name field length      n  the name
//   x  ZOO: the skip amount becomes the distance to the next entry;
//      ARJ: add the extra count to the skip amount; others: read 16 bits of
//      extra count and add them to the skip amount
//   p  16 bits: ARJ path offset   b  ARJ: signed byte, extra count = it - 30
//   e  skip extra-count bytes     B  ARJ: 16 bits basic header size, 0 = end
//   N  ZOO: 32 bits, the absolute position of the next entry
//   T  ARJ: file type, above 1 rejects; ZOO: the entry type
//   h  LZH: attribute, then the header level (0 to 3)
//   o  ARJ: the host system (UNIX hosts store UNIX times)
// The codes h and o read bytes that the original scripts skipped: header
// level 2 keeps its names in extended headers and its time as UNIX seconds,
// and ARJ archives made on UNIX store UNIX seconds too.

namespace {

struct TypeTable {
  std::string_view signature;
  std::uint64_t signatureOffset;  // where the signature lies in a header
  std::string_view script;
};

using namespace std::string_view_literals;

// The script types only; the libarchive-listed ones need no table.
const TypeTable kTypes[6] = {
    {"\x50\x4B\x03\x04"sv, 0, "\x06" "tdRsSlxn"sv},
    {"-lh"sv, 2, "\x02" "sStdhln"sv},
    {"\x1A\x08"sv, 0, "lnsdtrS"sv},
    {"\x60\xEA"sv, 0, "BbVvo" "\x02" "T" "\x01" "tdsSRp" "\x04" "eln"sv},
    {"\xDC\xA7\xC4\xFD"sv, 0, "T" "\x01" "N" "\x04" "dtrS" "\x06" "\x07" "nx"sv},
    {"\xD1\x59\xF8\xC3"sv, 0, "Slndt"sv},
};

// ARJ's limit on the basic header.
constexpr std::uint16_t kArjMaxBasicSize = 2600;
constexpr std::uint8_t kArjHostUnix = 2;
constexpr std::uint8_t kArjHostNext = 8;


bool hasLongNames(ArchiveType type) {
  return type == ArchiveType::Zip || type == ArchiveType::Lzh || type == ArchiveType::Arj ||
         type == ArchiveType::Zoo || static_cast<int>(type) >= 6;
}

std::string cutAtNul(const std::string& field) { return field.substr(0, field.find('\0')); }

bool dateIsPlausible(std::uint16_t date) {
  unsigned month = (date >> 5) & 0x0F;
  unsigned day = date & 0x1F;
  return date != 0 && month <= 12 && day <= 31;
}

}  // namespace

std::string_view archiveTypeName(ArchiveType type) {
  static constexpr std::string_view kNames[] = {"ZIP", "LZH", "ARC", "ARJ", "ZOO", "XEQ",
                                                "TAR", "7Z",  "GZ",  "BZ2", "XZ",  "ZST"};
  return kNames[static_cast<int>(type)];
}

bool listedByLibarchive(ArchiveType type) { return static_cast<int>(type) >= 6; }

ArchiveReader::ArchiveReader() = default;

ArchiveReader::~ArchiveReader() {
  close();
  if (closeHook_) closeHook_(true);
}

void ArchiveReader::setExtensions(std::string_view list) { extensions_ = upperAscii(list); }

void ArchiveReader::setDirectory(std::string_view directoryPath, const std::string& hostDirectory,
                                 int directoryFd) {
  directoryPath_ = directoryPath;
  hostDirectory_ = hostDirectory;
  directoryFd_ = directoryFd;
}

void ArchiveReader::setCandidate(const ArchiveCandidate& candidate) { candidate_ = candidate; }

std::string ArchiveReader::archivePath() const { return directoryPath_ + candidate_.name; }

std::string ArchiveReader::archiveHostPath() const {
  std::string path = hostDirectory_;
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path + candidate_.name;
}

namespace {

// The extension of a host name: the text after its last period, upper case.
std::string upperExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? "" : upperAscii(name.substr(dot + 1));
}

}  // namespace

bool ArchiveReader::extensionListed(std::string_view name) const {
  if (extensions_.find('*') != std::string::npos) return true;
  const std::string extension = upperExtension(name);
  if (extension.empty()) return false;
  // Whole entries only: "IP" or "X" is no entry of "ZIP,EXE".
  std::string_view rest = extensions_;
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
  if (extension == "EXE") return probeExecutable();
  if (extension == "COM") return probeCom();
  if (extension == "PAK") return false;
  return probeSignature();
}

namespace {

// Up to count bytes at offset, ending before a NUL (or the stop byte).
std::string textAt(ArchiveInput& input, std::uint64_t offset, std::size_t count,
                   char stop = '\0') {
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
  input_.close();
  return archive;
}

bool ArchiveReader::probeCom() {
  if (candidate_.size < kSmallestXeqFile) return false;
  if (!openInput()) {
    reportOpenFailure();
    return false;
  }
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
  if (type_ == ArchiveType::Zip) zipDirectory_ = findZipDirectory();
  return true;
}

void ArchiveReader::close() {
  if (closeHook_) closeHook_(false);
  input_.close();
  listing_.close();
}

bool ArchiveReader::findSignature() {
  const TypeTable& table = kTypes[static_cast<int>(type_)];
  const std::string_view signature = table.signature;
  std::size_t matched = 0;
  std::uint8_t byte = 0;
  while (input_.readByte(byte)) {
    char c = static_cast<char>(byte);
    bool advances = c == signature[matched] ||
                    (type_ == ArchiveType::Arc && matched == 1 &&
                     (byte == 0x02 || byte == 0x03 || byte == 0x04 || byte == 0x09));
    if (advances) {
      if (++matched == signature.size()) {
        std::uint64_t at = input_.position() - signature.size();
        headerStart_ = at >= table.signatureOffset ? at - table.signatureOffset : 0;
        return true;
      }
    } else {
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
    if (!input_.readLong(first) || !input_.seekTo(first)) return false;
    if (!findSignature()) return false;
  } else if (type_ == ArchiveType::Xeq) {
    headerStart_ = input_.position();
  }
  return true;
}

bool ArchiveReader::nextHeader() {
  std::int64_t amount = skipAmount_;
  skipAmount_ = 0;
  bool reachedEnd = amount != 0 && input_.skip(amount);
  if (type_ == ArchiveType::Xeq) {
    // Program archive entries follow one another without a signature.
    headerStart_ = input_.position();
    return amount != 0 && !reachedEnd;
  }
  if (type_ == ArchiveType::Lzh && lzhEndsHere()) return false;
  return findSignature();
}

// An LZH archive ends with a 0 byte where the next header would begin;
// what follows it (padding, a signature block, another file appended) is
// no member's. A header right here is taken even when its size byte is 0.
bool ArchiveReader::lzhEndsHere() {
  std::uint8_t head[7] = {};
  const std::int64_t got = input_.readAt(input_.position(), head, sizeof head);
  if (got <= 0) return true;
  const bool header = got == 7 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') &&
                      head[6] == '-';
  return !header && head[0] == 0;
}

void ArchiveReader::deliver(Header& header, FoundItem& item) {
  if ((type_ == ArchiveType::Arj &&
       (header.host == kArjHostUnix || header.host == kArjHostNext)) ||
      (type_ == ArchiveType::Lzh && header.level >= 2)) {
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
  ++memberNumber_;
}

bool ArchiveReader::readNext(FoundItem& item) {
  if (listedByLibarchive(type_)) return readListedNext(item);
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
  bool found = firstHeader_ ? firstHeader() : nextHeader();
  while (found) {
    Header header;
    header.start = headerStart_;
    Step step = runScript(header);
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

ArchiveReader::Step ArchiveReader::runScript(Header& header) {
  bool rejected = false;
  if (type_ == ArchiveType::Lzh) {
    // "-lhd-" entries are directories, or links stored as "name|target":
    // no member of their own, though their headers are walked as any.
    char method[5] = {};
    header.lzhDirectory = input_.readAt(header.start + 2, method, 5) == 5 &&
                          std::string_view(method, 5) == "-lhd-";
  }
  for (char code : kTypes[static_cast<int>(type_)].script) {
    Step step = runCode(code, header);
    if (step == Step::End) return step;
    if (step == Step::Reject && type_ == ArchiveType::Zoo) {
      // The skip amount may still hold the next entry's absolute position
      // (code x turns it into a distance): go on from there, or look for
      // the next tag right here when the chain does not lead forward.
      std::uint64_t here = input_.position();
      skipAmount_ = header.next > here ? static_cast<std::int64_t>(header.next - here) : 0;
      return step;
    }
    if (step == Step::Reject) {
      // Program archive entries have no signature to find the next one by:
      // a rejected entry is still read to its end, so that its data is
      // skipped exactly.
      if (type_ != ArchiveType::Xeq) return step;
      rejected = true;
    }
  }
  return rejected || header.lzhDirectory ? Step::Reject : Step::Next;
}

ArchiveReader::Step ArchiveReader::runCode(char code, Header& header) {
  // A read that runs past the end of the file ends the member list.
  auto ended = [](bool ok) { return !ok; };
  if (static_cast<unsigned char>(code) < 32) {
    input_.skip(static_cast<unsigned char>(code));
    return Step::Next;
  }
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  std::uint32_t value = 0;
  switch (code) {
    case 't':
      if (ended(input_.readWord(header.time))) return Step::End;
      return Step::Next;
    case 'd':
      if (ended(input_.readWord(header.date))) return Step::End;
      if ((type_ == ArchiveType::Arc || type_ == ArchiveType::Xeq) &&
          !dateIsPlausible(header.date))
        return Step::Reject;
      return Step::Next;
    case 's':
      if (ended(input_.readLong(value))) return Step::End;
      header.compressed = value;
      skipAmount_ += value;
      return Step::Next;
    case 'S':
      if (type_ == ArchiveType::Xeq) {
        if (ended(input_.readWord(word))) return Step::End;
        header.size = word;
        skipAmount_ += word;
        return word == 0 ? Step::Reject : Step::Next;
      }
      if (ended(input_.readLong(value))) return Step::End;
      header.size = value;
      return Step::Next;
    case 'R':
      input_.skip(4);
      return Step::Next;
    case 'r':
      input_.skip(2);
      return Step::Next;
    case 'v':
      input_.skip(1);
      return Step::Next;
    case 'V':
      if (type_ == ArchiveType::Arj || type_ == ArchiveType::Zoo) input_.skip(1);
      if (type_ == ArchiveType::Zip) input_.skip(2);
      return Step::Next;
    case 'O':
      if (type_ == ArchiveType::Arj) input_.skip(1);
      return Step::Next;
    case 'l':
      switch (type_) {
        case ArchiveType::Lzh:
          // Levels 2 and 3 keep the name in an extended header.
          if (header.level < 2) {
            if (ended(input_.readByte(byte))) return Step::End;
            header.nameField = byte;
          }
          break;
        case ArchiveType::Arc:
        case ArchiveType::Arj:
          header.nameField = 13;
          break;
        case ArchiveType::Xeq:
          if (ended(input_.peekByte(byte))) return Step::End;
          if (byte >= 32 && byte <= 127) {
            header.nameField = 8;
          } else {
            input_.skip(1);
            header.nameField = 9;
          }
          break;
        case ArchiveType::Zip:
        case ArchiveType::Zoo:
          if (ended(input_.readWord(word))) return Step::End;
          header.nameField = word;
          break;
        default:
          return Step::End;
      }
      if (header.nameField > (hasLongNames(type_) ? std::int64_t{kMaxNameField} : 80))
        return Step::Reject;
      return Step::Next;
    case 'x':
      if (type_ == ArchiveType::Zoo) {
        skipAmount_ = static_cast<std::int64_t>(header.next) -
                      static_cast<std::int64_t>(input_.position());
      } else if (type_ == ArchiveType::Arj) {
        skipAmount_ += header.extra;
      } else {
        if (ended(input_.readWord(word))) return Step::End;
        header.extra = word;
        skipAmount_ += word;
      }
      return Step::Next;
    case 'n':
      return readName(header);
    case 'p':
      if (ended(input_.readWord(header.pathOffset))) return Step::End;
      return Step::Next;
    case 'b':
      if (ended(input_.readByte(byte))) return Step::End;
      // The fixed part of an ARJ header is at least 30 bytes long.
      if (static_cast<std::int8_t>(byte) < 30) return Step::Reject;
      header.extra = static_cast<std::int8_t>(byte) - 30;
      return Step::Next;
    case 'e':
      input_.skip(header.extra);
      return Step::Next;
    case 'B':
      if (ended(input_.readWord(header.basicSize))) return Step::End;
      if (header.basicSize == 0) return Step::End;
      return header.basicSize > kArjMaxBasicSize ? Step::Reject : Step::Next;
    case 'N':
      if (ended(input_.readLong(value))) return Step::End;
      header.next = value;
      skipAmount_ = value;
      return Step::Next;
    case 'T':
      if (ended(input_.readByte(byte))) return Step::End;
      header.entryType = byte;
      // ARJ: only files (binary or text), not the archive header, comments,
      // directories or volume labels.
      if (type_ == ArchiveType::Arj && static_cast<std::int8_t>(byte) > 1) return Step::Reject;
      return Step::Next;
    case 'h':
      input_.skip(1);
      if (ended(input_.readByte(header.level))) return Step::End;
      return header.level > 3 ? Step::Reject : Step::Next;
    case 'o':
      if (ended(input_.readByte(header.host))) return Step::End;
      return Step::Next;
    default:
      return Step::Next;
  }
}

ArchiveReader::Step ArchiveReader::readName(Header& header) {
  std::string field;
  switch (type_) {
    case ArchiveType::Arj: {
      // A NUL-terminated path; the path offset says where its file name
      // begins.
      std::uint8_t byte = 0;
      for (;;) {
        if (!input_.readByte(byte)) return Step::End;
        if (byte == 0) break;
        if (field.size() == kMaxNameField) return Step::Reject;
        field.push_back(static_cast<char>(byte));
      }
      header.stored = field;
      field.erase(0, std::min<std::size_t>(header.pathOffset, field.size()));
      Step step = skipToArjData(header);
      if (step != Step::Next) return step;
      break;
    }
    case ArchiveType::Zoo: {
      // The name field sits right after the comment size; before it, the
      // flag of an entry that was deleted from the archive.
      std::uint8_t deleted = 0;
      if (input_.readAt(header.start + 30, &deleted, 1) != 1) return Step::End;
      if (deleted != 0) return Step::Reject;
      std::uint64_t at = header.start + 38;
      if (input_.position() > at) return Step::Reject;
      input_.skip(static_cast<std::int64_t>(at - input_.position()));
      if (!input_.readBytes(13, field)) return Step::End;
      field = cutAtNul(field);
      header.stored = field;
      if (header.entryType == 2) {
        Step step = readZooLongName(header);
        if (step != Step::Next) return step;
        field = header.name.empty() ? field : header.name;
      }
      break;
    }
    default:
      if (!input_.readBytes(static_cast<std::size_t>(header.nameField), field)) return Step::End;
      field = cutAtNul(field);
      header.stored = field;
      break;
  }

  if (type_ == ArchiveType::Lzh) {
    for (char& c : field) {
      if (static_cast<unsigned char>(c) == 0xFF) c = '/';
    }
    header.stored = field;
    Step step = readLzhNames(header);
    if (step != Step::Next) return step;
    if (!header.name.empty()) field = header.name;
  } else if (type_ == ArchiveType::Zip) {
    if (!readZip64Sizes(header)) return Step::Reject;
  } else if (type_ == ArchiveType::Xeq) {
    field += ".COM";
    header.stored = field;
  }

  std::size_t slash = field.find_last_of("/\\");
  header.name = slash == std::string::npos ? field : field.substr(slash + 1);
  return acceptName(header) ? Step::Next : Step::Reject;
}

bool ArchiveReader::acceptName(Header& header) const {
  const std::string& name = header.name;
  if (name.empty() || name == "." || name == "..") return false;
  if (hasLongNames(type_)) return name.size() <= kMaxLongName;
  if (name.size() > 12) return false;
  std::size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 8) return false;
  static constexpr std::string_view kForbidden = "|<>[]:+=;,\"/";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos)
      return false;
  }
  return true;
}
