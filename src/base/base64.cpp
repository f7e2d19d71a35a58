#include "base/base64.h"

#include <climits>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
// windows.h first: wincrypt.h needs its types.
#include <wincrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace vantorel {
namespace {

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// How many '=' end the text, or -1 when it is not whole padded groups of the alphabet.
int Padding(std::string_view text) {
  if (text.size() % 4 != 0) return -1;
  size_t data = text.size();
  while (data > 0 && text.size() - data < 2 && text[data - 1] == '=') --data;
  for (size_t i = 0; i < data; ++i)
    if (!InAlphabet(text[i])) return -1;
  return static_cast<int>(text.size() - data);
}

// The libraries take int (OpenSSL) or DWORD (CryptoAPI) lengths.
void CheckLength(size_t n) {
  if (n > static_cast<size_t>(INT_MAX / 4 * 3)) throw std::length_error("value too long for Base64");
}

}  // namespace

#if defined(_WIN32)
std::string EncodeBase64(std::string_view bytes) {
  if (bytes.empty()) return {};
  CheckLength(bytes.size());
  const auto* in = reinterpret_cast<const BYTE*>(bytes.data());
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD size = 0;
  if (!CryptBinaryToStringA(in, static_cast<DWORD>(bytes.size()), flags, nullptr, &size))
    throw std::runtime_error("Base64 encoding failed");
  std::string out(size, '\0');
  if (!CryptBinaryToStringA(in, static_cast<DWORD>(bytes.size()), flags, out.data(), &size))
    throw std::runtime_error("Base64 encoding failed");
  out.resize(size);  // without the terminating zero
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (Padding(text) < 0) return std::nullopt;
  if (text.empty()) return std::string();
  CheckLength(text.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr))
    return std::nullopt;
  std::string out(size, '\0');
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(out.data()), &size, nullptr, nullptr))
    return std::nullopt;
  out.resize(size);
  return out;
}
#else
std::string EncodeBase64(std::string_view bytes) {
  CheckLength(bytes.size());
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');  // EVP_EncodeBlock ends with a zero
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  const int pad = Padding(text);
  if (pad < 0) return std::nullopt;
  CheckLength(text.size());
  std::string out(text.size() / 4 * 3, '\0');
  // The library counts the padding as decoded zero bytes; they are cut off again.
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) != out.size()) return std::nullopt;
  out.resize(out.size() - static_cast<size_t>(pad));
  return out;
}
#endif

}  // namespace vantorel
