#include "filters/option_filter.h"

#include <string_view>

#include "cmdline/argument_list.h"
#include "cmdline/settings.h"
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
  setIndent(indent_.length());
}

OptionFilter::~OptionFilter() = default;

void OptionFilter::setIndent(std::size_t width) {
  indent_ = LumString(std::string(width, ' '));
  continuationPrefix_ = lineBreak_ + indent_ + andJoiner_;
}

LumString OptionFilter::readArgument() {
  LumString argument = owner_.firstSwitch(letter_, false);
  if (!argument.isNull() && argument.length() == 0) defaultArgument(argument);
  return argument;
}

LumString OptionFilter::readNextArgument() {
  LumString argument = owner_.nextSwitch();
  if (!argument.isNull() && argument.length() == 0) defaultArgument(argument);
  return argument;
}

void OptionFilter::defaultArgument(LumString& /*argument*/) {}

std::size_t OptionFilter::process() {
  argument_ = readArgument();
  if (argument_.isNull()) return 0;
  if (argument_.length() == 0) defaultArgument(argument_);
  if (upperCase_) argument_.toUpper();
  if (describe_) column_ = title_.length();
  parseArgument();
  if (describe_) description_ = title_ + description_ + lineBreak_;
  return list_.count();
}

std::vector<LumString> OptionFilter::splitElements(const LumString& argument) {
  // Split here rather than with LumString's tokenizer: that one is shared
  // program-wide, and an element parser may want it for itself.
  std::vector<LumString> elements;
  std::string_view text = argument.view();
  std::size_t at = 0;
  while (at < text.size()) {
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
  while (!argument_.isNull()) {
    GroupList group;
    std::vector<LumString> described;
    for (const LumString& element : splitElements(argument_)) {
      elementDescription_ = LumString("");
      std::size_t before = group.count();
      parseElement(element, elementDescription_, group);
      // An element that built nothing (a date range "-") is not described.
      if (describe_ && group.count() > before) described.push_back(elementDescription_);
    }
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
    if (upperCase_) argument_.toUpper();
  }
}

void OptionFilter::parseWholeOccurrences() {
  while (!argument_.isNull()) {
    GroupList group;
    LumString groupDescription("");
    parseElement(argument_, groupDescription, group);
    argument_ = readNextArgument();
    if (upperCase_) argument_.toUpper();
  }
}

void OptionFilter::appendContinuation() {
  description_ += continuationPrefix_;
  column_ = indent_.length() + andJoiner_.length();
}

void OptionFilter::appendGroupDescription(const std::vector<LumString>& elements) {
  // Each element is placed as it would be appended one by one: a " | "
  // behind the previous one, a new line (indent and two blanks) when the
  // element and a following joiner would pass the last usable column. The
  // braces go around the finished group.
  LumString group("");
  for (const LumString& element : elements) {
    if (group.length() > 0) {
      group += orJoiner_;
      column_ += orJoiner_.length();
    }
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

OptionFilter::RangeText OptionFilter::splitRange(const LumString& element) {
  RangeText range;
  std::string_view text = element.view();
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    range.lowerText = LumString(text);
    range.upperText = LumString(text);
  } else {
    range.hasDash = true;
    range.lowerText = LumString(text.substr(0, dash));
    range.upperText = LumString(text.substr(dash + 1));
  }
  range.hasLower = range.lowerText.length() > 0;
  range.hasUpper = range.upperText.length() > 0;
  return range;
}

bool RangeOptionFilter::takeElementPrefix(const LumString& element,
                                          LumString& elementDescription) {
  clearAcceptAll();
  if (element.charAt(1) == '!') {
    elementText_ = element.from(2);
    if (describe_) elementDescription.prepend(negationMark());
    return true;
  }
  elementText_ = element;
  return false;
}
