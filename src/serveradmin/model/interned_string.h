// A string of the catalog's vocabulary, kept once for the whole process and referred to
// by one pointer: a type's name ("nvarchar", "sys"), a collation, a `type_desc`. A database
// of 100,000 columns names a few dozen types and one or two collations; as std::string each
// column would hold its own copies.
//
// It reads as a `const std::string&` (compare it, pass it on, format it) and is assigned
// from any text. Every distinct text is kept until the process ends, so only fields whose
// values repeat across a catalog are of this type, never names or definitions. Safe to make
// and read from several threads.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace vantorel::catalog {

class InternedString {
 public:
  // The empty text.
  InternedString();
  InternedString(std::string_view text) : text_(&Intern(text)) {}  // NOLINT: implicit, as std::string
  InternedString(const std::string& text) : InternedString(std::string_view(text)) {}
  InternedString(const char* text) : InternedString(std::string_view(text)) {}

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }  // NOLINT: read as a std::string
  operator std::string_view() const { return *text_; }

  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }
  const char* c_str() const { return text_->c_str(); }
  const char* data() const { return text_->data(); }
  char operator[](size_t i) const { return (*text_)[i]; }
  auto begin() const { return text_->begin(); }
  auto end() const { return text_->end(); }

  // Equal texts are the same pointer.
  friend bool operator==(const InternedString& a, const InternedString& b) { return a.text_ == b.text_; }
  friend bool operator==(const InternedString& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const InternedString& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const InternedString& a, const char* b) { return *a.text_ == b; }
  friend auto operator<=>(const InternedString& a, const InternedString& b) { return *a.text_ <=> *b.text_; }
  friend std::string operator+(const InternedString& a, std::string_view b) { return *a.text_ + std::string(b); }
  friend std::string operator+(std::string_view a, const InternedString& b) { return std::string(a) + *b.text_; }
  friend std::string operator+(const InternedString& a, const char* b) { return *a.text_ + b; }
  friend std::string operator+(const char* a, const InternedString& b) { return a + *b.text_; }
  friend std::string operator+(const InternedString& a, const std::string& b) { return *a.text_ + b; }
  friend std::string operator+(const std::string& a, const InternedString& b) { return a + *b.text_; }
  friend std::string operator+(const InternedString& a, const InternedString& b) { return *a.text_ + *b.text_; }
  friend std::string operator+(std::string&& a, const InternedString& b) { return std::move(a) + *b.text_; }
  friend std::ostream& operator<<(std::ostream& out, const InternedString& s);

 private:
  // The one kept copy of `text`.
  static const std::string& Intern(std::string_view text);

  const std::string* text_;
};

}  // namespace vantorel::catalog

template <>
struct fmt::formatter<vantorel::catalog::InternedString> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const vantorel::catalog::InternedString& s, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(std::string_view(s.str()), ctx);
  }
};
