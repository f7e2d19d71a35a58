#include "serveradmin/snapshot/json_reader.h"

#include <fmt/format.h>

#include "base/encoding.h"

namespace vantorel::serveradmin {
namespace {
constexpr int kMaxDepth = 200;
}

JsonError::JsonError(size_t offset, const std::string& what)
    : std::runtime_error(fmt::format("at byte {}: {}", offset, what)), offset_(offset) {}

void JsonReader::Fail(const std::string& what) const { throw JsonError(pos_, what); }

void JsonReader::SkipSpace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
    ++pos_;
  }
}

void JsonReader::Expect(char c) {
  SkipSpace();
  if (pos_ >= text_.size()) Fail(fmt::format("expected '{}' but the text ends", c));
  if (text_[pos_] != c) Fail(fmt::format("expected '{}'", c));
  ++pos_;
}

JsonReader::Kind JsonReader::Peek() {
  SkipSpace();
  if (pos_ >= text_.size()) return Kind::kEnd;
  switch (text_[pos_]) {
    case '{':
      return Kind::kObject;
    case '[':
      return Kind::kArray;
    case '"':
      return Kind::kString;
    case 't':
      return Kind::kTrue;
    case 'f':
      return Kind::kFalse;
    case 'n':
      return Kind::kNull;
    default:
      if (text_[pos_] == '-' || (text_[pos_] >= '0' && text_[pos_] <= '9')) return Kind::kNumber;
      Fail("unexpected character");
  }
}

void JsonReader::BeginObject() {
  Expect('{');
  if (++depth_ > kMaxDepth) Fail("nested too deeply");
  stack_.push_back('o');
}

void JsonReader::BeginArray() {
  Expect('[');
  if (++depth_ > kMaxDepth) Fail("nested too deeply");
  stack_.push_back('a');
}

bool JsonReader::NextKey(std::string& key) {
  if (stack_.empty() || (stack_.back() != 'o' && stack_.back() != 'O')) Fail("not inside an object");
  SkipSpace();
  if (pos_ >= text_.size()) Fail("the text ends inside an object");
  if (text_[pos_] == '}') {
    ++pos_;
    stack_.pop_back();
    --depth_;
    return false;
  }
  if (stack_.back() == 'O') Expect(',');
  ReadString(key);
  Expect(':');
  stack_.back() = 'O';
  return true;
}

bool JsonReader::NextElement() {
  if (stack_.empty() || (stack_.back() != 'a' && stack_.back() != 'A')) Fail("not inside an array");
  SkipSpace();
  if (pos_ >= text_.size()) Fail("the text ends inside an array");
  if (text_[pos_] == ']') {
    ++pos_;
    stack_.pop_back();
    --depth_;
    return false;
  }
  if (stack_.back() == 'A') Expect(',');
  stack_.back() = 'A';
  return true;
}

uint32_t JsonReader::ReadHex4() {
  if (text_.size() - pos_ < 4) Fail("the text ends inside an escape");
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text_[pos_++];
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) Fail("bad \\u escape");
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

namespace {
void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// One multi-byte UTF-8 sequence starting at pos_ (its lead byte >= 0x80), checked
// (no overlong forms, no surrogates, nothing above U+10FFFF) and copied.
void JsonReader::AppendUtf8Run(std::string& out) {
  const size_t length = Utf8SequenceLength(text_, pos_);
  if (length == 0) Fail("text that is not UTF-8");
  out.append(text_.data() + pos_, length);
  pos_ += length;
}

void JsonReader::ReadString(std::string& out) {
  const std::string_view v = ReadStringView(out);
  if (v.data() != out.data()) out.assign(v);
}

std::string_view JsonReader::ReadStringView(std::string& scratch) {
  Expect('"');
  // Plain characters and checked UTF-8 sequences up to the closing quote are the string
  // as it stands; only an escape needs a copy.
  const size_t start = pos_;
  while (true) {
    size_t run = pos_;
    while (run < text_.size()) {
      const auto c = static_cast<uint8_t>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    pos_ = run;
    if (pos_ >= text_.size()) Fail("the text ends inside a string");
    const auto c = static_cast<uint8_t>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return text_.substr(start, pos_ - 1 - start);
    }
    if (c < 0x20) Fail("a control character inside a string");
    if (c == '\\') break;
    const size_t length = Utf8SequenceLength(text_, pos_);
    if (length == 0) Fail("text that is not UTF-8");
    pos_ += length;
  }
  scratch.assign(text_.data() + start, pos_ - start);
  ReadEscapedRest(scratch);
  return scratch;
}

// The rest of a string from an escape at pos_ to its closing quote, decoded onto `out`.
void JsonReader::ReadEscapedRest(std::string& out) {
  while (true) {
    // A run of plain characters is copied at once.
    size_t run = pos_;
    while (run < text_.size()) {
      const auto c = static_cast<uint8_t>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    out.append(text_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ >= text_.size()) Fail("the text ends inside a string");
    const auto c = static_cast<uint8_t>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return;
    }
    if (c < 0x20) Fail("a control character inside a string");
    if (c >= 0x80) {
      AppendUtf8Run(out);
      continue;
    }
    // An escape.
    ++pos_;
    if (pos_ >= text_.size()) Fail("the text ends inside an escape");
    const char e = text_[pos_++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        uint32_t cp = ReadHex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) Fail("a lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') Fail("a lone high surrogate");
          pos_ += 2;
          const uint32_t low = ReadHex4();
          if (low < 0xDC00 || low > 0xDFFF) Fail("a lone high surrogate");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        PutUtf8(out, cp);
        break;
      }
      default:
        Fail("a bad escape");
    }
  }
}

int64_t JsonReader::ReadInteger() {
  SkipSpace();
  const size_t start = pos_;
  bool negative = false;
  if (pos_ < text_.size() && text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') Fail("expected a number");
  if (text_[pos_] == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9')
    Fail("a number with a leading zero");
  uint64_t v = 0;
  while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
    const auto d = static_cast<uint64_t>(text_[pos_] - '0');
    if (v > (UINT64_MAX - d) / 10) Fail("a number out of range");
    v = v * 10 + d;
    ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
    pos_ = start;
    Fail("expected an integer");
  }
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (v > limit) Fail("a number out of range");
  return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

void JsonReader::ReadLiteral(std::string_view word) {
  SkipSpace();
  if (text_.substr(pos_, word.size()) != word) Fail("a bad literal");
  pos_ += word.size();
}

bool JsonReader::ReadBool() {
  const Kind k = Peek();
  if (k == Kind::kTrue) {
    ReadLiteral("true");
    return true;
  }
  if (k == Kind::kFalse) {
    ReadLiteral("false");
    return false;
  }
  Fail("expected true or false");
}

void JsonReader::ReadNull() { ReadLiteral("null"); }

// A number of JSON's grammar: an optional minus, an integer part without leading zeros, an
// optional fraction and exponent.
void JsonReader::SkipNumber() {
  SkipSpace();
  const size_t start = pos_;
  auto is_digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
  auto digits = [&] {
    if (!is_digit()) {
      pos_ = start;
      Fail("a bad number");
    }
    while (is_digit()) ++pos_;
  };
  if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
    if (is_digit()) {
      pos_ = start;
      Fail("a number with a leading zero");
    }
  } else {
    digits();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    digits();
  }
}

void JsonReader::SkipValue() {
  switch (Peek()) {
    case Kind::kObject: {
      BeginObject();
      std::string key;
      while (NextKey(key)) SkipValue();
      return;
    }
    case Kind::kArray:
      BeginArray();
      while (NextElement()) SkipValue();
      return;
    case Kind::kString: {
      std::string scratch;
      ReadStringView(scratch);
      return;
    }
    case Kind::kNumber:
      SkipNumber();
      return;
    case Kind::kTrue:
    case Kind::kFalse:
      ReadBool();
      return;
    case Kind::kNull:
      ReadNull();
      return;
    case Kind::kEnd:
      break;
  }
  Fail("the text ends where a value was expected");
}

JsonReader JsonReader::At(size_t offset) const {
  JsonReader r(text_);
  r.pos_ = offset < text_.size() ? offset : text_.size();
  return r;
}

void JsonReader::ExpectEnd() {
  SkipSpace();
  if (pos_ != text_.size()) Fail("text after the end of the snapshot");
}

}  // namespace vantorel::serveradmin
