// The text content switch /$[=c][=!][=#n]TextStrList: keeps files whose
// contents hold a text (or, for a "=!" alternative, do not). Each
// occurrence of the switch is one group of alternatives, separated by ","
// or "'" and expanded through brackets ("[basket,base,foot]ball"); the
// alternatives of a group are ORed, the groups ANDed.
//
// - TextOptionFilter ('$'): the switch. Its text is taken as typed (not
//   upper-cased) and parsed with "=" as the escape character: "=c" makes a
//   search case-sensitive (at the very start for the whole occurrence, or
//   toggling within one alternative), "=!" negates an alternative, "=#n"
//   limits it to the first n bytes read, and further escapes stand for
//   characters the command line cannot carry (see parseText). A text with
//   both upper- and lower-case letters is always searched case-sensitively.
//   Given without text, /$ means "=!=c=#2MZ": files that do not begin with
//   the executable signature "MZ".
// - TextValueFilter: one alternative. Its test reads the item's file in
//   32 KB chunks (scanFile) and reports the scan, through the search
//   criteria's relay, to the program's progress sink, which counts scanned
//   and unscannable files and may stop a long scan.
//
// Ownership follows OptionFilter (filters/option_filter.h): the master list
// owns the TextValueFilters once it has taken the switch's list. Each
// filter owns its TextPattern and refers to the search criteria, which
// outlive every filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan_observer.h"
#include "filters/option_filter.h"
#include "filters/text_pattern.h"
#include "filters/value_filter.h"

class MemberContents;
class SearchCriteria;
namespace platform {
class InputFile;
}

// The byte limit of an alternative without "=#n".
inline constexpr std::uint64_t kNoByteLimit = ~std::uint64_t{0};
// The size of the chunks a file is read in.
inline constexpr std::size_t kScanChunk = 32768;

// Reads the file in chunks of up to 32 KB (never more than limit bytes in
// all) and searches each for pattern; consecutive chunks overlap by the
// text's length - 1 bytes, so a match across a chunk boundary is found, and
// the limit is charged with every byte read, the overlap included. The file
// is the one named path inside the open directory directoryFd, or the host
// path path when directoryFd is negative; only regular files open.
// Notifies observer: kOpenFailed when the file cannot be opened (nothing
// else then); kBegun when the scan begins; kChunk (bytes read so far) after
// each chunk searched, a nonzero answer ending the scan; at last kReadFailed
// when a read (or the step back by the overlap) failed, else kEnded. A
// chunk is whole unless the file ends, however many reads it takes. True
// when the text was found in what was searched.
bool scanFile(ScanObserver& observer, const FoundItem& item, const TextPattern& pattern,
              int directoryFd, const std::string& path, std::uint64_t limit);

// The size of the chunk buffer for a scan with limit of a text of
// textLength bytes: the first chunk reads min(this, limit) bytes.
std::size_t scanChunkSize(std::uint64_t limit, std::size_t textLength);

// The scan of scanFile after the open: from kBegun on, through the open
// file, in buffer (bufferSize bytes, scanChunkSize or less). firstRead,
// when given, is the result of the first chunk's readFull that was already
// made into buffer. The file stays open.
bool scanOpenFile(ScanObserver& observer, const FoundItem& item, const TextPattern& pattern,
                  platform::InputFile& file, std::uint64_t limit, char* buffer,
                  std::size_t bufferSize, std::optional<std::int64_t> firstRead);

// The same scan over the bytes of an archive member, read through contents
// chunk by chunk (no copy is made): the same chunks, overlap, limit and
// reports. nullopt, with no report, when the member's bytes cannot be had
// at all; a member that fails part way reports (1, 0) as a read error.
std::optional<bool> scanMember(ScanObserver& observer, const FoundItem& item,
                               const TextPattern& pattern, MemberContents& contents,
                               std::uint64_t limit);

class TextValueFilter : public ValueFilter<TextPattern>, public ScanObserver {
 public:
  TextValueFilter(SearchCriteria& criteria, std::uint64_t limit, const TextPattern& pattern,
                  bool isNegated);

  const TextPattern& pattern() const { return value_; }
  std::uint64_t byteLimit() const { return limit_; }

  // True when the item's contents hold the text. An item that cannot be
  // opened (not a regular file, no access) fails.
  bool test(const FoundItem& item) override;
  // Contents are read from the file itself.
  bool needsEntryDetails() const override { return false; }

  // The scan's reports, passed on to the search criteria's relay; the
  // relay's answer is returned for kChunk, every other answer is 0.
  int notify(ScanEvent event, const FoundItem& item, std::uint64_t value) override;

 private:
  SearchCriteria& criteria_;
  std::uint64_t limit_;
};

class TextOptionFilter : public OptionFilter {
 public:
  // Its value filters report their scans through criteria.
  TextOptionFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags,
                   SearchCriteria& criteria);

  // Appends "=!=c=#2MZ".
  void defaultArgument(std::string& argument) override;
  // Each occurrence whole is one element, parsed into one group.
  void parseArgument() override;
  // Adds one TextValueFilter per alternative of the occurrence to
  // groupList, hands the group to list() and describes it.
  void parseElement(const std::string& element, std::string& elementDescription,
                    FilterList& groupList) override;

  // The case flag the current occurrence began with ("=c" at its start).
  bool defaultCaseSensitive() const { return defaultCase_; }

  // One alternative as the parser reads it.
  struct Alternative {
    std::string text;
    bool caseSensitive = false;
    bool negated = false;
    std::uint64_t limit = kNoByteLimit;
  };
  // The alternatives of one switch text in expansion order (OrString's;
  // the group list, which adds in front, asks them in reverse, so a plain
  // list "a,b" is asked a first). defaultCase receives the occurrence's
  // case flag. The escapes after "=": C toggles case, !
  // negates, #digits (up to 10) sets the limit, _ is a blank, : a
  // semicolon, ) ">", ( "<", I "|", Q a double quote, + a comma, | an
  // apostrophe, { "[", } "]", up to 3 digits a byte 1 to 255 (0 and values
  // above 255 give nothing), anything else itself; "=", "[", "]", "," and
  // "'" after "=" are never syntax.
  static std::vector<Alternative> parseText(std::string_view text, bool* defaultCase = nullptr);
  // The description of one alternative: the text in double quotes, bytes
  // outside 32-126 written "=ddd", behind "!" when negated.
  static std::string describeAlternative(const std::string& text, bool isNegated);

 private:
  SearchCriteria& criteria_;
  bool defaultCase_ = false;
};
