// A pull reader of JSON text, for reading large snapshot files quickly.
//
// The snapshot reader walks the file with it, so the many rows of a large database go
// straight into result sets without a document tree in between; small sections are read
// as nlohmann::json values (`ReadValue`). Strings are checked to be valid UTF-8 and their
// escapes decoded; numbers are integers only where asked for. Every failure throws
// JsonError with the byte offset, never reads past the text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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
  int64_t ReadInteger();  // an integer without fraction or exponent
  bool ReadBool();
  void ReadNull();
  nlohmann::json ReadValue();  // any value, as a tree
  void ExpectEnd();            // nothing but white space remains

  size_t offset() const { return pos_; }
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  void SkipSpace();
  void Expect(char c);
  void ReadLiteral(std::string_view word);
  nlohmann::json ReadNumberValue();
  uint32_t ReadHex4();
  void AppendUtf8Run(std::string& out);

  std::string_view text_;
  size_t pos_ = 0;
  // Per open container: whether an element was read (a comma is then due).
  std::string stack_;  // 'o' object, 'a' array, upper case once an element has been read
  int depth_ = 0;
};

}  // namespace vantorel::serveradmin
