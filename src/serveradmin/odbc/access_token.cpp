#include "serveradmin/odbc/access_token.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/error.h"
#include "base/platform.h"
#include "base/secret_memory.h"
#include "serveradmin/odbc/odbc_errors.h"

namespace vantorel::odbc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text between the blanks around it, checked; `text` is wiped whatever happens.
std::string Checked(std::string& text, const std::string& where) {
  const WipeOnExit wiped(text);
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  if (b == e) throw VError(kAccessTokenMissing, where + " is empty");
  const size_t n = e - b;
  if (n < kFewestTokenBytes || n > kMostTokenBytes)
    throw VError(kAccessTokenMalformed, where + " holds " + std::to_string(n) + " characters");
  for (size_t i = b; i < e; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7F) throw VError(kAccessTokenMalformed, where + " holds a character no token has");
  }
  return text.substr(b, n);
}

}  // namespace

std::string ReadAccessToken(const TokenSource& source, const EnvironmentReader& environment) {
  RegisterOdbcMessages();
  switch (source.kind) {
    case TokenSource::Kind::kEnvironment: {
      const std::string where = "the environment variable " + source.where;
      std::optional<std::string> value = environment(source.where.c_str());
      if (!value) throw VError(kAccessTokenMissing, where + " is not set");
      return Checked(*value, where);
    }
    case TokenSource::Kind::kFile: {
      const std::string where = "the file " + source.where;
      const std::filesystem::path path = ToPath(source.where);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) throw VError(kAccessTokenMissing, where + " is no file");
      const std::optional<bool> others = OthersMayRead(path);
      if (!others) throw VError(kAccessTokenMissing, where + " is not there");
      if (*others) throw VError(kAccessTokenNotPrivate, where + " can be read by other users");
      std::ifstream in(path, std::ios::binary);
      if (!in) throw VError(kAccessTokenMissing, where + " cannot be read");
      std::string text;
      text.reserve(4096);
      char buf[4096];
      while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (text.size() > kMostTokenBytes + 4096) break;  // far beyond any token: checked below
      }
      std::memset(buf, 0, sizeof buf);
      if (in.bad()) {
        WipeSecret(text);
        throw VError(kAccessTokenMissing, where + " cannot be read");
      }
      return Checked(text, where);
    }
    case TokenSource::Kind::kNone:
      break;
  }
  throw VError(kAccessTokenMissing, "no access token was chosen");
}

std::string AccessTokenAttribute(std::string_view token) {
  const auto size = static_cast<uint32_t>(token.size() * 2);
  std::string out(sizeof size + token.size() * 2, '\0');
  std::memcpy(out.data(), &size, sizeof size);
  for (size_t i = 0; i < token.size(); ++i) out[sizeof size + 2 * i] = token[i];
  return out;
}

}  // namespace vantorel::odbc
