// The root-object protocol shared by the program's own classes (strings,
// patterns, filters, filter lists): a numeric class identity, a class name,
// a hash, an equality test, an ordering test and a print operation.
// Two objects are "the same value" when their class numbers are equal and
// equalTo holds; string assignment uses that test to skip needless copies.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

class Object {
 public:
  virtual ~Object() = default;

  virtual std::uint16_t classNumber() const = 0;
  // Constant class-name text; nullptr for abstract classes without one.
  virtual const char* className() const = 0;
  virtual std::uint16_t hashKey() const = 0;
  virtual bool equalTo(const Object& other) const = 0;
  virtual bool sortable() const { return false; }
  virtual bool isKeyValue() const { return false; }
  // An object that contains nothing applies the function to itself.
  virtual void visitEach(const std::function<void(Object&)>& fn) { fn(*this); }
  virtual Object* firstMatching(const std::function<bool(const Object&)>& fn) {
    return fn(*this) ? this : nullptr;
  }
  virtual Object* lastMatching(const std::function<bool(const Object&)>& fn) {
    return fn(*this) ? this : nullptr;
  }
  virtual void writeTo(std::ostream& out) const = 0;
  // Meaningful only for sortable classes.
  virtual bool precedes(const Object& /*other*/) const { return false; }

  bool isSameValue(const Object& other) const {
    return classNumber() == other.classNumber() && equalTo(other);
  }
};

inline std::ostream& operator<<(std::ostream& out, const Object& object) {
  object.writeTo(out);
  return out;
}
