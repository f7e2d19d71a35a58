#include "tds_wire.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/encoding.h"

namespace vantorel::tds {

void TokenWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}
void TokenWriter::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v));
  U16(static_cast<uint16_t>(v >> 16));
}
void TokenWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}

void TokenWriter::Ucs2(std::string_view utf8) {
  for (char16_t c : Utf8ToUtf16(utf8)) U16(static_cast<uint16_t>(c));
}

void TokenWriter::BVarChar(std::string_view utf8) {
  const std::u16string w = Utf8ToUtf16(utf8);
  const size_t n = std::min<size_t>(w.size(), 255);
  U8(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) U16(static_cast<uint16_t>(w[i]));
}

void TokenWriter::UsVarChar(std::string_view utf8) {
  const std::u16string w = Utf8ToUtf16(utf8);
  const size_t n = std::min<size_t>(w.size(), 65535);
  U16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) U16(static_cast<uint16_t>(w[i]));
}

void TokenWriter::Collation() {
  static const uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};
  out_.insert(out_.end(), kCollation, kCollation + 5);
}

void TokenWriter::EnvChange(uint8_t type, std::string_view new_value, std::string_view old_value) {
  TokenWriter body;
  body.U8(type);
  body.BVarChar(new_value);
  body.BVarChar(old_value);
  U8(0xE3);
  U16(static_cast<uint16_t>(body.out_.size()));
  out_.insert(out_.end(), body.out_.begin(), body.out_.end());
}

void TokenWriter::EnvChangeCollation() {
  U8(0xE3);
  U16(1 + 1 + 5 + 1);
  U8(7);
  U8(5);
  Collation();
  U8(0);
}

void TokenWriter::Message(const ServerMessage& m, std::string_view server_name) {
  TokenWriter body;
  body.U32(static_cast<uint32_t>(m.number));
  body.U8(m.state);
  body.U8(m.severity);
  body.UsVarChar(m.text);
  body.BVarChar(server_name);
  body.BVarChar("");
  body.U32(1);
  U8(m.is_error ? 0xAA : 0xAB);
  U16(static_cast<uint16_t>(body.out_.size()));
  out_.insert(out_.end(), body.out_.begin(), body.out_.end());
}

void TokenWriter::LoginAck(uint32_t tds_version_le, std::string_view program) {
  TokenWriter body;
  body.U8(0x01);
  body.U8(static_cast<uint8_t>(tds_version_le >> 24));
  body.U8(static_cast<uint8_t>(tds_version_le >> 16));
  body.U8(static_cast<uint8_t>(tds_version_le >> 8));
  body.U8(static_cast<uint8_t>(tds_version_le));
  body.BVarChar(program);
  body.U8(16);
  body.U8(0);
  body.U8(0x10);
  body.U8(0x00);
  U8(0xAD);
  U16(static_cast<uint16_t>(body.out_.size()));
  out_.insert(out_.end(), body.out_.begin(), body.out_.end());
}

void TokenWriter::Done(uint8_t token, uint16_t status, uint16_t command, uint64_t rows) {
  U8(token);
  U16(status);
  U16(command);
  U64(rows);
}

void TokenWriter::ColMetadata(const std::vector<Column>& columns) {
  U8(0x81);
  U16(static_cast<uint16_t>(columns.size()));
  for (const Column& c : columns) {
    U32(0);                             // user type
    U16(c.nullable ? 0x0001 : 0x0000);  // flags
    switch (c.type) {
      case ColumnType::Int:
        U8(0x26);
        U8(4);
        break;
      case ColumnType::BigInt:
        U8(0x26);
        U8(8);
        break;
      case ColumnType::Bit:
        U8(0x68);
        U8(1);
        break;
      case ColumnType::NVarChar:
        U8(0xE7);
        U16(static_cast<uint16_t>(std::clamp(c.length, 1, 4000) * 2));
        Collation();
        break;
      case ColumnType::NVarCharMax:
        U8(0xE7);
        U16(0xFFFF);
        Collation();
        break;
      case ColumnType::VarBinaryMax:
        U8(0xA5);
        U16(0xFFFF);
        break;
      case ColumnType::DateTime:
        U8(0x6F);
        U8(8);
        break;
    }
    BVarChar(c.name);
  }
}

void TokenWriter::Plp(std::string_view bytes, size_t chunk) {
  U64(bytes.size());
  chunk = std::max<size_t>(chunk, 1);
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    const size_t n = std::min(chunk, bytes.size() - i);
    U32(static_cast<uint32_t>(n));
    Bytes(bytes.substr(i, n));
  }
  U32(0);
}

void TokenWriter::IntValue(const Column& c, int64_t v) {
  switch (c.type) {
    case ColumnType::Int:
      U8(4);
      U32(static_cast<uint32_t>(static_cast<int32_t>(v)));
      return;
    case ColumnType::BigInt:
      U8(8);
      U64(static_cast<uint64_t>(v));
      return;
    case ColumnType::Bit:
      U8(1);
      U8(v != 0 ? 1 : 0);
      return;
    default:
      TextValue(c, std::to_string(v), 1 << 20);
      return;
  }
}

void TokenWriter::TextValue(const Column& c, std::string_view text, size_t plp_chunk) {
  switch (c.type) {
    case ColumnType::Int:
    case ColumnType::BigInt: {
      long long v = 0;
      std::from_chars(text.data(), text.data() + text.size(), v);
      IntValue(c, v);
      return;
    }
    case ColumnType::Bit:
      IntValue(c, text == "0" || text == "false" || text.empty() ? 0 : 1);
      return;
    case ColumnType::NVarChar: {
      std::u16string w = Utf8ToUtf16(text);
      w.resize(std::min<size_t>(w.size(), static_cast<size_t>(std::clamp(c.length, 1, 4000))));
      U16(static_cast<uint16_t>(w.size() * 2));
      for (char16_t ch : w) U16(static_cast<uint16_t>(ch));
      return;
    }
    case ColumnType::NVarCharMax: {
      TokenWriter wide;
      wide.Ucs2(text);
      Plp(std::string_view(reinterpret_cast<const char*>(wide.out_.data()), wide.out_.size()), plp_chunk);
      return;
    }
    case ColumnType::VarBinaryMax:
      Plp(text, plp_chunk);
      return;
    case ColumnType::DateTime: {
      int32_t days = 0;
      uint32_t ticks = 0;
      if (!ParseDateTime(text, days, ticks)) {
        U8(0);
        return;
      }
      U8(8);
      U32(static_cast<uint32_t>(days));
      U32(ticks);
      return;
    }
  }
}

void TokenWriter::Value(const Column& c, const Cell& cell, size_t plp_chunk) {
  if (!cell) {
    switch (c.type) {
      case ColumnType::Int:
      case ColumnType::BigInt:
      case ColumnType::Bit:
      case ColumnType::DateTime:
        U8(0);
        return;
      case ColumnType::NVarChar:
        U16(0xFFFF);
        return;
      case ColumnType::NVarCharMax:
      case ColumnType::VarBinaryMax:
        U64(~0ull);
        return;
    }
  }
  TextValue(c, *cell, plp_chunk);
}

void TokenWriter::RowToken(const std::vector<Column>& columns, const Row& row, size_t plp_chunk) {
  U8(0xD1);
  for (size_t i = 0; i < columns.size(); ++i) Value(columns[i], i < row.size() ? row[i] : Cell{}, plp_chunk);
}

void TokenWriter::RowToken(const std::vector<Column>& columns, const RowSource& source, size_t row, size_t plp_chunk) {
  U8(0xD1);
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    if (source.IsNull(row, i)) {
      Value(c, Cell{}, plp_chunk);
    } else if (c.type == ColumnType::Int || c.type == ColumnType::BigInt || c.type == ColumnType::Bit) {
      IntValue(c, source.Int(row, i));
    } else {
      TextValue(c, source.Text(row, i), plp_chunk);
    }
  }
}

void TokenWriter::ReturnStatus(int32_t status) {
  U8(0x79);
  U32(static_cast<uint32_t>(status));
}

void TokenWriter::ReturnValueInt(uint16_t ordinal, std::string_view name, int32_t value) {
  U8(0xAC);
  U16(ordinal);
  BVarChar(name);
  U8(0x01);  // output parameter
  U32(0);
  U16(0x0001);
  U8(0x26);
  U8(4);
  U8(4);
  U32(static_cast<uint32_t>(value));
}

std::vector<std::vector<uint8_t>> Packetize(uint8_t type, const std::vector<uint8_t>& payload, size_t packet_size) {
  std::vector<std::vector<uint8_t>> packets;
  const size_t room = std::max<size_t>(packet_size, 512) - 8;
  size_t pos = 0;
  uint8_t id = 1;
  do {
    const size_t n = std::min(room, payload.size() - pos);
    const bool last = pos + n >= payload.size();
    std::vector<uint8_t> p;
    p.reserve(n + 8);
    const size_t len = n + 8;
    p.push_back(type);
    p.push_back(last ? 0x01 : 0x00);
    p.push_back(static_cast<uint8_t>(len >> 8));
    p.push_back(static_cast<uint8_t>(len));
    p.push_back(0);
    p.push_back(0x33);  // SPID 51
    p.push_back(id++);
    p.push_back(0);
    p.insert(p.end(), payload.begin() + static_cast<long>(pos), payload.begin() + static_cast<long>(pos + n));
    packets.push_back(std::move(p));
    pos += n;
  } while (pos < payload.size());
  return packets;
}

uint8_t Reader::U8() {
  if (pos_ + 1 > d_.size()) throw ProtocolError("message too short");
  return d_[pos_++];
}
uint16_t Reader::U16() {
  const uint16_t lo = U8();
  return static_cast<uint16_t>(lo | (U8() << 8));
}
uint16_t Reader::U16BE() {
  const uint16_t hi = U8();
  return static_cast<uint16_t>((hi << 8) | U8());
}
uint32_t Reader::U32() {
  const uint32_t lo = U16();
  return lo | (static_cast<uint32_t>(U16()) << 16);
}
uint64_t Reader::U64() {
  const uint64_t lo = U32();
  return lo | (static_cast<uint64_t>(U32()) << 32);
}
std::string Reader::Bytes(size_t n) {
  if (pos_ + n > d_.size()) throw ProtocolError("message too short");
  std::string s(reinterpret_cast<const char*>(d_.data() + pos_), n);
  pos_ += n;
  return s;
}
std::string Reader::Ucs2(size_t chars) {
  const std::string raw = Bytes(chars * 2);
  std::u16string w(chars, u'\0');
  for (size_t i = 0; i < chars; ++i)
    w[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
  return Utf16ToUtf8(w);
}

namespace {

std::string Utf16BytesToUtf8(const std::string& raw) {
  std::u16string w(raw.size() / 2, u'\0');
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
  return Utf16ToUtf8(w);
}

std::optional<std::string> ReadPlp(Reader& r) {
  const uint64_t total = r.U64();
  if (total == ~0ull) return std::nullopt;
  std::string out;
  for (;;) {
    const uint32_t n = r.U32();
    if (n == 0) break;
    out += r.Bytes(n);
  }
  return out;
}

std::string IntegerText(const std::string& bytes) {
  int64_t v = 0;
  for (size_t i = bytes.size(); i-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[i]);
  // Sign-extend shorter integers (tinyint stays unsigned).
  if (bytes.size() == 2) v = static_cast<int16_t>(v);
  if (bytes.size() == 4) v = static_cast<int32_t>(v);
  return std::to_string(v);
}

}  // namespace

RpcParameter ReadRpcParameter(Reader& r) {
  RpcParameter p;
  const uint8_t name_len = r.U8();
  p.name = r.Ucs2(name_len);
  p.output = (r.U8() & 0x01) != 0;
  const uint8_t type = r.U8();
  switch (type) {
    case 0x30:  // tinyint, smallint, int, bigint (fixed)
    case 0x34:
    case 0x38:
    case 0x7F: {
      const size_t n = type == 0x30 ? 1 : type == 0x34 ? 2 : type == 0x38 ? 4 : 8;
      p.value = IntegerText(r.Bytes(n));
      return p;
    }
    case 0x32:  // bit
      p.value = r.U8() ? "1" : "0";
      return p;
    case 0x26:    // intn
    case 0x68: {  // bitn
      r.U8();
      const uint8_t n = r.U8();
      if (n == 0) return p;
      const std::string b = r.Bytes(n);
      p.value = type == 0x68 ? (b[0] ? "1" : "0") : IntegerText(b);
      return p;
    }
    case 0x6D:  // floatn, moneyn, datetimen, guid: raw bytes
    case 0x6E:
    case 0x6F:
    case 0x24: {
      r.U8();
      const uint8_t n = r.U8();
      if (n) p.value = r.Bytes(n);
      return p;
    }
    case 0xE7:  // nvarchar, nchar
    case 0xEF:
    case 0xA7:  // varchar, char
    case 0xAF:
    case 0xA5:  // varbinary, binary
    case 0xAD: {
      const uint16_t max = r.U16();
      const bool character = type == 0xE7 || type == 0xEF || type == 0xA7 || type == 0xAF;
      if (character) r.Skip(5);
      std::optional<std::string> raw;
      if (max == 0xFFFF) {
        raw = ReadPlp(r);
      } else {
        const uint16_t n = r.U16();
        if (n != 0xFFFF) raw = r.Bytes(n);
      }
      if (raw && (type == 0xE7 || type == 0xEF)) raw = Utf16BytesToUtf8(*raw);
      p.value = raw;
      return p;
    }
    case 0x63:  // ntext, text, image
    case 0x23:
    case 0x22: {
      r.U32();
      if (type != 0x22) r.Skip(5);
      const uint32_t n = r.U32();
      if (n == 0xFFFFFFFFu) return p;
      std::string raw = r.Bytes(n);
      p.value = type == 0x63 ? Utf16BytesToUtf8(raw) : raw;
      return p;
    }
    default:
      throw ProtocolError("unsupported parameter type " + std::to_string(type));
  }
}

bool ParseDateTime(std::string_view text, int32_t& days, uint32_t& ticks) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  const std::string t(text);
  const int n = std::sscanf(t.c_str(), "%d-%d-%d%*[ T]%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
  if (n < 3) return false;
  days = static_cast<int32_t>(DaysFromCivil(y, mo, d) - DaysFromCivil(1900, 1, 1));
  const uint64_t millis = ((static_cast<uint64_t>(h) * 60 + mi) * 60 + s) * 1000 + ms;
  ticks = static_cast<uint32_t>((millis * 300 + 500) / 1000);
  return true;
}

}  // namespace vantorel::tds
