#include "filters/or_string.h"

#include <algorithm>
#include <utility>

#include "core/list.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

}  // namespace

// The pattern syntax of one OrString, on plain text. The expansion works on
// std::string throughout and makes OrStrings only for the final results.
struct OrString::Syntax {
  std::string_view separators;
  char open;
  char close;

  bool isSeparator(char c) const {
    return c != '\0' && separators.find(c) != kNone;
  }

  bool hasAlternatives(std::string_view s) const {
    // A NUL open or close character (brackets set shorter than two) never
    // occurs in the text; the same goes for a missing second separator.
    for (char c : s) {
      if (c == '\0') break;
      if ((open != '\0' && c == open) || (close != '\0' && c == close)) return true;
      if (!separators.empty() && c == separators[0]) return true;
      if (separators.size() > 1 && c == separators[1]) return true;
    }
    return false;
  }

  // 0-based index of the first separator at bracket depth 0, or kNone. The
  // depth may go negative after a stray close bracket.
  std::size_t nextSeparator(std::string_view s) const {
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (open != '\0' && c == open) {
        ++depth;
      } else if (close != '\0' && c == close) {
        --depth;
      } else if (isSeparator(c) && depth == 0) {
        return i;
      }
    }
    return kNone;
  }

  // Takes the next group off the front of s.
  std::string nextGroup(std::string& s) const {
    std::size_t openAt = open != '\0' ? s.find(open) : kNone;
    if (openAt == kNone) {
      std::size_t closeAt = close != '\0' ? s.find(close) : kNone;
      std::string group;
      if (closeAt == kNone) {
        group = std::move(s);
        s.clear();
      } else {
        group = s.substr(0, closeAt);
        s.erase(0, closeAt + 1);
      }
      return group;
    }
    if (openAt > 0) {
      std::string group = s.substr(0, openAt);
      s.erase(0, openAt);
      return group;
    }
    // s begins with the open bracket: take its content. The end of the text
    // supplies the close brackets still missing for nested groups.
    std::string group;
    int depth = 1;
    std::size_t i = 1;
    for (;;) {
      if (i >= s.size()) {
        while (--depth > 0) group.push_back(close);
        break;
      }
      char c = s[i++];
      if (c == open) {
        ++depth;
        group.push_back(c);
      } else if (c == close) {
        if (--depth == 0) break;
        group.push_back(c);
      } else {
        group.push_back(c);
      }
    }
    s.erase(0, std::min(i, s.size()));
    return group;
  }

  // The alternatives of p in list order (what a front-inserting list that
  // started empty would iterate).
  std::vector<std::string> expand(std::string_view p) const {
    std::vector<std::string> result;
    if (!hasAlternatives(p)) {
      result.emplace_back(p);
      return result;
    }
    std::string w(p);
    std::size_t s = nextSeparator(w);
    if (s != kNone) {
      // Each alternative's expansion goes in front of what is there, so the
      // last alternative ends up first.
      do {
        std::vector<std::string> g = expand(std::string_view(w).substr(0, s));
        result.insert(result.begin(), std::make_move_iterator(g.begin()),
                      std::make_move_iterator(g.end()));
        w.erase(0, s + 1);
        s = nextSeparator(w);
      } while (s != kNone);
      std::vector<std::string> g = expand(w);
      result.insert(result.begin(), std::make_move_iterator(g.begin()),
                    std::make_move_iterator(g.end()));
      return result;
    }
    // A row of groups: multiply out, the new combinations inserted at the
    // front one by one. An empty group ends the row.
    result = expand(nextGroup(w));
    for (;;) {
      std::string group = nextGroup(w);
      if (group.empty()) break;
      std::vector<std::string> g = expand(group);
      std::vector<std::string> product;
      product.reserve(result.size() * g.size());
      for (const std::string& x : result)
        for (const std::string& y : g) product.push_back(x + y);
      std::reverse(product.begin(), product.end());
      result = std::move(product);
    }
    return result;
  }
};

void OrString::setBrackets(const LumString& brackets) {
  brackets_ = brackets;
  std::string_view b = brackets_.view();
  open_ = b.size() > 0 ? b[0] : '\0';
  close_ = b.size() > 1 ? b[1] : '\0';
}

OrString OrString::withText(std::string_view text) const {
  OrString copy(text);
  copy.separators_ = separators_;
  copy.brackets_ = brackets_;
  copy.open_ = open_;
  copy.close_ = close_;
  return copy;
}

bool OrString::hasAlternatives() const {
  return Syntax{separators_.view(), open_, close_}.hasAlternatives(view());
}

LumString::Pos OrString::nextSeparator() const {
  std::size_t s = Syntax{separators_.view(), open_, close_}.nextSeparator(view());
  return s == kNone ? 0 : s + 1;
}

OrString OrString::nextGroup() {
  std::string rest = str();
  std::string group = Syntax{separators_.view(), open_, close_}.nextGroup(rest);
  if (!isNull()) LumString::operator=(LumString(std::string_view(rest)));
  return withText(group);
}

std::vector<OrString> OrString::alternatives() const {
  std::vector<OrString> result;
  if (isNull()) return result;
  for (const std::string& text :
       Syntax{separators_.view(), open_, close_}.expand(view())) {
    result.push_back(withText(text));
  }
  return result;
}

void OrString::expand(List& list) const {
  std::vector<OrString> alternatives = this->alternatives();
  // Adding puts in front, so adding in reverse keeps the expansion order.
  for (auto it = alternatives.rbegin(); it != alternatives.rend(); ++it)
    list.add(new OrString(std::move(*it)));
}
