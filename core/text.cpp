/*
 * ASCII case conversion and comparison, plus lenient integer reading. readLongLong skips leading
 * spaces and tabs, takes one optional sign, and reads digits up to the first non-digit, giving 0
 * when there are none. It saturates at the limits of long long, and readLong clamps that result to
 * long.
 */
#include "core/text.h"

#include <climits>

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::string upperAscii(std::string_view s) {
  std::string r(s);
  toUpperAscii(r);
  return r;
}

void toUpperAscii(std::string& s) {
  for (char& c : s) c = upperAscii(c);
}

std::string lowerAscii(std::string_view s) {
  std::string r(s);
  toLowerAscii(r);
  return r;
}

void toLowerAscii(std::string& s) {
  for (char& c : s) c = lowerAscii(c);
}

long readLong(std::string_view s) {
  long long n = readLongLong(s);
  if (n > LONG_MAX) return LONG_MAX;
  if (n < LONG_MIN) return LONG_MIN;
  return static_cast<long>(n);
}

long long readLongLong(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate in unsigned and stop at the limit of the sign, so a value
  // typed too long saturates rather than wrapping into a wrong number.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
  unsigned long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    auto digit = static_cast<unsigned>(s[i] - '0');
    // n * 10 + digit would exceed limit exactly when n > (limit - digit) / 10. For example, with
    // limit 9223372036854775807 and n 922337203685477580, digit 8 saturates, while digit 7 lands
    // exactly on the limit.
    if (n > (limit - digit) / 10) {
      n = limit;
      break;
    }
    n = n * 10 + digit;
  }
  if (!negative) return static_cast<long long>(n);
  // The negative limit is LLONG_MAX + 1, which cannot be negated as a long long, so it is returned
  // as LLONG_MIN directly.
  if (n == limit) return LLONG_MIN;
  return -static_cast<long long>(n);
}
