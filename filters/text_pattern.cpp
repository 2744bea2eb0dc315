#include "filters/text_pattern.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// ASCII lower-casing as a table, so the folded comparison is one load per
// byte instead of two compares and a branch.
constexpr std::array<unsigned char, 256> makeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    table[i] = isUpper(c) ? static_cast<unsigned char>(c + 32) : c;
  }
  return table;
}
constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

// How common a byte is in the files people search (text in the main, some
// executables and data): higher is more common. Only the order matters; it
// picks the bytes of a text that the vector filter looks for, so that few
// windows need a full comparison.
constexpr int commonness(unsigned char c) {
  // Lower-case letters by their frequency in English text.
  constexpr const char* kLetters = "etaoinsrhldcumfpgwybvkxjqz";
  if (c == ' ' || c == 0) return 250;
  if (isLower(c)) {
    for (int i = 0; kLetters[i] != '\0'; ++i)
      if (kLetters[i] == static_cast<char>(c)) return 240 - 2 * i;
  }
  if (c == '\n' || c == '\r' || c == '\t') return 200;
  if (c == 0xFF) return 170;
  if (c >= '0' && c <= '9') return 160;
  if (c == '.' || c == ',' || c == '-' || c == '_' || c == '/' || c == ':' || c == ';' ||
      c == '(' || c == ')' || c == '=' || c == '"' || c == '\'')
    return 150;
  if (isUpper(c)) return 100 + commonness(static_cast<unsigned char>(c + 32)) / 4;
  if (c < 32) return 60;
  if (c >= 0x80) return 70;
  return 80;  // the other punctuation
}

// Moves pos along the skip table until the byte under it has entry 0, and
// returns that position, or count when the window has left the buffer.
// Every entry is at most n, so as long as pos is below count - 2n three
// steps stay inside the buffer: the loop checks the bound once per three
// lookups, which is where a Horspool search spends its time.
inline std::size_t skipToCandidate(const std::uint32_t* skip, const unsigned char* b,
                                   std::size_t pos, std::size_t count, std::size_t n) {
  if (count > 2 * n) {
    const std::size_t fastEnd = count - 2 * n;
    while (pos < fastEnd) {
      std::size_t k = skip[b[pos]];
      if (k == 0) return pos;
      pos += k;
      k = skip[b[pos]];
      if (k == 0) return pos;
      pos += k;
      k = skip[b[pos]];
      if (k == 0) return pos;
      pos += k;
    }
  }
  while (pos < count) {
    const std::size_t k = skip[b[pos]];
    if (k == 0) return pos;
    pos += k;
  }
  return count;
}

}  // namespace

TextPattern::TextPattern(std::string_view text, bool caseSensitive)
    : caseSensitive_(caseSensitive) {
  setText(text);
}

void TextPattern::setText(std::string_view text) {
  text_.assign(text.substr(0, text.find('\0')));
  build();
}

void TextPattern::setCase(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  if (!text_.empty()) build();
}

void TextPattern::build() {
  const std::size_t n = text_.size();
  folded_.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    folded_[i] = static_cast<char>(kFold[static_cast<unsigned char>(text_[i])]);

  skip_.fill(static_cast<std::uint32_t>(n));
  auto distance = static_cast<std::uint32_t>(n);
  for (char ch : text_) {
    --distance;
    const auto c = static_cast<unsigned char>(ch);
    skip_[c] = distance;
    if (!caseSensitive_) {
      if (isUpper(c)) skip_[c + 32] = distance;
      if (isLower(c)) skip_[c - 32] = distance;
    }
  }

  shift_ = n;
  if (n > 0) {
    const std::string& t = caseSensitive_ ? text_ : folded_;
    for (std::size_t i = n - 1; i-- > 0;) {
      if (t[i] == t[n - 1]) {
        shift_ = n - 1 - i;
        break;
      }
    }
  }
  chooseProbes();
  built_ = true;
}

void TextPattern::chooseProbes() {
  const std::string& t = caseSensitive_ ? text_ : folded_;
  const std::size_t n = t.size();
  auto rank = [&](std::size_t i) { return commonness(static_cast<unsigned char>(t[i])); };
  auto probeAt = [&](std::size_t i) {
    Probe probe;
    probe.offset = i;
    probe.byte = static_cast<unsigned char>(t[i]);
    probe.fold = !caseSensitive_ && isLower(probe.byte);
    return probe;
  };
  if (n == 0) {
    probe1_ = probe2_ = Probe();
    return;
  }
  std::size_t first = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (rank(i) < rank(first)) first = i;
  std::size_t second = first;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == first) continue;
    if (second == first || rank(i) < rank(second)) second = i;
  }
  probe1_ = probeAt(first);
  probe2_ = probeAt(second);
}

bool TextPattern::matchesAt(const unsigned char* b) const {
  const std::size_t n = text_.size();
  if (caseSensitive_) return std::memcmp(b, text_.data(), n) == 0;
  const auto* t = reinterpret_cast<const unsigned char*>(folded_.data());
  for (std::size_t i = 0; i < n; ++i)
    if (kFold[b[i]] != t[i]) return false;
  return true;
}

std::size_t TextPattern::horspool(const unsigned char* b, std::size_t start,
                                  std::size_t count) const {
  const std::size_t n = text_.size();
  std::size_t pos = start + n - 1;
  for (;;) {
    pos = skipToCandidate(skip_.data(), b, pos, count, n);
    if (pos >= count) return 0;
    const std::size_t window = pos - (n - 1);
    if (matchesAt(b + window)) return window + 1;
    pos += shift_;
  }
}

std::size_t TextPattern::findIn(const char* buffer, std::size_t count) const {
  const std::size_t n = text_.size();
  if (n == 0 || n > count) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  if (caseSensitive_ && n == 1) {
    const void* hit = std::memchr(b, static_cast<unsigned char>(text_[0]), count);
    if (hit == nullptr) return 0;
    return static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - b) + 1;
  }
  std::size_t start = 0;
#if defined(__SSE2__)
  // Window starts run from 0 to last; a block tests 16 of them at once by
  // the two probe bytes, and every window that holds both is compared, in
  // order, so the first match is the leftmost one.
  const std::size_t last = count - n;
  const auto* p1 = reinterpret_cast<const __m128i*>(b + probe1_.offset);
  const auto* p2 = reinterpret_cast<const __m128i*>(b + probe2_.offset);
  const __m128i byte1 = _mm_set1_epi8(static_cast<char>(probe1_.byte));
  const __m128i byte2 = _mm_set1_epi8(static_cast<char>(probe2_.byte));
  const __m128i fold1 = _mm_set1_epi8(probe1_.fold ? 0x20 : 0);
  const __m128i fold2 = _mm_set1_epi8(probe2_.fold ? 0x20 : 0);
  for (; last >= 15 && start <= last - 15; start += 16) {
    const __m128i v1 = _mm_or_si128(_mm_loadu_si128(p1), fold1);
    const __m128i v2 = _mm_or_si128(_mm_loadu_si128(p2), fold2);
    ++p1;
    ++p2;
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v1, byte1), _mm_cmpeq_epi8(v2, byte2))));
    while (mask != 0) {
      const std::size_t window = start + static_cast<std::size_t>(__builtin_ctz(mask));
      if (matchesAt(b + window)) return window + 1;
      mask &= mask - 1;
    }
  }
#endif
  return horspool(b, start, count);
}
