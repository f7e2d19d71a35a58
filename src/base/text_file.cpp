#include "base/text_file.h"

#include <cstdio>
#include <optional>

#include "base/encoding.h"
#include "base/error.h"

namespace vantorel {

void TextFile::Open(const std::string& path) {
  file_.Create(path);
  utf8_ = false;
}

void TextFile::WriteRaw(std::string_view text) { file_.Write(text); }

void TextFile::WriteText(std::string_view text) {
  if (!file_.IsOpen()) throw VError(err::kBadFileName, "no file is open");
  // Plain ASCII is the same bytes in every code page written and in UTF-8.
  if (IsAscii(text)) {
    file_.Write(text);
    return;
  }
  if (!utf8_) {
    if (std::optional<std::string> converted = ToSystemCodePageExactly(text)) {
      file_.Write(*converted);
      return;
    }
    SwitchToUtf8();
  }
  file_.Write(SanitizeUtf8(text));
}

void TextFile::WriteLine(std::string_view text) {
  WriteText(text);
  file_.Write("\r\n");
}

// Everything written so far was held whole by the code page; read back, it becomes the
// start of the UTF-8 file. UTF-8 never takes fewer bytes than the code page did, so the
// new text covers the old one entirely.
void TextFile::SwitchToUtf8() {
  std::FILE* f = file_.Stream();
  std::string written;
  bool ok = std::fflush(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0;
  char buffer[65536];
  size_t n = 0;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) written.append(buffer, n);
  ok = ok && std::ferror(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (!ok) throw VError(err::kDeviceIO, "cannot read back " + file_.Path());
  utf8_ = true;
  file_.Write("\xEF\xBB\xBF");
  file_.Write(FromSystemCodePage(written));
  if (notice_) notice_(file_.Path());
}

void TextFile::Close() { file_.Commit(); }

void TextFile::Discard() noexcept { file_.Discard(); }

}  // namespace vantorel
