// The value filters that the filter switches build their element filters
// from, as class templates:
// - ValueFilter<T>: a filter holding one value of type T; test() stays pure.
// - NumValueFilter<T>: a numeric value, used on its own as a range limit
//   (its test answers false).
// - MaskedValueFilter<T>: a numeric value with a mask; every tested value is
//   ANDed with the mask first, so masked-out parts (the wildcard parts of a
//   date or time, the unnamed attribute bits) drop out of the comparison.
// - Range<LIMIT_VALUE_T, TEST_VALUE_T>: lower and upper limits (each a
//   NumValueFilter or MaskedValueFilter), each in force only when its flag
//   is set; the concrete range classes read their value from the found item
//   and call inRange().
//
// Each object owns its value and limits; none holds a reference to anything
// else. Numeric T is an unsigned integer type: orderings compare unsigned.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/filter.h"

template <typename T>
class ValueFilter : public Filter {
 public:
  using ValueType = T;

  ValueFilter() = default;
  explicit ValueFilter(T value) : value_(value) {}

  virtual T value() const { return value_; }

 protected:
  T value_{};
};

template <typename T>
class NumValueFilter : public ValueFilter<T> {
  static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>,
                "NumValueFilter holds an unsigned integer");

 public:
  NumValueFilter() = default;
  explicit NumValueFilter(T value) : ValueFilter<T>(value) {}

  // A bare limit has no test of its own.
  bool test(const FoundItem& /*item*/) override { return false; }

  virtual void setToAll() { this->value_ = static_cast<T>(~T{}); }
  void setValue(T value) { this->value_ = value; }
};

template <typename T>
class MaskedValueFilter : public NumValueFilter<T> {
 public:
  MaskedValueFilter() = default;
  explicit MaskedValueFilter(T value, T mask = static_cast<T>(~T{}))
      : NumValueFilter<T>(value), mask_(mask) {}

  T mask() const { return mask_; }
  void setMask(T mask) { mask_ = mask; }
  // Clears bits of the mask, so those parts of a tested value drop out.
  void clearMaskBits(T bits) { mask_ = static_cast<T>(mask_ & ~bits); }

  virtual void normalize() { this->value_ = masked(this->value_); }
  virtual bool equalToValue(T x) const { return masked(x) == this->value_; }
  virtual bool valueLessThan(T x) const { return this->value_ < masked(x); }
  // The relations of a tested value x (masked) to the value.
  virtual bool isEqual(T x) const { return masked(x) == this->value_; }
  virtual bool isNotEqual(T x) const { return !isEqual(x); }
  virtual bool isAbove(T x) const { return this->value_ < masked(x); }
  virtual bool isBelow(T x) const { return !isAbove(x) && !isEqual(x); }
  virtual bool isAtOrBelow(T x) const { return !isAbove(x); }
  virtual bool isAtOrAbove(T x) const { return isAbove(x) || isEqual(x); }

 protected:
  T masked(T x) const { return static_cast<T>(x & mask_); }

  T mask_ = static_cast<T>(~T{});
};

namespace value_filter_detail {

// Is x below / above a limit? A masked limit masks x first.
template <typename T, typename X>
bool below(const NumValueFilter<T>& limit, X x) {
  return static_cast<T>(x) < limit.value();
}
template <typename T, typename X>
bool below(const MaskedValueFilter<T>& limit, X x) {
  return limit.isBelow(static_cast<T>(x));
}
template <typename T, typename X>
bool above(const NumValueFilter<T>& limit, X x) {
  return limit.value() < static_cast<T>(x);
}
template <typename T, typename X>
bool above(const MaskedValueFilter<T>& limit, X x) {
  return limit.isAbove(static_cast<T>(x));
}

}  // namespace value_filter_detail

template <typename LIMIT_VALUE_T, typename TEST_VALUE_T>
class Range : public Filter {
 public:
  // Both limits start with every value bit set and neither is in force.
  Range() {
    lowerLimit_.setToAll();
    upperLimit_.setToAll();
  }

  virtual LIMIT_VALUE_T lowerLimit() const { return lowerLimit_; }
  virtual LIMIT_VALUE_T upperLimit() const { return upperLimit_; }
  virtual void setLowerLimit(const LIMIT_VALUE_T& limit) { lowerLimit_ = limit; }
  virtual void setUpperLimit(const LIMIT_VALUE_T& limit) { upperLimit_ = limit; }
  // False when a lower limit is in force and x lies below it, or an upper
  // limit is in force and x lies above it.
  virtual bool inRange(TEST_VALUE_T x) const {
    if (hasLower && value_filter_detail::below(lowerLimit_, x)) return false;
    if (hasUpper && value_filter_detail::above(upperLimit_, x)) return false;
    return true;
  }

  bool hasLower = false;
  bool hasUpper = false;

 protected:
  LIMIT_VALUE_T upperLimit_;
  LIMIT_VALUE_T lowerLimit_;
};
