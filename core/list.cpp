#include "core/list.h"

#include <algorithm>

List::~List() { flush(); }

std::uint16_t List::hashKey() const {
  std::uint16_t h = 0;
  for (const Object* element : *this) {
    h ^= element->hashKey();
    h = static_cast<std::uint16_t>((h << 1) | (h >> 15));
  }
  return h;
}

void List::visitEach(const std::function<void(Object&)>& fn) {
  for (Object* element : *this) fn(*element);
}

Object* List::firstMatching(const std::function<bool(const Object&)>& fn) {
  for (Object* element : *this)
    if (fn(*element)) return element;
  return nullptr;
}

Object* List::lastMatching(const std::function<bool(const Object&)>& fn) {
  // Iteration runs from the back of the vector, so the last match in
  // iteration order is the first one from the front of the vector.
  for (Object* element : elements_)
    if (fn(*element)) return element;
  return nullptr;
}

void List::writeTo(std::ostream& out) const {
  const char* separator = "";
  for (const Object* element : *this) {
    out << separator << *element;
    separator = ", ";
  }
}

void List::add(Object* element) {
  if (element == nullptr) return;
  try {
    elements_.push_back(element);
  } catch (...) {
    if (ownsElements_) delete element;
    throw;
  }
}

bool List::remove(const Object* element) {
  Object* taken = detach(element);
  if (taken == nullptr) return false;
  if (ownsElements_) delete taken;
  return true;
}

Object* List::detach(const Object* element) {
  auto at = std::find(elements_.begin(), elements_.end(), element);
  if (at == elements_.end()) return nullptr;
  Object* taken = *at;
  elements_.erase(at);
  return taken;
}

void List::flush() {
  // Swap out first: an element's destructor must not see a half-emptied list.
  std::vector<Object*> doomed;
  doomed.swap(elements_);
  if (ownsElements_)
    for (Object* element : doomed) delete element;
}
