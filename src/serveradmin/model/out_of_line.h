// An optional value kept outside its struct: read and written as std::optional<T>, but
// one pointer wide where it is absent, for the fields most objects of a kind leave empty
// (a column's identity seed or computed definition, a spatial index's grid). A model of
// 100,000 columns would otherwise carry room for all of them in every column.
//
// Copies copy the value; a moved-from one is empty.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantorel::catalog {

template <class T>
class OutOfLine;

namespace out_of_line_detail {
// A plain value compared with one: neither another OutOfLine, nor nullopt, nor an optional.
template <class U, class T>
concept ComparableWith =
    !std::is_same_v<std::remove_cvref_t<U>, OutOfLine<T>> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
    !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>;
// What a value is made from.
template <class U, class T>
concept ValueOf = std::is_constructible_v<T, U&&> && ComparableWith<U, T>;
}  // namespace out_of_line_detail

template <class T>
class OutOfLine {
 public:
  using value_type = T;

  OutOfLine() = default;
  OutOfLine(std::nullopt_t) {}  // NOLINT: as std::optional
  template <out_of_line_detail::ValueOf<T> U = T>
  OutOfLine(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT: as std::optional
  OutOfLine(const std::optional<T>& value) {                                     // NOLINT: as std::optional
    if (value) value_ = std::make_unique<T>(*value);
  }
  OutOfLine(std::optional<T>&& value) {  // NOLINT: as std::optional
    if (value) value_ = std::make_unique<T>(std::move(*value));
  }
  OutOfLine(const OutOfLine& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  OutOfLine(OutOfLine&&) noexcept = default;
  OutOfLine& operator=(const OutOfLine& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  OutOfLine& operator=(OutOfLine&&) noexcept = default;
  OutOfLine& operator=(std::nullopt_t) {
    value_.reset();
    return *this;
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return value_ != nullptr; }
  // As std::optional: only for a value that is there.
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  const T& value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    value_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *value_;
  }
  void reset() { value_.reset(); }
  // The value as a std::optional, copied.
  std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

  friend bool operator==(const OutOfLine& a, std::nullopt_t) { return !a.value_; }
  friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return *a.value_ == *b.value_;
  }
  friend bool operator==(const OutOfLine& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a.value_ || *a.value_ == *b);
  }
  template <out_of_line_detail::ComparableWith<T> U>
  friend bool operator==(const OutOfLine& a, const U& b) {
    return a.value_ && *a.value_ == b;
  }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace vantorel::catalog
