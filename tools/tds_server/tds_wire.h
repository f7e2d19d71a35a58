// Byte-level pieces of the TDS protocol: the token stream the test server writes and
// the little-endian reader for what clients send.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tds_reply.h"

namespace vantorel::tds {

// A malformed or unsupported client message.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Packet types.
inline constexpr uint8_t kPacketBatch = 0x01;
inline constexpr uint8_t kPacketRpc = 0x03;
inline constexpr uint8_t kPacketReply = 0x04;
inline constexpr uint8_t kPacketAttention = 0x06;
inline constexpr uint8_t kPacketTransaction = 0x0E;
inline constexpr uint8_t kPacketLogin7 = 0x10;
inline constexpr uint8_t kPacketSspi = 0x11;
inline constexpr uint8_t kPacketPrelogin = 0x12;

// DONE status bits.
inline constexpr uint16_t kDoneMore = 0x01;
inline constexpr uint16_t kDoneError = 0x02;
inline constexpr uint16_t kDoneCount = 0x10;
inline constexpr uint16_t kDoneAttention = 0x20;

class TokenWriter {
 public:
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Bytes(std::string_view b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Ucs2(std::string_view utf8);       // UTF-16LE without a length
  void BVarChar(std::string_view utf8);   // u8 character count + UTF-16LE
  void UsVarChar(std::string_view utf8);  // u16 character count + UTF-16LE
  void Collation();                       // SQL_Latin1_General_CP1_CI_AS

  void EnvChange(uint8_t type, std::string_view new_value, std::string_view old_value);
  void EnvChangeCollation();
  void Message(const ServerMessage& m, std::string_view server_name);
  void LoginAck(uint32_t tds_version_le, std::string_view program);
  void Done(uint8_t token, uint16_t status, uint16_t command, uint64_t rows);
  void ColMetadata(const std::vector<Column>& columns);
  void RowToken(const std::vector<Column>& columns, const Row& row, size_t plp_chunk);
  void RowToken(const std::vector<Column>& columns, const RowSource& source, size_t row, size_t plp_chunk);
  void ReturnStatus(int32_t status);
  void ReturnValueInt(uint16_t ordinal, std::string_view name, int32_t value);

  std::vector<uint8_t>& Data() { return out_; }

 private:
  void Value(const Column& c, const Cell& cell, size_t plp_chunk);
  void IntValue(const Column& c, int64_t v);
  void TextValue(const Column& c, std::string_view text, size_t plp_chunk);
  void Plp(std::string_view bytes, size_t chunk);
  std::vector<uint8_t> out_;
};

// Splits a message into reply packets of at most `packet_size` bytes.
std::vector<std::vector<uint8_t>> Packetize(uint8_t type, const std::vector<uint8_t>& payload, size_t packet_size);

class Reader {
 public:
  Reader(const std::vector<uint8_t>& data, size_t pos = 0) : d_(data), pos_(pos) {}
  uint8_t U8();
  uint16_t U16();
  uint16_t U16BE();
  uint32_t U32();
  uint64_t U64();
  std::string Bytes(size_t n);
  std::string Ucs2(size_t chars);  // to UTF-8
  void Skip(size_t n) { Bytes(n); }
  size_t Pos() const { return pos_; }
  void Seek(size_t p) { pos_ = p; }
  bool AtEnd() const { return pos_ >= d_.size(); }
  size_t Size() const { return d_.size(); }

 private:
  const std::vector<uint8_t>& d_;
  size_t pos_;
};

// One RPC parameter: its name and value as text (NULL absent).
struct RpcParameter {
  std::string name;
  std::optional<std::string> value;
  bool output = false;
};

// Reads one RPC parameter's TYPE_INFO and value.
RpcParameter ReadRpcParameter(Reader& r);

// "yyyy-mm-dd hh:mm:ss[.mmm]" to days since 1900-01-01 and 1/300-second ticks.
bool ParseDateTime(std::string_view text, int32_t& days, uint32_t& ticks);

}  // namespace vantorel::tds
