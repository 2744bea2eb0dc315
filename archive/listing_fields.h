// Reading the fields of member headers: little-endian values out of bytes
// already read, name fields, stored paths and packed dates. Shared by the
// parsers of the archive types read straight from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace listing_fields {

// A name field ends at its first NUL byte, if it has one.
inline std::string cutAtNul(const std::string& field) { return field.substr(0, field.find('\0')); }

inline std::uint16_t wordAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t longAt(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(wordAt(bytes, at)) |
         static_cast<std::uint32_t>(wordAt(bytes, at + 2)) << 16;
}

inline std::uint64_t quadAt(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A stored path from its directory part (which may end in '/') and name.
inline std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// A packed date that can be a real one: types without a signature of their
// own per header (ARC's is two bytes, XEQ has none) tell a header from
// other bytes by it.
inline bool dateIsPlausible(std::uint16_t date) {
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned day = date & 0x1F;
  return date != 0 && month <= 12 && day <= 31;
}

}  // namespace listing_fields
