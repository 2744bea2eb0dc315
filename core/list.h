// List: an ordered collection of root-protocol objects. Adding puts the new
// element in front, so iteration runs from the most recently added element
// to the first one added.
//
// Ownership: a new list owns its elements and deletes them when it is
// flushed or destroyed (and deletes one it removes); a list set not to own
// them only forgets them, and the caller keeps them alive. The setting is
// read at the moment of deletion, so it may be changed at any time. An
// element may be in at most one owning list, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/object.h"

class List : public Object {
 public:
  // Visits the elements front to back (most recent first). Adding to or
  // removing from the list invalidates it.
  class Iterator {
   public:
    using Base = std::vector<Object*>::const_reverse_iterator;
    explicit Iterator(Base at) : at_(at) {}
    Object* operator*() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    Base at_;
  };

  List() = default;
  explicit List(bool ownsElements) : ownsElements_(ownsElements) {}
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() override;

  // Root protocol. Two lists are equal only when they are the same list.
  std::uint16_t classNumber() const override { return 18; }
  const char* className() const override { return "List"; }
  std::uint16_t hashKey() const override;
  bool equalTo(const Object& other) const override { return this == &other; }
  void visitEach(const std::function<void(Object&)>& fn) override;
  Object* firstMatching(const std::function<bool(const Object&)>& fn) override;
  Object* lastMatching(const std::function<bool(const Object&)>& fn) override;
  // The elements in iteration order, separated by ", ".
  void writeTo(std::ostream& out) const override;

  // Puts element in front; an owning list takes it over. nullptr is ignored.
  void add(Object* element);
  std::size_t count() const { return elements_.size(); }
  bool isEmpty() const { return elements_.empty(); }
  // The most recently added element; nullptr when the list is empty.
  Object* first() const { return elements_.empty() ? nullptr : elements_.back(); }
  Iterator begin() const { return Iterator(elements_.crbegin()); }
  Iterator end() const { return Iterator(elements_.crend()); }

  // Takes element out of the list (deleting it when the list owns its
  // elements). Returns false when it is not in the list.
  bool remove(const Object* element);
  // Takes element out without deleting it, whatever the setting: the caller
  // owns it afterwards. Returns element, or nullptr when it is not here.
  Object* detach(const Object* element);
  // Empties the list, deleting the elements when it owns them.
  void flush();

  bool ownsElements() const { return ownsElements_; }
  void setOwnsElements(bool owns) { ownsElements_ = owns; }

 private:
  // Stored oldest first, so adding in front is a push_back.
  std::vector<Object*> elements_;
  bool ownsElements_ = true;
};
