// A pull reader of JSON text, for reading large snapshot files quickly.
//
// The snapshot reader walks the whole file with it, so the many rows of a large database
// go straight into result sets without a document tree in between (a tree of the same text
// with nlohmann-json takes three times as long: bench/serveradmin/snapshot_load_bench).
// Strings are checked to be valid UTF-8 and their escapes decoded; numbers are read as
// integers, and a value of any kind can be passed over whole (`SkipValue`), checked as it
// goes. Every failure throws JsonError with the byte offset, never reads past the text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantorel::serveradmin {

class JsonError : public std::runtime_error {
 public:
  JsonError(size_t offset, const std::string& what);
  size_t offset() const { return offset_; }

 private:
  size_t offset_;
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  enum class Kind { kObject, kArray, kString, kNumber, kTrue, kFalse, kNull, kEnd };
  // The kind of the next value (after white space); kEnd at the end of the text.
  Kind Peek();

  void BeginObject();  // {
  // The next key of the object (and its colon), or false at its closing brace.
  bool NextKey(std::string& key);
  void BeginArray();  // [
  // Whether another element follows (consuming the comma), false at the closing bracket.
  bool NextElement();

  void ReadString(std::string& out);
  // The next string's text: a view into the text itself where the string holds no escape
  // (the common case, read without a copy), otherwise decoded into `scratch`. The view
  // lasts until `scratch` changes.
  std::string_view ReadStringView(std::string& scratch);
  int64_t ReadInteger();  // an integer without fraction or exponent
  bool ReadBool();
  void ReadNull();
  void SkipValue();  // any value, checked and passed over
  void ExpectEnd();  // nothing but white space remains

  size_t offset() const { return pos_; }
  std::string_view text() const { return text_; }
  // The value that starts at offset() was read by the caller, straight from text(), up to
  // `end` (just after its last character): the reader goes on from there.
  void ValueReadTo(size_t end) { pos_ = end < text_.size() ? end : text_.size(); }
  // A reader of the same text from `offset` (a value's first character), outside any
  // container: to read a value again that was passed over.
  JsonReader At(size_t offset) const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  void SkipSpace();
  void Expect(char c);
  void ReadLiteral(std::string_view word);
  void SkipNumber();
  uint32_t ReadHex4();
  void AppendUtf8Run(std::string& out);
  void ReadEscapedRest(std::string& out);

  std::string_view text_;
  size_t pos_ = 0;
  // Per open container: whether an element was read (a comma is then due).
  std::string stack_;  // 'o' object, 'a' array, upper case once an element has been read
  int depth_ = 0;
};

}  // namespace vantorel::serveradmin
