/*
 * Copies text byte by byte, turning control bytes and UTF-8 C1 pairs into '?'.
 */
#include "core/display_name.h"

void appendDisplayName(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';
      // Skips the pair's second byte, so C2 9B gives one '?'; a C2 at the end or before a byte
      // outside 80..9F falls through and is copied.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string displayName(std::string_view text) {
  std::string out;
  appendDisplayName(out, text);
  return out;
}
