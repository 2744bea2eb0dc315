/*
 * Exercises List through Tracked elements, whose shared live counter shows exactly which elements
 * a list deleted on flush, destruction or remove. The tests cover front insertion, the ownership
 * setting being read only when deleting, remove against detach, and visiting, matching and writing
 * in iteration order. Each test owns its counter, so a leaked or doubly deleted element shows up
 * as a wrong count.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An element that counts how many of its kind are alive, so a test sees
// exactly which elements a list deleted.
class Tracked : public Object {
 public:
  // The counter rises here and falls in the destructor, so alive must outlive every Tracked that
  // points at it.
  Tracked(std::string name, int* alive) : name_(std::move(name)), alive_(alive) { ++*alive_; }
  ~Tracked() override { --*alive_; }
  std::uint16_t classNumber() const override { return 1; }
  const char* className() const override { return "Tracked"; }
  // The name length is enough to meet the hash protocol; no test here reads it.
  std::uint16_t hashKey() const override { return static_cast<std::uint16_t>(name_.size()); }
  bool equalTo(const Object& other) const override { return this == &other; }
  void writeTo(std::ostream& out) const override { out << name_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int* alive_;
};

// Concatenates names in iteration order; the cast assumes every element is a Tracked.
std::string names(const List& list) {
  std::string out;
  for (const Object* element : list) out += static_cast<const Tracked*>(element)->name();
  return out;
}

TEST(List, AddsInFront) {
  int alive = 0;
  List list;
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.first(), nullptr);
  EXPECT_EQ(list.begin(), list.end());
  // Added a, b, c, so iteration gives "cba"; the nullptr added next is ignored, leaving a count of
  // 3.
  for (const char* n : {"a", "b", "c"}) list.add(new Tracked(n, &alive));
  list.add(nullptr);
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(names(list), "cba");
  EXPECT_EQ(static_cast<Tracked*>(list.first())->name(), "c");
}

TEST(List, OwnershipDecidesWhatIsDeleted) {
  static const struct {
    bool owns;
    int aliveAfterFlush;
  } cases[] = {{true, 0}, {false, 2}};
  // Owning: the flush deletes b and d, leaving only a alive. Not owning: all three stay alive, so
  // alive is 1 + 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owns ? "owning" : "not owning");
    int alive = 0;
    Tracked a("a", &alive);  // a non-owning list may hold objects on the stack
    {
      List list(c.owns);
      Tracked* b = new Tracked("b", &alive);
      Tracked* d = new Tracked("d", &alive);
      // Only the non-owning list gets the stack object, since an owning flush would delete it.
      if (!c.owns) list.add(&a);
      list.add(b);
      list.add(d);
      list.flush();
      EXPECT_EQ(list.count(), 0u);
      EXPECT_EQ(alive, 1 + c.aliveAfterFlush);
      if (!c.owns) {
        delete b;
        delete d;
      }
    }
    EXPECT_EQ(alive, 1);
  }
}

TEST(List, DestructionDeletesOwnedElements) {
  int alive = 0;
  {
    List list;
    list.add(new Tracked("a", &alive));
    list.add(new Tracked("b", &alive));
  }
  EXPECT_EQ(alive, 0);

  Tracked kept("k", &alive);
  {
    List list;
    list.add(&kept);
    // Switched off after the add; the destructor reads false and leaves kept alone, so deleting a
    // stack object is avoided.
    list.setOwnsElements(false);  // the setting counts when deleting, not when adding
  }
  EXPECT_EQ(alive, 1);
}

TEST(List, RemovesOneElement) {
  int alive = 0;
  List list;
  Tracked* a = new Tracked("a", &alive);
  Tracked* b = new Tracked("b", &alive);
  Tracked* c = new Tracked("c", &alive);
  list.add(a);
  list.add(b);
  list.add(c);

  EXPECT_TRUE(list.remove(b));  // an owning list deletes what it removes
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(names(list), "ca");
  // b is already gone; detach compares pointers only and reports false without touching it.
  EXPECT_FALSE(list.remove(b));
  Tracked outsider("x", &alive);
  EXPECT_FALSE(list.remove(&outsider));

  EXPECT_EQ(list.detach(c), c);  // detach hands the element back undeleted
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(names(list), "a");
  delete c;

  // With ownership off, remove only forgets a, so the test deletes it itself.
  list.setOwnsElements(false);
  EXPECT_TRUE(list.remove(a));
  EXPECT_EQ(alive, 2);
  EXPECT_TRUE(list.isEmpty());
  delete a;
}

TEST(List, VisitsAndMatchesInIterationOrder) {
  int alive = 0;
  List list;
  for (const char* n : {"a", "bb", "c", "dd"}) list.add(new Tracked(n, &alive));
  std::string visited;
  list.visitEach([&](Object& o) { visited += static_cast<Tracked&>(o).name() + " "; });
  EXPECT_EQ(visited, "dd c bb a ");
  auto isShort = [](const Object& o) { return static_cast<const Tracked&>(o).name().size() == 1; };
  auto isNone = [](const Object&) { return false; };
  // Iteration order is dd, c, bb, a: the first one-letter name is c and the last is a.
  EXPECT_EQ(static_cast<Tracked*>(list.firstMatching(isShort))->name(), "c");
  EXPECT_EQ(static_cast<Tracked*>(list.lastMatching(isShort))->name(), "a");
  EXPECT_EQ(list.firstMatching(isNone), nullptr);
  EXPECT_EQ(list.lastMatching(isNone), nullptr);

  std::ostringstream out;
  // The elements come out in iteration order, joined by ", ".
  out << list;
  EXPECT_EQ(out.str(), "dd, c, bb, a");
}

}  // namespace
