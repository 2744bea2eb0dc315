#include "filters/text_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "core/found_item.h"
#include "core/member_contents.h"
#include "core/text.h"
#include "filters/or_string.h"
#include "filters/scan_ahead.h"
#include "filters/search_criteria.h"
#include "platform/input_file.h"

namespace {

constexpr std::size_t kSmallestBuffer = 256;

// The chunk buffer of one scan. Taken with malloc, which returns null
// instead of ending the program: a scan without memory reads nothing and
// finds nothing, but the search goes on.
class ScanBuffer {
 public:
  explicit ScanBuffer(std::size_t request) {
    std::size_t size = std::max(request, kSmallestBuffer);
    for (;;) {
      data_.reset(static_cast<char*>(std::malloc(size)));
      if (data_ != nullptr) {
        size_ = size;
        return;
      }
      if (size <= kSmallestBuffer) return;
      size /= 2;
      if (size > 8192) size -= size % 8192;
      size = std::max(size, kSmallestBuffer);
    }
  }
  char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
};

// 32 KB, or less when the limit allows less. A text longer than half a
// chunk gets room for two of itself, so it can be found at all and each
// chunk still moves the scan on by more than the overlap.
std::size_t bufferRequest(std::uint64_t limit, std::size_t textLength) {
  const std::uint64_t wanted = std::max<std::uint64_t>(kScanChunk, 2 * std::uint64_t{textLength});
  return static_cast<std::size_t>(std::min(wanted, limit));
}

// The first pass of the parser: an "=" and the character after it are one
// unit, and the characters that the alternative expansion would act on are
// hidden behind stand-ins that the second pass turns back.
std::string protectEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] != '=' || i + 1 >= text.size()) continue;
    char next = text[++i];
    switch (next) {
      case '[':
        next = '{';
        break;
      case ']':
        next = '}';
        break;
      case '\'':
        next = '|';
        break;
      case ',':
        next = '+';
        break;
      default:
        break;
    }
    out.push_back(next);
  }
  return out;
}

// Reads up to maxDigits decimal digits at text[i], moving i past them.
std::uint64_t readNumber(std::string_view text, std::size_t& i, std::size_t maxDigits) {
  std::uint64_t value = 0;
  for (std::size_t n = 0; n < maxDigits && i < text.size() && isAsciiDigit(text[i]); ++n, ++i)
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return value;
}

// The second pass: escapes of one alternative.
TextOptionFilter::Alternative readAlternative(std::string_view text, bool defaultCase) {
  TextOptionFilter::Alternative alternative;
  alternative.caseSensitive = defaultCase;
  std::string& out = alternative.text;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c != '=') {
      out.push_back(c);
      continue;
    }
    if (i >= text.size()) break;  // a final "=" adds nothing
    const char e = text[i++];
    switch (upperAscii(e)) {
      case 'C':
        alternative.caseSensitive = !alternative.caseSensitive;
        break;
      case '!':
        alternative.negated = true;
        break;
      case '#':
        if (i < text.size() && isAsciiDigit(text[i])) alternative.limit = readNumber(text, i, 10);
        break;
      case '_':
        out.push_back(' ');
        break;
      case ':':
        out.push_back(';');
        break;
      case ')':
        out.push_back('>');
        break;
      case '(':
        out.push_back('<');
        break;
      case 'I':
        out.push_back('|');
        break;
      case 'Q':
        out.push_back('"');
        break;
      case '+':
        out.push_back(',');
        break;
      case '|':
        out.push_back('\'');
        break;
      case '{':
        out.push_back('[');
        break;
      case '}':
        out.push_back(']');
        break;
      default:
        if (isAsciiDigit(e)) {
          --i;
          const std::uint64_t byte = readNumber(text, i, 3);
          if (byte >= 1 && byte <= 255) out.push_back(static_cast<char>(byte));
        } else {
          out.push_back(e);
        }
        break;
    }
  }
  // Mixed case asks for the exact spelling, whatever "=c" said.
  const bool hasUpper =
      std::any_of(out.begin(), out.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
  const bool hasLower =
      std::any_of(out.begin(), out.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  if (hasUpper && hasLower) alternative.caseSensitive = true;
  return alternative;
}

}  // namespace

std::size_t scanChunkSize(std::uint64_t limit, std::size_t textLength) {
  return std::max(bufferRequest(limit, textLength), kSmallestBuffer);
}

bool scanFile(ScanObserver& observer, const FoundItem& item, const TextPattern& pattern,
              int directoryFd, const std::string& path, std::uint64_t limit) {
  platform::InputFile file;
  const bool opened =
      directoryFd >= 0 ? file.openAt(directoryFd, path, item.knownRegular) : file.open(path);
  if (!opened) {
    observer.notify(ScanEvent::kOpenFailed, item, 0);
    return false;
  }
  ScanBuffer buffer(bufferRequest(limit, pattern.length()));
  const bool found = scanOpenFile(observer, item, pattern, file, limit, buffer.data(),
                                  buffer.size(), std::nullopt);
  file.close();
  return found;
}

bool scanOpenFile(ScanObserver& observer, const FoundItem& item, const TextPattern& pattern,
                  platform::InputFile& file, std::uint64_t limit, char* buffer,
                  std::size_t bufferSize, std::optional<std::int64_t> firstRead) {
  observer.notify(ScanEvent::kBegun, item, 0);
  const std::size_t length = pattern.length();
  const std::size_t overlap = length > 0 ? length - 1 : 0;
  std::uint64_t remaining = limit;
  std::uint64_t total = 0;
  std::uint64_t offset = 0;  // where the chunk just read began
  std::size_t last = 0;
  bool found = false;
  bool failed = false;
  for (;;) {
    remaining -= std::min<std::uint64_t>(remaining, last);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, remaining));
    if (want == 0) break;
    // A whole chunk unless the file ends: some file systems return less
    // than asked in the middle of a file.
    const std::int64_t got = firstRead ? *firstRead : file.readFull(buffer, want);
    firstRead.reset();
    if (got < 0) {
      failed = true;
      break;
    }
    last = static_cast<std::size_t>(got);
    total += last;
    // An empty text reads on to the end (or the limit) and is never found.
    if (last == 0 || last < length) break;
    if (pattern.findIn(buffer, last) != 0) found = true;
    if (observer.notify(ScanEvent::kChunk, item, total) != 0) break;
    // Less than a whole chunk is the end of the file.
    if (found || last != want) break;
    // Back by the overlap, so that a match across the boundary lies wholly
    // in the next chunk.
    offset += last - overlap;
    if (overlap != 0 && !file.seek(offset)) {
      failed = true;
      break;
    }
  }
  observer.notify(failed ? ScanEvent::kReadFailed : ScanEvent::kEnded, item, 0);
  return found;
}

std::optional<bool> scanMember(ScanObserver& observer, const FoundItem& item,
                               const TextPattern& pattern, MemberContents& contents,
                               std::uint64_t limit) {
  if (!contents.open(item)) return std::nullopt;
  const std::size_t length = pattern.length();
  const std::size_t overlap = length > 0 ? length - 1 : 0;
  ScanBuffer buffer(bufferRequest(limit, length));
  if (buffer.size() <= overlap) {
    contents.close();
    return std::nullopt;
  }
  // Each chunk begins with the last overlap bytes of the one before, so a
  // match across the boundary lies wholly in one chunk; the limit is
  // charged with the kept bytes too, as a file scan charges them.
  std::uint64_t remaining = limit;
  std::uint64_t total = 0;
  std::size_t kept = 0;
  bool found = false;
  bool begun = false;
  bool readFailed = false;
  for (;;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining));
    if (want <= kept) break;
    // A chunk is filled as far as the member goes: the stream may deliver
    // less than asked before its end.
    std::size_t filled = kept;
    bool failed = false;
    while (filled < want) {
      const std::int64_t got = contents.read(buffer.data() + filled, want - filled);
      if (got < 0) failed = true;
      if (got <= 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (failed && !begun) {
      // Nothing could be read at all: the member's bytes cannot be had.
      contents.close();
      return std::nullopt;
    }
    if (!begun) {
      observer.notify(ScanEvent::kBegun, item, 0);
      begun = true;
    }
    // Bytes were had, then the stream broke: the member was not scanned
    // to its end, which the summary counts as could not be scanned.
    if (failed) readFailed = true;
    const std::size_t fresh = filled - kept;
    remaining -= std::min<std::uint64_t>(remaining, filled);
    total += filled;
    if (fresh == 0 || filled < length) break;
    if (pattern.findIn(buffer.data(), filled) != 0) found = true;
    if (observer.notify(ScanEvent::kChunk, item, total) != 0) break;
    if (found || failed || filled != want) break;
    kept = std::min(overlap, filled);
    std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
  }
  contents.close();
  if (!begun) observer.notify(ScanEvent::kBegun, item, 0);
  observer.notify(readFailed ? ScanEvent::kReadFailed : ScanEvent::kEnded, item, 0);
  return found;
}

TextValueFilter::TextValueFilter(SearchCriteria& criteria, std::uint64_t limit,
                                 const TextPattern& pattern, bool isNegated)
    : ValueFilter<TextPattern>(pattern), criteria_(criteria), limit_(limit) {
  negated = isNegated;
}

bool TextValueFilter::test(const FoundItem& item) {
  if (item.inArchive()) {
    // A member whose bytes cannot be had counts as not extracted.
    std::optional<bool> found = scanMember(*this, item, value_, criteria_.memberContents(), limit_);
    if (!found) criteria_.relay(ScanEvent::kMemberNotExtracted, item, 0);
    return found.value_or(false);
  }
  if (ScanAhead* ahead = criteria_.scanAhead()) {
    if (std::optional<bool> scanned = ahead->take(*this, item)) return *scanned;
  }
  if (item.directoryFd >= 0)
    return scanFile(*this, item, value_, item.directoryFd, item.name, limit_);
  std::string path = item.hostDirectory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += item.name;
  return scanFile(*this, item, value_, -1, path, limit_);
}

int TextValueFilter::notify(ScanEvent event, const FoundItem& item, std::uint64_t value) {
  const int answer = criteria_.relay(event, item, value);
  return event == ScanEvent::kChunk ? answer : 0;
}

TextOptionFilter::TextOptionFilter(ArgumentList& owner, const Settings& settings,
                                   SearchFlags& flags, SearchCriteria& criteria)
    : OptionFilter(owner, '$', settings, flags), criteria_(criteria) {
  setTitle("Text: ");
  setUpperCase(false);
}

void TextOptionFilter::defaultArgument(std::string& argument) { argument += "=!=c=#2MZ"; }

void TextOptionFilter::parseArgument() { parseWholeOccurrences(); }

std::vector<TextOptionFilter::Alternative> TextOptionFilter::parseText(std::string_view text,
                                                                       bool* defaultCase) {
  std::string_view rest = text;
  bool caseSensitive = false;
  if (rest.size() >= 2 && rest[0] == '=' && upperAscii(rest[1]) == 'C') {
    caseSensitive = true;
    rest.remove_prefix(2);
  }
  if (defaultCase != nullptr) *defaultCase = caseSensitive;

  OrString expansion{std::string_view(protectEscapes(rest))};
  expansion.setSeparators(",'");
  expansion.setBrackets("[]");
  std::vector<Alternative> alternatives;
  for (const OrString& alternative : expansion.alternatives())
    alternatives.push_back(readAlternative(alternative.view(), caseSensitive));
  return alternatives;
}

void TextOptionFilter::parseElement(const std::string& element, std::string& elementDescription,
                                    FilterList& groupList) {
  SearchCriteria& criteria = criteria_;
  for (const Alternative& a : parseText(element, &defaultCase_)) {
    groupList.addFilter(std::make_unique<TextValueFilter>(
        criteria, a.limit, TextPattern(a.text, a.caseSensitive), a.negated));
  }
  clearAcceptAll();

  const bool firstGroup = list_.count() == 0;
  // Described in the order the group asks its members, before handing on
  // empties the group.
  std::vector<std::string> described;
  if (describe_) {
    for (std::size_t i = 0; i < groupList.count(); ++i) {
      const auto* member = static_cast<const TextValueFilter*>(groupList.member(i));
      described.push_back(describeAlternative(member->pattern().text(), member->negated));
    }
  }
  const std::size_t membersBefore = list_.count();
  list_.addList(groupList);
  if (!describe_ || list_.count() == membersBefore) return;
  if (!firstGroup) appendContinuation();
  const std::size_t before = description_.length();
  appendGroupDescription(described);
  elementDescription = description_.substr(before);
}

std::string TextOptionFilter::describeAlternative(const std::string& text, bool isNegated) {
  std::string out;
  if (isNegated) out += '!';
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126) {
      const char digits[] = {'=', static_cast<char>('0' + c / 100),
                             static_cast<char>('0' + c / 10 % 10), static_cast<char>('0' + c % 10)};
      out.append(digits, sizeof digits);
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}
