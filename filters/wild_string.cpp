#include "filters/wild_string.h"

#include <array>
#include <string>

#include "core/text.h"

namespace {

// Does pattern piece p match text t at the start? `?` in p matches any one
// character; a `?` in t is an ordinary character. Callers keep
// t.size() >= p.size().
inline bool pieceAt(const char* t, std::string_view p, bool ignoreCase) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    char pc = p[i];
    if (pc == '?') continue;
    char tc = t[i];
    if (ignoreCase ? upperAscii(pc) != upperAscii(tc) : pc != tc) return false;
  }
  return true;
}

}  // namespace

std::size_t WildString::findPieceIn(std::string_view text, std::string_view piece,
                                    bool ignoreCase) {
  if (piece.size() > text.size()) return std::string_view::npos;
  if (!ignoreCase && piece.find('?') == std::string_view::npos) return text.find(piece);
  const std::size_t last = text.size() - piece.size();
  for (std::size_t i = 0; i <= last; ++i)
    if (pieceAt(text.data() + i, piece, ignoreCase)) return i;
  return std::string_view::npos;
}

bool WildString::matchText(std::string_view p, std::string_view c, bool ignoreCase) {
  if (p.empty() || c.empty()) return p.empty() && c.empty();

  const bool startsWithStar = p.front() == '*';
  const bool endsWithStar = p.back() == '*';
  const bool hasStar = p.find('*') != std::string_view::npos;
  const bool hasQuery = p.find('?') != std::string_view::npos;

  if (!hasStar && !hasQuery) {
    return p.size() == c.size() && pieceAt(c.data(), p, ignoreCase);
  }
  if (!hasStar && p.size() != c.size()) return false;

  const std::size_t n = c.size();
  std::size_t pos = 0;  // next unmatched index in c
  bool tailOk = false;
  std::size_t at = 0;  // scan position in p
  bool first = true;
  bool anyPiece = false;

  for (;;) {
    // Next piece: the maximal run of non-star characters.
    while (at < p.size() && p[at] == '*') ++at;
    if (at == p.size()) break;
    std::size_t end = p.find('*', at);
    if (end == std::string_view::npos) end = p.size();
    std::string_view piece = p.substr(at, end - at);
    at = end;
    anyPiece = true;

    if (pos >= n) return false;  // a piece remains but the candidate is used up

    std::size_t r;
    if (first && !startsWithStar) {
      // The first piece is anchored; testing position 1 alone is the same
      // as asking for the leftmost match and requiring it to be position 1.
      if (piece.size() > n || !pieceAt(c.data(), piece, ignoreCase)) return false;
      r = 0;
    } else {
      r = findPieceIn(c.substr(pos), piece, ignoreCase);
      if (r == std::string_view::npos) return false;
      r += pos;
    }
    first = false;
    if (!endsWithStar) {
      tailOk = piece.size() <= n && pieceAt(c.data() + (n - piece.size()), piece, ignoreCase);
    }
    pos = r + piece.size();
  }
  if (!anyPiece) return true;  // only stars
  return endsWithStar || tailOk;
}

void WildString::toUpper() { toUpperAscii(text_); }

bool WildString::matches(std::string_view candidate) const {
  return matchText(text_, candidate, false);
}

bool WildString::matchesIgnoringCase(std::string_view candidate) const {
  return matchText(text_, candidate, true);
}

bool matchFileName(const WildString& pattern, std::string_view name) {
  std::string_view p = pattern.view();
  if (name.find('.') != std::string_view::npos || p.find('.') == std::string_view::npos) {
    return WildString::matchText(p, name, true);
  }
  // The name with a dot appended; host names fit the stack buffer, so the
  // per-entry test does not allocate.
  std::array<char, 512> buffer;
  if (name.size() < buffer.size()) {
    name.copy(buffer.data(), name.size());
    buffer[name.size()] = '.';
    return WildString::matchText(p, std::string_view(buffer.data(), name.size() + 1), true);
  }
  std::string dotted(name);
  dotted.push_back('.');
  return WildString::matchText(p, dotted, true);
}
