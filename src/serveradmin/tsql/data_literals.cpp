/*
 * Turns one value's canonical text into a T-SQL literal, checking the text against its kind before
 * any of it reaches the script. DataLiteral picks the branch by kind: numbers are checked and
 * copied, floats are decoded from hex bits and printed again, dates are matched against a digit
 * pattern, and free text goes through SafeLiteral. A variant is checked for its base type and then
 * passed through DataLiteral once more as that type. Text that fails a check ends in Bad, which
 * throws, so a caller gets a whole literal or none.
 */
#include "serveradmin/tsql/data_literals.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/error.h"
#include "serveradmin/tsql/quoting.h"
#include "serveradmin/tsql/script_builder.h"

namespace vantorel::tsql {
namespace {

using catalog::DataKind;

// Being [[noreturn]], it can stand as the last statement of functions that return a value. The
// message quotes at most the first 60 bytes of the text, so a huge value does not flood it.
[[noreturn]] void Bad(std::string_view what, std::string_view text) {
  throw VError(err::kInvalidCall, "a value read as " + std::string(what) + " is not one: '" +
                                      std::string(text.substr(0, 60)) + (text.size() > 60 ? "...'" : "'"));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The most significant digit comes first. The exact length is tested before the loop, and the
// longest form used, 16 digits, just fills 64 bits, so the shifting by 16 cannot overflow.
uint64_t HexBits(std::string_view hex, size_t digits, const char* what) {
  if (hex.size() != digits) Bad(what, hex);
  uint64_t v = 0;
  for (char c : hex) {
    if (!IsHexDigit(c)) Bad(what, hex);
    // Setting bit 0x20 lowers an uppercase letter: 'F' becomes 'f', and 'f' - 'a' + 10 is 15.
    v = v * 16 + static_cast<uint64_t>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// [-]digits[.digits]
void CheckNumber(std::string_view t, const char* what, bool fraction_allowed) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (fraction_allowed && i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Digits on either side of the point count, so "5." and ".5" pass while "-" and "." do not. A
  // plus sign, a space or an exponent stops i before the end and is refused; this matters because
  // callers write the text unquoted.
  if (digits == 0 || i != t.size()) Bad(what, t);
}

// Each character of `t` one of the pattern's: '9' a digit, any other itself. Optional
// parts are handled by the callers.
bool Shaped(std::string_view t, std::string_view pattern) {
  if (t.size() != pattern.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (pattern[i] == '9' ? !IsDigit(t[i]) : t[i] != pattern[i]) return false;
  }
  return true;
}

// "hh:mm:ss" with an optional fraction of 1 to 7 digits, from `t`'s start; its length.
std::optional<size_t> TimePart(std::string_view t) {
  if (t.size() < 8 || !Shaped(t.substr(0, 8), "99:99:99")) return std::nullopt;
  size_t i = 8;
  if (i < t.size() && t[i] == '.') {
    size_t n = 0;
    ++i;
    while (i < t.size() && IsDigit(t[i]) && n < 7) ++i, ++n;
    if (n == 0) return std::nullopt;
  }
  // An eighth fraction digit is not counted in the length, so callers must compare the length with
  // what they expect to follow; that is how they refuse it.
  return i;
}

std::string Quoted(std::string_view ascii) { return "'" + std::string(ascii) + "'"; }

std::string DateLiteral(DataKind kind, std::string_view t) {
  switch (kind) {
    case DataKind::kDate:
      if (!Shaped(t, "9999-99-99")) Bad("date", t);
      return Quoted(t);
    case DataKind::kTime: {
      const auto n = TimePart(t);
      if (!n || *n != t.size()) Bad("time", t);
      return Quoted(t);
    }
    case DataKind::kDatetime: {
      // yyyy-mm-ddThh:mm:ss[.mmm] (style 126)
      const auto n = t.size() > 11 ? TimePart(t.substr(11)) : std::nullopt;
      if (!Shaped(t.substr(0, 11), "9999-99-99T") || !n || 11 + *n != t.size()) Bad("datetime", t);
      return Quoted(t);
    }
    case DataKind::kDatetime2: {
      const auto n = t.size() > 11 ? TimePart(t.substr(11)) : std::nullopt;
      if (!Shaped(t.substr(0, 11), "9999-99-99 ") || !n || 11 + *n != t.size()) Bad("datetime2", t);
      std::string out(t);
      // Canonical datetime2 has a space at position 10 where datetime already has its T, so only
      // this character changes.
      out[10] = 'T';
      return Quoted(out);
    }
    case DataKind::kDatetimeOffset: {
      // yyyy-mm-dd hh:mm:ss[.fffffff] +hh:mm
      const auto n = t.size() > 11 ? TimePart(t.substr(11)) : std::nullopt;
      if (!Shaped(t.substr(0, 11), "9999-99-99 ") || !n) Bad("datetimeoffset", t);
      // For "2024-02-29 13:45:00.5 +01:00" the time part is 10 long, so at is 21 and the offset is
      // the 7 characters " +01:00". Its leading space is dropped below, giving
      // 2024-02-29T13:45:00.5+01:00.
      const size_t at = 11 + *n;
      const std::string_view offset = t.substr(at);
      if (offset.size() != 7 || offset[0] != ' ' || (offset[1] != '+' && offset[1] != '-') ||
          !Shaped(offset.substr(2), "99:99"))
        Bad("datetimeoffset", t);
      std::string out(t.substr(0, at));
      out[10] = 'T';
      out += offset.substr(1);
      return Quoted(out);
    }
    default:
      break;
  }
  Bad("a date", t);
}

std::string BinaryLiteral(std::string_view hex, const char* what) {
  // An odd count would leave half a byte. Empty text passes and gives 0x, the empty binary value.
  if (hex.size() % 2 != 0) Bad(what, hex);
  for (char c : hex)
    if (!IsHexDigit(c)) Bad(what, hex);
  std::string out = "0x";
  for (char c : hex) out += static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  return out;
}

std::string FloatLiteral(double d) {
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same double: 0.1
  // gives 1e-01, then 1E-01. The exponent matters too, since the server takes a plain 0.1 as
  // decimal, not float.
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string RealLiteral(float f) {
  // The shortest digits of the float, read back as the server reads a literal: as a
  // double, then rounded to real. Nine digits always come back; fewer where they do.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  // The shortest digits are promised to come back only when parsed straight to float. Going
  // through a double rounds twice and may land on a neighbouring float, so that path is tried
  // here, and on a mismatch %.8e writes one digit before the point and eight after, nine in all.
  if (static_cast<float>(std::strtod(s.c_str(), nullptr)) != f) {
    std::snprintf(buf, sizeof buf, "%.8e", static_cast<double>(f));
    s = buf;
  }
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

// A variant's base type: a type name this program knows, with an optional (n) or (p,s).
std::optional<DataKind> CheckedBaseType(std::string_view decl, std::string& name_out) {
  const size_t open = decl.find('(');
  name_out = std::string(decl.substr(0, open));
  const auto kind = catalog::DataKindOfType(name_out);
  // These kinds cannot be stored in a sql_variant. Refusing kVariant also keeps DataLiteral's call
  // to itself one level deep.
  if (!kind || *kind == DataKind::kVariant || *kind == DataKind::kXml || *kind == DataKind::kHierarchyid ||
      *kind == DataKind::kGeography || *kind == DataKind::kGeometry)
    return std::nullopt;
  if (open == std::string_view::npos) return kind;
  std::string_view args = decl.substr(open + 1);
  if (args.empty() || args.back() != ')') return std::nullopt;
  args.remove_suffix(1);
  // In "decimal(10,2)" args is now "10,2" and each side of the comma must be 1 to 5 digits. "max"
  // fails that test, and so does a second comma, which stays in the right-hand part.
  const size_t comma = args.find(',');
  auto digits = [](std::string_view d) {
    if (d.empty() || d.size() > 5) return false;
    for (char c : d)
      if (!IsDigit(c)) return false;
    return true;
  };
  if (!digits(args.substr(0, comma))) return std::nullopt;
  if (comma != std::string_view::npos && !digits(args.substr(comma + 1))) return std::nullopt;
  return kind;
}

}  // namespace

double FloatFromCanonical(std::string_view hex) {
  const double d = std::bit_cast<double>(HexBits(hex, 16, "float"));
  if (!std::isfinite(d)) Bad("float", hex);
  return d;
}

float RealFromCanonical(std::string_view hex) {
  const float f = std::bit_cast<float>(static_cast<uint32_t>(HexBits(hex, 8, "real")));
  if (!std::isfinite(f)) Bad("real", hex);
  return f;
}

std::string DataLiteral(DataKind kind, const catalog::DataValue& v) {
  // Decided before the kind is looked at, so the text and base type of a null value are not
  // checked.
  if (v.null) return "NULL";
  const std::string_view t = v.text;
  switch (kind) {
    case DataKind::kInteger:
      CheckNumber(t, "an integer", false);
      return std::string(t);
    case DataKind::kBit:
      if (t != "0" && t != "1") Bad("bit", t);
      return std::string(t);
    case DataKind::kDecimal:
      CheckNumber(t, "decimal", true);
      return std::string(t);
    case DataKind::kMoney:
      CheckNumber(t, "money", true);
      return std::string(t);
    case DataKind::kFloat:
      return FloatLiteral(FloatFromCanonical(t));
    case DataKind::kReal:
      return RealLiteral(RealFromCanonical(t));
    case DataKind::kDate:
    case DataKind::kTime:
    case DataKind::kDatetime2:
    case DataKind::kDatetimeOffset:
    case DataKind::kDatetime:
      return DateLiteral(kind, t);
    case DataKind::kText:
    case DataKind::kXml:
      return SafeLiteral(t);
    case DataKind::kBinary:
      return BinaryLiteral(t, "binary");
    case DataKind::kGuid: {
      bool ok = t.size() == 36;
      for (size_t i = 0; ok && i < t.size(); ++i)
        ok = (i == 8 || i == 13 || i == 18 || i == 23) ? t[i] == '-' : IsHexDigit(t[i]);
      if (!ok) Bad("uniqueidentifier", t);
      return Quoted(t);
    }
    case DataKind::kHierarchyid:
      return "CAST(" + SafeLiteral(t) + " AS hierarchyid)";
    case DataKind::kGeography:
      return "CAST(" + BinaryLiteral(t, "geography") + " AS geography)";
    case DataKind::kGeometry:
      return "CAST(" + BinaryLiteral(t, "geometry") + " AS geometry)";
    case DataKind::kVariant: {
      std::string name;
      const auto base = CheckedBaseType(v.base_type, name);
      // The base type is written into the CAST unquoted, so it has to pass this check before the
      // return below uses it.
      if (!base) Bad("a sql_variant's base type", v.base_type);
      catalog::DataValue inner;
      inner.null = false;
      inner.text = v.text;
      return "CAST(" + DataLiteral(*base, inner) + " AS " + std::string(v.base_type) + ")";
    }
  }
  Bad("a value", t);
}

}  // namespace vantorel::tsql
