// Test-only builders of archive files, byte by byte, for the formats the
// archive readers walk: ZIP local headers (with or without a central
// directory), LZH headers of levels 0 to 3, ARC, ARJ (with its archive
// header), ZOO directory chains, XEQ program archives, and for libarchive
// ustar archives and gzip files of one stored block. The unit tests of
// archive/ and the end-to-end tests include it; no program code does.
// Checksums and CRCs are left 0 where the readers never check them (tar and
// gzip have theirs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_archives {

class Bytes {
 public:
  Bytes& u8(unsigned value) {
    data_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& u16(unsigned value) { return u8(value).u8(value >> 8); }
  Bytes& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
  Bytes& u64(std::uint64_t value) {
    return u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
  }
  Bytes& text(const std::string& value) {
    data_ += value;
    return *this;
  }
  Bytes& zeros(std::size_t count) {
    data_.append(count, '\0');
    return *this;
  }
  Bytes& field(const std::string& value, std::size_t width) {
    std::string padded = value.substr(0, width);
    padded.resize(width, '\0');
    return text(padded);
  }
  std::size_t size() const { return data_.size(); }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

struct Member {
  std::string name;  // the stored name, path included
  std::string data;
  std::uint16_t date = 0x1821;  // 1 January 1992
  std::uint16_t time = 0x6000;  // 12:00:00
};

// ZIP local headers (stored), then the start of a central directory.
inline std::string zip(const std::vector<Member>& members) {
  Bytes b;
  for (const Member& m : members) {
    b.u32(0x04034B50).u16(10).u16(0).u16(0).u16(m.time).u16(m.date).u32(0);
    b.u32(static_cast<std::uint32_t>(m.data.size())).u32(static_cast<std::uint32_t>(m.data.size()));
    b.u16(static_cast<unsigned>(m.name.size())).u16(0).text(m.name).text(m.data);
  }
  b.u32(0x02014B50).zeros(42);
  return b.str();
}

// A ZIP as stream writers make it: each stored member's local header has
// flag bit 3 set and sizes 0, its data is followed by a data descriptor,
// and the central directory and its end record (with `comment`) close the
// archive. `prefix` comes before it all, as a self-extractor's program does,
// and the directory's offsets do not count it.
inline std::string zipStreamed(const std::vector<Member>& members, const std::string& prefix = "",
                               const std::string& comment = "") {
  Bytes local;
  Bytes central;
  for (const Member& m : members) {
    auto offset = static_cast<std::uint32_t>(local.size());
    auto size = static_cast<std::uint32_t>(m.data.size());
    local.u32(0x04034B50).u16(20).u16(8).u16(0).u16(m.time).u16(m.date).u32(0).u32(0).u32(0);
    local.u16(static_cast<unsigned>(m.name.size())).u16(0).text(m.name).text(m.data);
    local.u32(0x08074B50).u32(0).u32(size).u32(size);
    central.u32(0x02014B50).u16(0x031E).u16(20).u16(8).u16(0).u16(m.time).u16(m.date).u32(0);
    central.u32(size).u32(size).u16(static_cast<unsigned>(m.name.size())).u16(0).u16(0);
    central.u16(0).u16(0).u32(0).u32(offset).text(m.name);
  }
  Bytes end;
  end.u32(0x06054B50).u16(0).u16(0).u16(static_cast<unsigned>(members.size()));
  end.u16(static_cast<unsigned>(members.size())).u32(static_cast<std::uint32_t>(central.size()));
  end.u32(static_cast<std::uint32_t>(local.size())).u16(static_cast<unsigned>(comment.size()));
  return prefix + local.str() + central.str() + end.str() + comment;
}

// LZH header level 0: the stored name in the base header.
inline std::string lzh0(const Member& m) {
  Bytes body;
  body.text("-lh0-").u32(static_cast<std::uint32_t>(m.data.size()));
  body.u32(static_cast<std::uint32_t>(m.data.size())).u16(m.time).u16(m.date).u8(0x20).u8(0);
  body.u8(static_cast<unsigned>(m.name.size())).text(m.name).u16(0);
  Bytes b;
  b.u8(static_cast<unsigned>(body.size())).u8(0).text(body.str()).text(m.data);
  return b.str();
}

// LZH extended header: type, data; its size field is written by the caller.
struct LzhExtension {
  unsigned type;
  std::string data;
};

// LZH header level 1: base name, then extended headers (counted in the
// compressed size).
inline std::string lzh1(const Member& m, const std::string& baseName,
                        const std::vector<LzhExtension>& extensions) {
  Bytes ext;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    // Each extended header ends with the size of the one after it.
    ext.u8(extensions[i].type).text(extensions[i].data);
    ext.u16(i + 1 < extensions.size() ? static_cast<unsigned>(extensions[i + 1].data.size() + 3)
                                      : 0);
  }
  Bytes body;
  body.text("-lh0-").u32(static_cast<std::uint32_t>(m.data.size() + ext.size()));
  body.u32(static_cast<std::uint32_t>(m.data.size())).u16(m.time).u16(m.date).u8(0x20).u8(1);
  body.u8(static_cast<unsigned>(baseName.size())).text(baseName).u16(0).u8('U');
  body.u16(extensions.empty() ? 0 : static_cast<unsigned>(extensions[0].data.size() + 3));
  Bytes b;
  b.u8(static_cast<unsigned>(body.size())).u8(0).text(body.str()).text(ext.str()).text(m.data);
  return b.str();
}

// LZH header level 2: UNIX time, names only in extended headers.
inline std::string lzh2(const Member& m, std::uint32_t unixTime,
                        const std::vector<LzhExtension>& extensions) {
  Bytes ext;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    ext.u8(extensions[i].type).text(extensions[i].data);
    ext.u16(i + 1 < extensions.size() ? static_cast<unsigned>(extensions[i + 1].data.size() + 3)
                                      : 0);
  }
  Bytes b;
  std::size_t total = 26 + ext.size();
  b.u16(static_cast<unsigned>(total)).text("-lh0-").u32(static_cast<std::uint32_t>(m.data.size()));
  b.u32(static_cast<std::uint32_t>(m.data.size())).u32(unixTime).u8(0x20).u8(2).u16(0).u8('U');
  b.u16(extensions.empty() ? 0 : static_cast<unsigned>(extensions[0].data.size() + 3));
  b.text(ext.str()).text(m.data);
  return b.str();
}

// LZH header level 3: 32-bit sizes of the header and of each extended
// header; method "-lh0-", or "-lhd-" for a directory or link entry.
inline std::string lzh3(const Member& m, std::uint32_t unixTime,
                        const std::vector<LzhExtension>& extensions,
                        const std::string& method = "-lh0-") {
  Bytes ext;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    ext.u8(extensions[i].type).text(extensions[i].data);
    ext.u32(i + 1 < extensions.size()
                ? static_cast<std::uint32_t>(extensions[i + 1].data.size() + 5)
                : 0);
  }
  Bytes b;
  const std::size_t total = 32 + ext.size();
  b.u16(4).text(method).u32(static_cast<std::uint32_t>(m.data.size()));
  b.u32(static_cast<std::uint32_t>(m.data.size())).u32(unixTime).u8(0x20).u8(3).u16(0).u8('U');
  b.u32(static_cast<std::uint32_t>(total));
  b.u32(extensions.empty() ? 0 : static_cast<std::uint32_t>(extensions[0].data.size() + 5));
  b.text(ext.str()).text(m.data);
  return b.str();
}

// A level 2 directory or link entry ("-lhd-", no data): a link's name
// extension holds "name|target".
inline std::string lzhDirectory(const std::string& name, std::uint32_t unixTime) {
  Bytes ext;
  ext.u8(0x01).text(name).u16(0);
  Bytes b;
  b.u16(static_cast<unsigned>(26 + ext.size())).text("-lhd-").u32(0).u32(0).u32(unixTime);
  b.u8(0x20).u8(2).u16(0).u8('U').u16(static_cast<unsigned>(name.size() + 3));
  b.text(ext.str());
  return b.str();
}

// ARC entries (stored, method 2) and the end marker.
inline std::string arc(const std::vector<Member>& members) {
  Bytes b;
  for (const Member& m : members) {
    b.u8(0x1A).u8(2).field(m.name, 13).u32(static_cast<std::uint32_t>(m.data.size()));
    b.u16(m.date).u16(m.time).u16(0).u32(static_cast<std::uint32_t>(m.data.size())).text(m.data);
  }
  b.u8(0x1A).u8(0);
  return b.str();
}

// One ARJ header (file type 0 = binary, 2 = archive header, 3 = directory)
// and its data. host 0 is MS-DOS (packed time), 2 UNIX (seconds).
inline std::string arjHeader(const std::string& storedName, unsigned pathOffset,
                             const std::string& data, unsigned fileType, unsigned host,
                             std::uint32_t stamp, unsigned firstHeaderSize = 30) {
  Bytes basic;
  basic.u8(firstHeaderSize).u8(11).u8(1).u8(host).u8(0).u8(0).u8(fileType).u8(0);
  basic.u32(stamp).u32(static_cast<std::uint32_t>(data.size()));
  basic.u32(static_cast<std::uint32_t>(data.size())).u32(0).u16(pathOffset).u16(0).u8(0).u8(0);
  basic.zeros(firstHeaderSize - 30).text(storedName).u8(0).text("").u8(0);
  Bytes b;
  b.u8(0x60).u8(0xEA).u16(static_cast<unsigned>(basic.size())).text(basic.str()).u32(0).u16(0);
  b.text(data);
  return b.str();
}

inline std::string arjEnd() { return std::string("\x60\xEA\x00\x00", 4); }

// A ZOO directory entry at offset `at`, pointing at `next`; longName and
// directory make it a type 2 entry with a variable part.
inline std::string zooEntry(const Member& m, std::uint32_t next, const std::string& longName = "",
                            const std::string& directory = "", bool deleted = false,
                            std::uint32_t dataAt = 0) {
  Bytes b;
  bool variable = !longName.empty() || !directory.empty();
  b.u32(0xFDC4A7DC).u8(variable ? 2 : 1).u8(0).u32(next).u32(dataAt).u16(m.date).u16(m.time).u16(0);
  b.u32(static_cast<std::uint32_t>(m.data.size())).u32(static_cast<std::uint32_t>(m.data.size()));
  b.u8(2).u8(1).u8(deleted ? 1 : 0).u8(0).u32(0).u16(0).field(m.name, 13);
  if (variable) {
    b.u16(static_cast<unsigned>(2 + longName.size() + directory.size() + 2)).u8(127).u16(0);
    b.u8(static_cast<unsigned>(longName.size())).u8(static_cast<unsigned>(directory.size()));
    b.text(longName).text(directory).u16(0);
  }
  return b.str();
}

// A ZOO archive: header, then each entry followed by its data, then an
// empty entry that ends the chain. Entries whose index is in `deleted` are
// marked deleted.
inline std::string zoo(const std::vector<Member>& members,
                       const std::vector<std::string>& longNames = {},
                       const std::vector<std::size_t>& deleted = {}) {
  Bytes b;
  b.field("ZOO 2.10 Archive.\x1A", 20).u32(0xFDC4A7DC).u32(34).u32(0).u8(2).u8(0);
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::string longName = i < longNames.size() ? longNames[i] : "";
    bool gone = false;
    for (std::size_t index : deleted) gone = gone || index == i;
    std::size_t entrySize = zooEntry(members[i], 0, longName).size();
    auto next = static_cast<std::uint32_t>(b.size() + entrySize + members[i].data.size());
    auto dataAt = static_cast<std::uint32_t>(b.size() + entrySize);
    b.text(zooEntry(members[i], next, longName, "", gone, dataAt)).text(members[i].data);
  }
  b.text(zooEntry(Member{}, 0));
  return b.str();
}

// An XEQ program archive: a COM program of over 4648 bytes that names
// itself at offset 5, the tag, then the entries (an entry whose name is 9
// bytes gets a length byte first).
inline std::string xeq(const std::vector<Member>& members) {
  Bytes b;
  b.u8(0xE9).u8(0).u8(0).u8(0).u8(0).text("XEQ.COM\n").zeros(5000);
  b.u8(0xD1).u8(0x59).u8(0xF8).u8(0xC3);
  for (const Member& m : members) {
    b.u16(static_cast<unsigned>(m.data.size()));
    if (m.name.size() > 8)
      b.u8(9).field(m.name, 9);
    else
      b.field(m.name, 8);
    b.u16(m.date).u16(m.time).text(m.data);
  }
  return b.str();
}

// A ustar entry: typeflag '0' a file, '5' a directory, '2' a symbolic link.
struct TarEntry {
  std::string path;
  std::string data;
  char type = '0';
  std::uint32_t mtime = 1'700'000'000;
};

// A ustar archive: each entry's 512-byte header (with its checksum) and its
// data padded to 512 bytes, then two zero blocks.
inline std::string tar(const std::vector<TarEntry>& entries) {
  auto octal = [](std::string& block, std::size_t at, std::size_t width, std::uint64_t value) {
    for (std::size_t i = width - 1; i-- > 0; value >>= 3)
      block[at + i] = static_cast<char>('0' + (value & 7));
  };
  std::string out;
  for (const TarEntry& e : entries) {
    std::string block(512, '\0');
    block.replace(0, e.path.size(), e.path);
    octal(block, 100, 8, e.type == '5' ? 0755 : 0644);
    octal(block, 108, 8, 0);
    octal(block, 116, 8, 0);
    octal(block, 124, 12, e.data.size());
    octal(block, 136, 12, e.mtime);
    block[156] = e.type;
    if (e.type == '2') block.replace(157, 6, "target");
    block.replace(257, 8,
                  std::string("ustar\0"
                              "00",
                              8));
    block.replace(148, 8, std::string(8, ' '));
    unsigned sum = 0;
    for (char c : block) sum += static_cast<unsigned char>(c);
    octal(block, 148, 7, sum);
    out += block + e.data + std::string((512 - e.data.size() % 512) % 512, '\0');
  }
  return out + std::string(1024, '\0');
}

// A gzip file holding `data` (under 64 KB) in one stored deflate block.
inline std::string gzip(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  const auto length = static_cast<unsigned>(data.size());
  Bytes b;
  b.u8(0x1F).u8(0x8B).u8(8).u8(0).u32(0).u8(0).u8(3);
  b.u8(1).u16(length).u16(~length & 0xFFFF).text(data);
  return b.u32(~crc).u32(length).str();
}

}  // namespace test_archives
