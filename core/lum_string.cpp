#include "core/lum_string.h"

#include <climits>

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The tokenizer state is shared program-wide, as strtok's is: nextToken goes
// on with whichever string started the most recent tokenization.
struct TokenState {
  std::string rest;
  bool active = false;
};
TokenState& tokenState() {
  static TokenState state;
  return state;
}

LumString takeToken(std::string_view text, std::string_view delimiters,
                    std::size_t* tokenEnd) {
  auto& st = tokenState();
  std::size_t start = text.find_first_not_of(delimiters);
  if (start == std::string_view::npos) {
    st.active = false;
    st.rest.clear();
    *tokenEnd = text.size();
    return LumString();
  }
  std::size_t end = text.find_first_of(delimiters, start);
  LumString token(text.substr(start, end == std::string_view::npos
                                         ? std::string_view::npos
                                         : end - start));
  if (end == std::string_view::npos) {
    st.rest.clear();
    *tokenEnd = text.size();
  } else {
    st.rest = std::string(text.substr(end + 1));
    *tokenEnd = end;
  }
  st.active = true;
  return token;
}

}  // namespace

LumString::LumString(const LumString& other)
    : text_(other.view()), null_(other.null_) {}

LumString::LumString(const char* text) {
  if (text != nullptr) {
    text_ = text;
    null_ = false;
  }
}

LumString::LumString(std::string_view text) : text_(text), null_(false) {
  settle();
}

LumString::LumString(const std::string& text) : text_(text), null_(false) {
  settle();
}

LumString::LumString(char c) : text_(1, c), null_(false) { settle(); }

LumString& LumString::operator=(const LumString& other) {
  if (this == &other) return *this;
  if (other.null_) {
    text_.clear();
    text_.shrink_to_fit();
    null_ = true;
    return *this;
  }
  if (equals(other)) return *this;
  // std::string reuses its buffer when the capacity allows, which covers the
  // equal-length case without a new allocation.
  text_.assign(other.view());
  null_ = false;
  return *this;
}

LumString& LumString::operator=(const char* text) {
  if (text == nullptr) {
    text_.clear();
    null_ = true;
  } else {
    text_.assign(text);
    null_ = false;
  }
  return *this;
}

void LumString::settle() {
  std::size_t nul = text_.find('\0');
  if (nul != std::string::npos) text_.resize(nul);
}

std::string_view LumString::view() const {
  if (null_) return {};
  return std::string_view(text_.c_str());
}

LumString::Pos LumString::length() const { return view().size(); }

bool LumString::equals(const LumString& other) const {
  if (null_ || other.null_) return false;
  return view() == other.view();
}

char& LumString::charAt(Pos i) {
  // Position length + 1 is the terminator: writing NUL there changes nothing
  // and anything else is outside the contract, so it goes to the scratch byte
  // rather than into std::string's own terminator. Positions between an
  // embedded NUL and the end of the buffer stay writable, so a caller can put
  // back a character it replaced by NUL.
  if (null_ || i == 0 || i > text_.size()) {
    scratch_ = '\0';
    return scratch_;
  }
  return text_[i - 1];
}

char LumString::charAt(Pos i) const {
  std::string_view v = view();
  if (i == 0 || i > v.size()) return '\0';
  return v[i - 1];
}

LumString::Pos LumString::indexOf(char c, Pos from) const {
  if (null_) return 0;
  std::string_view v = view();
  if (from == 0) from = 1;
  if (v.size() < from) return 0;
  // NUL finds the terminator, as strchr does.
  if (c == '\0') return v.size() + 1;
  std::size_t p = v.find(c, from - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

LumString::Pos LumString::indexOf(const LumString& s, Pos from) const {
  if (null_ || s.null_) return 0;
  std::string_view v = view();
  if (from == 0) from = 1;
  if (v.size() < from) return 0;
  std::size_t p = v.find(s.view(), from - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

LumString::Pos LumString::indexOf(const char* s, Pos from) const {
  return indexOf(LumString(s), from);
}

LumString::Pos LumString::lastIndexOf(char c) const {
  if (null_) return 0;
  if (c == '\0') return length() + 1;  // the terminator, as strrchr finds it
  std::size_t p = view().rfind(c);
  return p == std::string_view::npos ? 0 : p + 1;
}

LumString::Pos LumString::count(char c) const {
  Pos n = 0;
  for (char x : view()) n += (x == c);
  return n;
}

char LumString::lastChar() const {
  std::string_view v = view();
  return v.empty() ? '\0' : v.back();
}

long LumString::toLong() const {
  long long n = toLongLong();
  if (n > LONG_MAX) return LONG_MAX;
  if (n < LONG_MIN) return LONG_MIN;
  return static_cast<long>(n);
}

long long LumString::toLongLong() const {
  std::string_view v = view();
  std::size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  // Accumulate in unsigned and stop at the limit of the sign, so a value
  // typed too long saturates rather than wrapping into a wrong number.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
  unsigned long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    auto digit = static_cast<unsigned>(v[i] - '0');
    if (n > (limit - digit) / 10) {
      n = limit;
      break;
    }
    n = n * 10 + digit;
  }
  if (!negative) return static_cast<long long>(n);
  if (n == limit) return LLONG_MIN;
  return -static_cast<long long>(n);
}

LumString LumString::from(Pos pos) const {
  if (null_) return LumString();
  std::string_view v = view();
  if (pos == 0) pos = 1;
  if (pos > v.size()) return LumString(std::string_view());
  return LumString(v.substr(pos - 1));
}

LumString LumString::left(Pos n) const {
  if (null_) return LumString();
  return LumString(view().substr(0, n));
}

LumString LumString::lowerCopy() const {
  LumString copy(*this);
  copy.toLower();
  return copy;
}

LumString LumString::upperCopy() const {
  LumString copy(*this);
  copy.toUpper();
  return copy;
}

LumString operator+(const LumString& a, const char* text) {
  if (text == nullptr) return a;
  if (a.null_) return LumString(text);
  LumString r(a.view());
  r.text_.append(text);
  return r;
}

LumString operator+(const LumString& a, const LumString& b) {
  if (b.null_) return a;
  if (a.null_) return LumString(b.view());
  LumString r(a.view());
  r.text_.append(b.view());
  return r;
}

LumString operator+(const LumString& a, char c) { return a + LumString(c); }

LumString& LumString::operator+=(char c) { return append(LumString(c)); }

LumString& LumString::append(const LumString& other) {
  if (other.null_) return *this;
  if (null_) {
    text_.assign(other.view());
    null_ = false;
    return *this;
  }
  settle();
  text_.append(other.view());
  return *this;
}

LumString& LumString::prepend(const LumString& other) {
  if (other.null_) return *this;
  if (null_) {
    text_.assign(other.view());
    null_ = false;
    return *this;
  }
  settle();
  text_.insert(0, other.view());
  return *this;
}

void LumString::truncate(Pos n) {
  if (null_) return;
  settle();
  if (n < text_.size()) text_.resize(n);
}

void LumString::dropLast(Pos n) {
  if (null_) return;
  settle();
  text_.resize(n >= text_.size() ? 0 : text_.size() - n);
}

void LumString::removeChars(const LumString& set) {
  if (null_) return;
  settle();
  std::string_view s = set.view();
  std::string kept;
  kept.reserve(text_.size());
  for (char c : text_)
    if (s.find(c) == std::string_view::npos) kept.push_back(c);
  text_ = std::move(kept);
}

void LumString::toLower() {
  for (char& c : text_) c = lowerAscii(c);
}

void LumString::toUpper() {
  for (char& c : text_) c = upperAscii(c);
}

LumString LumString::firstToken(const LumString& delimiters) {
  if (null_) {
    tokenState().active = false;
    return LumString();
  }
  settle();
  std::size_t end = 0;
  std::string whole = text_;
  LumString token = takeToken(whole, delimiters.view(), &end);
  // The delimiter after the token is overwritten by a terminator, so this
  // string keeps only the text up to the end of its first token.
  text_.resize(end);
  return token;
}

LumString LumString::nextToken(const LumString& delimiters) {
  auto& st = tokenState();
  if (!st.active) return LumString();
  std::size_t end = 0;
  std::string rest = st.rest;
  return takeToken(rest, delimiters.view(), &end);
}
