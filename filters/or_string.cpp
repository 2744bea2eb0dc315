#include "filters/or_string.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

}  // namespace

// The pattern syntax of one OrString, on plain text. The expansion works on
// std::string throughout and makes OrStrings only for the final results.
struct OrString::Syntax {
  std::string_view separators;
  char open;
  char close;

  bool isSeparator(char c) const { return c != '\0' && separators.find(c) != kNone; }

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

  // Takes the next group off the front of s. A group that opens a bracket
  // and is never closed runs to the end of the text, which closes it.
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
    int depth = 1;
    std::size_t i = 1;
    for (; i < s.size(); ++i) {
      if (s[i] == open) {
        ++depth;
      } else if (s[i] == close && --depth == 0) {
        break;
      }
    }
    std::string group = s.substr(1, i - 1);
    s.erase(0, std::min(i + 1, s.size()));
    return group;
  }
};

namespace {

// The expansion of one text, on positions within it. Tables made in one pass
// answer in constant (or logarithmic) time what the plain rules would find
// by scanning, so nested brackets cost no more than their length, and
// every product is checked against the limit before it is made.
class Expansion {
 public:
  Expansion(std::string_view text, std::string_view separators, char open, char close)
      : text_(text), separators_(separators) {
    const std::size_t n = text.size();
    marks_.assign(n + 1, 0);
    depth_.assign(n + 1, 0);
    nextOpen_.assign(n + 1, n);
    nextClose_.assign(n + 1, n);
    match_.assign(n, kNone);
    std::vector<std::size_t> opened;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text[i];
      const bool isOpen = open != '\0' && c == open;
      const bool isClose = !isOpen && close != '\0' && c == close;
      const bool marks = isOpen || (close != '\0' && c == close) ||
                         (!separators.empty() && c == separators[0]) ||
                         (separators.size() > 1 && c == separators[1]);
      marks_[i + 1] = marks_[i] + (marks ? 1 : 0);
      depth_[i + 1] = depth_[i] + (isOpen ? 1 : 0) - (isClose ? 1 : 0);
      if (isOpen) opened.push_back(i);
      if (isClose && !opened.empty()) {
        match_[opened.back()] = i;
        opened.pop_back();
      }
      if (!isOpen && !isClose && c != '\0' && separators.find(c) != kNone)
        separatorsAt_[depth_[i]].push_back(i);
    }
    for (std::size_t i = n; i-- > 0;) {
      nextOpen_[i] = open != '\0' && text[i] == open ? i : nextOpen_[i + 1];
      nextClose_[i] = close != '\0' && text[i] == close ? i : nextClose_[i + 1];
    }
  }

  std::vector<std::string> expand() { return expand(0, text_.size(), 0); }

 private:
  struct Span {
    std::size_t from;
    std::size_t to;
  };

  [[noreturn]] void refuse() const { throw TooManyAlternatives(std::string(text_)); }

  // Bracket nesting deeper than this, other than brackets round a whole
  // text, is no real pattern.
  static constexpr int kMaxNesting = 200;

  void account(std::size_t count, std::size_t bytes) const {
    if (count > OrString::kMaxAlternatives || bytes > kMaxBytes) refuse();
  }
  static constexpr std::size_t kMaxBytes = OrString::kMaxAlternatives * 1024;

  // The first separator at the depth of `from` within [from, to).
  std::size_t separatorIn(std::size_t from, std::size_t to) const {
    auto it = separatorsAt_.find(depth_[from]);
    if (it == separatorsAt_.end()) return kNone;
    auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
    return at != it->second.end() && *at < to ? *at : kNone;
  }

  // Takes the next group off the front of [from, to).
  Span nextGroup(std::size_t& from, std::size_t to) const {
    const std::size_t openAt = nextOpen_[from] < to ? nextOpen_[from] : kNone;
    if (openAt == kNone) {
      const std::size_t closeAt = nextClose_[from] < to ? nextClose_[from] : kNone;
      Span group{from, closeAt == kNone ? to : closeAt};
      from = closeAt == kNone ? to : closeAt + 1;
      return group;
    }
    if (openAt > from) {
      Span group{from, openAt};
      from = openAt;
      return group;
    }
    const std::size_t closeAt =
        match_[openAt] != kNone && match_[openAt] < to ? match_[openAt] : kNone;
    Span group{openAt + 1, closeAt == kNone ? to : closeAt};
    from = closeAt == kNone ? to : closeAt + 1;
    return group;
  }

  static std::size_t bytesOf(const std::vector<std::string>& list) {
    std::size_t bytes = 0;
    for (const std::string& s : list) bytes += s.size();
    return bytes;
  }

  // The alternatives of [from, to) in list order. What the text's last
  // separated alternative or sole group expands to is found by going round
  // the loop again rather than by recursion, so brackets round brackets
  // cost nothing.
  std::vector<std::string> expand(std::size_t from, std::size_t to, int nesting) {
    if (nesting > kMaxNesting) refuse();
    // Alternatives found so far that follow the ones still to come.
    std::vector<std::string> after;
    std::vector<std::string> result;
    for (;;) {
      if (marks_[to] == marks_[from]) {
        result.emplace_back(text_.substr(from, to - from));
        break;
      }
      std::size_t s = separatorIn(from, to);
      if (s != kNone) {
        // Each alternative goes in front of those before it: the last one
        // ends up first.
        std::vector<std::string> done;
        do {
          std::vector<std::string> g = expand(from, s, nesting + 1);
          account(done.size() + g.size() + after.size(), bytesOf(done) + bytesOf(g));
          done.insert(done.begin(), std::make_move_iterator(g.begin()),
                      std::make_move_iterator(g.end()));
          from = s + 1;
          s = separatorIn(from, to);
        } while (s != kNone);
        after.insert(after.begin(), std::make_move_iterator(done.begin()),
                     std::make_move_iterator(done.end()));
        continue;
      }
      // A row of groups: multiply out, the new combinations inserted at the
      // front one by one. An empty group ends the row.
      std::size_t rest = from;
      Span first = nextGroup(rest, to);
      if (rest == to) {
        from = first.from;
        to = first.to;
        continue;
      }
      result = expand(first.from, first.to, nesting + 1);
      for (;;) {
        Span group = nextGroup(rest, to);
        if (group.to == group.from) break;
        std::vector<std::string> g = expand(group.from, group.to, nesting + 1);
        if (!g.empty() && result.size() > OrString::kMaxAlternatives / g.size()) refuse();
        account(result.size() * g.size() + after.size(),
                bytesOf(result) * g.size() + bytesOf(g) * result.size());
        std::vector<std::string> product;
        product.reserve(result.size() * g.size());
        for (const std::string& x : result)
          for (const std::string& y : g) product.push_back(x + y);
        std::reverse(product.begin(), product.end());
        result = std::move(product);
        if (rest == to) break;
      }
      break;
    }
    account(result.size() + after.size(), bytesOf(result) + bytesOf(after));
    result.insert(result.end(), std::make_move_iterator(after.begin()),
                  std::make_move_iterator(after.end()));
    return result;
  }

  std::string_view text_;
  std::string_view separators_;
  std::vector<std::size_t> marks_;     // count of bracket and listed-separator characters before i
  std::vector<long> depth_;            // opens less closes before i
  std::vector<std::size_t> nextOpen_;  // first open bracket at or after i (size when none)
  std::vector<std::size_t> nextClose_;
  std::vector<std::size_t> match_;  // an open bracket's close, kNone when unclosed
  std::map<long, std::vector<std::size_t>> separatorsAt_;  // separator positions by depth
};

}  // namespace

void OrString::setBrackets(std::string_view brackets) {
  brackets_ = brackets;
  open_ = brackets_.size() > 0 ? brackets_[0] : '\0';
  close_ = brackets_.size() > 1 ? brackets_[1] : '\0';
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
  return Syntax{separators_, open_, close_}.hasAlternatives(text_);
}

std::size_t OrString::separatorIndex() const {
  return Syntax{separators_, open_, close_}.nextSeparator(text_);
}

OrString OrString::nextGroup() {
  std::string group = Syntax{separators_, open_, close_}.nextGroup(text_);
  return withText(group);
}

std::vector<OrString> OrString::alternatives() const {
  std::vector<OrString> result;
  for (const std::string& text : Expansion(text_, separators_, open_, close_).expand()) {
    result.push_back(withText(text));
  }
  return result;
}
