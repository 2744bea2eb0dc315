/*
 * Checks, for each of the four pairs of answer and negated flag, that accepts() inverts test()
 * only when negated, while test() keeps its own answer.
 */
#include "core/filter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/found_item.h"

namespace {

// Returns a fixed answer, so only negated can change what accepts() returns.
class Fixed : public Filter {
 public:
  explicit Fixed(bool answer) : answer_(answer) {}
  bool test(const FoundItem&) override { return answer_; }

 private:
  bool answer_;
};

TEST(Filter, AcceptsInvertsTestWhenNegated) {
  static const struct {
    bool answer;
    bool negated;
    bool accepted;
  } cases[] = {
      {true, false, true}, {false, false, false}, {true, true, false}, {false, true, true}};
  FoundItem item;
  EXPECT_FALSE(Fixed(true).negated);  // a new filter is not negated
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("test ") + (c.answer ? "true" : "false") +
                 (c.negated ? ", negated" : ""));
    Fixed f(c.answer);
    f.negated = c.negated;
    EXPECT_EQ(f.accepts(item), c.accepted);
    EXPECT_EQ(f.test(item), c.answer);
  }
}

}  // namespace
