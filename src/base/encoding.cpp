#include "base/encoding.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <cerrno>
#include <cstring>
#endif

namespace vantorel {

size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: a byte of 0x80 or more sets its top bit.
  constexpr uint64_t kHigh = 0x8080808080808080u;
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 32; p += 32, n -= 32) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) return false;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

namespace {

std::string& CodePageOverride() {
  static std::string code_page;
  return code_page;
}

#if defined(_WIN32)
UINT WindowsCodePage() {
  if (!CodePageOverride().empty()) return static_cast<UINT>(std::stoul(CodePageOverride()));
  return GetACP();
}

std::wstring Wide(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}
#else
// The locale's encoding (or the test's), or empty when it is UTF-8 or plain ASCII: a
// process left in the "C" locale by a scheduler writes UTF-8.
std::string PosixCodeSet() {
  if (!CodePageOverride().empty()) {
    const std::string& c = CodePageOverride();
    return c == "UTF-8" ? std::string() : c;
  }
  static const std::string code_set = [] {
    const char* cs = nl_langinfo(CODESET);
    if (cs == nullptr) return std::string();
    const std::string c(cs);
    if (c == "UTF-8" || c == "utf8" || c == "ANSI_X3.4-1968" || c == "ASCII") return std::string();
    return c;
  }();
  return code_set;
}

// Converts the whole text with iconv, or gives nullopt when one character cannot be.
std::optional<std::string> Iconv(const std::string& to, const std::string& from, std::string_view text) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* inp = const_cast<char*>(text.data());
  size_t inleft = text.size();
  char* outp = out.data();
  size_t outleft = out.size();
  const bool ok = iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &outp, &outleft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - outleft);
  return out;
}
#endif

}  // namespace

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      out.push_back('?');
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

void SetCodePageForTesting(std::string code_page) { CodePageOverride() = std::move(code_page); }

bool SystemCodePageIsUtf8() {
#if defined(_WIN32)
  return WindowsCodePage() == CP_UTF8;
#else
  return PosixCodeSet().empty();
#endif
}

std::optional<std::string> ToSystemCodePageExactly(std::string_view utf8) {
  // Plain ASCII is the same in every code page we write.
  if (IsAscii(utf8)) return std::string(utf8);
  const std::string clean = SanitizeUtf8(utf8);
  if (SystemCodePageIsUtf8()) return clean;
#if defined(_WIN32)
  const std::wstring w = Wide(CP_UTF8, clean);
  // No best fit ("a" for "\xC3\xA4"): a character without a byte of its own counts as
  // lost, and only then is a default character used. (A UTF-8 code page takes neither
  // the flag nor the default character; it never gets here.)
  BOOL lost = FALSE;
  const int len = WideCharToMultiByte(WindowsCodePage(), WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                      nullptr, 0, nullptr, &lost);
  if (len <= 0 || lost) return std::nullopt;
  std::string out(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(WindowsCodePage(), WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(), len,
                      nullptr, &lost);
  if (lost) return std::nullopt;
  return out;
#else
  return Iconv(PosixCodeSet(), "UTF-8", clean);
#endif
}

std::string FromSystemCodePage(std::string_view text) {
  if (IsAscii(text) || SystemCodePageIsUtf8()) return SanitizeUtf8(text);
#if defined(_WIN32)
  const std::wstring w = Wide(WindowsCodePage(), text);
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
#else
  return SanitizeUtf8(Iconv("UTF-8", PosixCodeSet(), text).value_or(std::string(text)));
#endif
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    const auto c0 = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = n == 1 ? c0 : n == 2 ? (c0 & 0x1Fu) : n == 3 ? (c0 & 0x0Fu) : (c0 & 0x07u);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace vantorel
