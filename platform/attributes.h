// The attribute byte of a directory entry, in the disk operating system's bit
// layout. The listing maps host file types and modes onto these bits; the
// rest of the program tests and prints them without knowing about the host.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

}  // namespace platform
