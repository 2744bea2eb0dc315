/*
 * Parses every occurrence of one filter switch into groups of element filters and, when
 * describing, builds a summary text. process() takes the first value through readArgument, which
 * loads all occurrences of the letter into a private queue. parseArgument then loops over
 * readNextArgument, cuts each occurrence into elements for the derived parseElement and collects
 * their filters in a fresh GroupList, which addList moves into list_. The description is laid out
 * alongside, with column_ tracking the current line width, so process sets column_ before parsing
 * and puts the title and line break around the result afterwards.
 */
#include "filters/option_filter.h"

#include <string_view>
#include <utility>

#include "core/argument_list.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/warnings.h"
#include "platform/clock.h"

OptionFilter::OptionFilter(ArgumentList& owner, char letter, const Settings& settings,
                           SearchFlags& flags)
    : owner_(owner),
      flags_(flags),
      list_(false, false),
      letter_(letter),
      describe_(settings.showSummary),
      nowSeconds_(platform::clock().now()),
      now_(platform::localTime(nowSeconds_)) {
  // With the default indent of six blanks the continuation prefix becomes "\n      & "; a later
  // setIndent call rebuilds it.
  setIndent(indent_.length());
}

OptionFilter::~OptionFilter() = default;

void OptionFilter::setIndent(std::size_t width) {
  indent_ = std::string(width, ' ');
  continuationPrefix_ = lineBreak_ + indent_ + andJoiner_;
}

void OptionFilter::setOccurrences(std::vector<std::string> occurrences) {
  occurrences_ = std::move(occurrences);
  nextOccurrence_ = 0;
}

std::optional<std::string> OptionFilter::nextOccurrence() {
  if (nextOccurrence_ >= occurrences_.size()) return std::nullopt;
  // Kept for warn, the occurrence is rebuilt from '/', this switch's letter and the value rather
  // than copied from the command line.
  currentWord_ = "/" + std::string(1, letter_) + occurrences_[nextOccurrence_];
  return occurrences_[nextOccurrence_++];
}

void OptionFilter::warn(std::string_view text) const {
  owner_.warnings().add(currentWord_, "In " + quoted(currentWord_) + " " + std::string(text));
}

void OptionFilter::checkNumber(std::string_view text, std::string_view readAs) const {
  const std::size_t length = numberLength(text);
  if (length == 0)
    warn(quoted(text) + " holds no number and was read as " + std::string(readAs) + ".");
  else if (length < text.size())
    warn(quoted(text.substr(length)) + " was not read.");
}

std::optional<std::string> OptionFilter::readArgument() {
  setOccurrences(owner_.switchValues(letter_, false));
  return readNextArgument();
}

std::optional<std::string> OptionFilter::readNextArgument() {
  std::optional<std::string> argument = nextOccurrence();
  if (argument && argument->empty()) defaultArgument(*argument);
  return argument;
}

void OptionFilter::defaultArgument(std::string& /*argument*/) {}

std::size_t OptionFilter::process() {
  argument_ = readArgument();
  if (!argument_) return 0;
  if (argument_->empty()) defaultArgument(*argument_);
  // Only the first value is upper-cased here; parseArgument upper-cases each later one itself,
  // since readNextArgument does not.
  if (upperCase_) toUpperAscii(*argument_);
  // Element layout starts after the title, e.g. at column 6 for "Size: ", because the title is
  // only put in front of description_ once parsing is done.
  if (describe_) column_ = title_.length();
  parseArgument();
  if (describe_) description_ = title_ + description_ + lineBreak_;
  // This is the number of groups, one per occurrence that built a filter, not the number of
  // element filters: "/s1,2 /s3" gives 2.
  return list_.count();
}

std::vector<std::string> OptionFilter::splitElements(std::string_view text) {
  std::vector<std::string> elements;
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ',' and "'" are skipped together, so ",,A''B," yields just "A" and "B", and a
    // separators-only occurrence yields nothing.
    std::size_t start = text.find_first_not_of(",'", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(",'", start);
    if (end == std::string_view::npos) end = text.size();
    elements.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return elements;
}

void OptionFilter::parseArgument() {
  while (argument_) {
    GroupList group;
    std::vector<std::string> described;
    for (const std::string& element : splitElements(*argument_)) {
      elementDescription_.clear();
      std::size_t before = group.count();
      parseElement(element, elementDescription_, group);
      // An element that built nothing (a date range "-") is not described.
      if (describe_ && group.count() > before) described.push_back(elementDescription_);
    }
    // Both values are read before addList, and an occurrence that adds nothing leaves the count
    // unchanged, so in "/s, /s2" the group of 2 still counts as the first and gets no "& ".
    bool firstGroup = list_.count() == 0;
    std::size_t membersBefore = list_.count();
    list_.addList(group);
    // Only an occurrence that added a group is described, so an empty one
    // leaves no dangling "& " behind.
    if (describe_ && list_.count() > membersBefore) {
      if (!firstGroup) appendContinuation();
      appendGroupDescription(described);
    }
    argument_ = readNextArgument();
    if (argument_ && upperCase_) toUpperAscii(*argument_);
  }
}

void OptionFilter::parseWholeOccurrences() {
  while (argument_) {
    GroupList group;
    std::string groupDescription;
    parseElement(*argument_, groupDescription, group);
    argument_ = readNextArgument();
    if (argument_ && upperCase_) toUpperAscii(*argument_);
  }
}

void OptionFilter::appendContinuation() {
  description_ += continuationPrefix_;
  column_ = indent_.length() + andJoiner_.length();
}

void OptionFilter::appendGroupDescription(const std::vector<std::string>& elements) {
  // Each element is placed as it would be appended one by one: a " | "
  // behind the previous one, a new line (indent and two blanks) when the
  // element and a following joiner would pass the last usable column. The
  // braces go around the finished group.
  std::string group;
  for (const std::string& element : elements) {
    if (group.length() > 0) {
      group += orJoiner_;
      column_ += orJoiner_.length();
    }
    // The 3 leaves room for a following " | ". With "Size: " and 21-character elements, the fourth
    // element reaches column 78 after its joiner; 78+21+3 = 102 > 79, so it moves to a new line at
    // column 8 (indent 6 plus 2).
    if (column_ + element.length() + 3 > lastColumn_) {
      group += lineBreak_ + indent_ + "  ";
      column_ = indent_.length() + 2;
    }
    group += element;
    column_ += element.length();
  }
  if (elements.size() > 1) group = groupOpener_ + group + groupCloser_;
  description_ += group;
}

void OptionFilter::clearAcceptAll() { flags_.acceptAll = false; }

OptionFilter::RangeText OptionFilter::splitRange(std::string_view text) {
  RangeText range;
  // Only the first '-' splits, so "1-2-3" gives "1" and "2-3"; without a dash both sides hold the
  // whole text, so "5" gives 5 as both lower and upper.
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    range.lowerText = text;
    range.upperText = text;
  } else {
    range.hasDash = true;
    range.lowerText = text.substr(0, dash);
    range.upperText = text.substr(dash + 1);
  }
  range.hasLower = range.lowerText.length() > 0;
  range.hasUpper = range.upperText.length() > 0;
  return range;
}

bool RangeOptionFilter::takeElementPrefix(std::string_view element,
                                          std::string& elementDescription) {
  clearAcceptAll();
  if (element.starts_with('!')) {
    elementText_ = element.substr(1);
    if (describe_) elementDescription.insert(0, negationMark());
    return true;
  }
  elementText_ = element;
  return false;
}
