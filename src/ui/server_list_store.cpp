#include "ui/server_list_store.h"

#include <filesystem>
#include <memory>

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "base/owner_only_files.h"
#include "base/platform.h"
#include "ui/ignored_failure.h"
#include "ui/saved_server_logins.h"

namespace vantorel {
namespace {

constexpr const char* kOrganisation = "Vantorel";
constexpr const char* kApplication = "Vantorel";
constexpr const char* kSection = "Servers";
constexpr const char* kSignInSection = "SignIn";
constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

void AppendEscaped(QString& out, unsigned char byte) {
  out += QChar('%');
  out += QChar(kHex[byte >> 4]);
  out += QChar(kHex[byte & 0xF]);
}

// Reads back "%XX" escapes; any other character stands for its UTF-8 bytes.
std::string Unescape(const QString& text) {
  std::string out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QChar('%') && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
      continue;
    }
    // A surrogate pair is one character of two code units.
    qsizetype n = 1;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) n = 2;
    out += text.mid(i, n).toUtf8().toStdString();
    i += n - 1;
  }
  return out;
}

std::unique_ptr<QSettings> OpenSettings(const std::string& ini_path) {
  if (ini_path.empty()) return std::make_unique<QSettings>(kOrganisation, kApplication);
  return std::make_unique<QSettings>(QString::fromStdString(ini_path), QSettings::IniFormat);
}

// The file holds which login the user takes to which server: readable by its owner
// only. (The Windows registry keeps the user's settings private already.)
void KeepPrivate(const QSettings& settings) {
#if defined(_WIN32)
  if (settings.format() != QSettings::IniFormat) return;
#endif
  IgnoreFailure("restricting the saved servers to their owner", [&] {
    const std::filesystem::path path = ToPath(settings.fileName().toStdString());
    if (std::filesystem::exists(path)) RestrictToOwner(path);
  });
}

// The settings file's directory, made owner-only when it does not exist yet.
void PrepareDirectory(const QSettings& settings) {
#if defined(_WIN32)
  if (settings.format() != QSettings::IniFormat) return;
#endif
  try {
    MakeOwnerOnlyDirectory(ToPath(settings.fileName().toStdString()).parent_path());
  } catch (...) {
  }
}

}  // namespace

ServerListStore::ServerListStore() = default;
ServerListStore::ServerListStore(std::string ini_path) : ini_path_(std::move(ini_path)) {}

QString ServerListStore::EscapeKey(std::string_view name) {
  // Escape the separators and control bytes, keep the rest as UTF-8 text.
  std::string kept;
  QString out;
  auto flush = [&] {
    out += QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
    kept.clear();
  };
  for (char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '%' || byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F) {
      flush();
      AppendEscaped(out, byte);
    } else {
      kept += ch;
    }
  }
  flush();
  return out;
}

std::string ServerListStore::UnescapeKey(const QString& key) { return Unescape(key); }

QString ServerListStore::EscapeValue(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte <= 0x7E && byte != '%' && byte != ',') {
      out += QChar(byte);
    } else {
      AppendEscaped(out, byte);
    }
  }
  return out;
}

std::string ServerListStore::UnescapeValue(const QString& text) { return Unescape(text); }

std::vector<ServerListStore::Entry> ServerListStore::ReadAll() const {
  std::vector<Entry> entries;
  auto settings = OpenSettings(ini_path_);
  settings->beginGroup(kSection);
  for (const QString& key : settings->childKeys()) {
    const QVariant v = settings->value(key);
    // A value edited by hand may read back as a list (the INI format splits at commas).
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
    entries.push_back(Entry{UnescapeKey(key), UnescapeValue(text)});
  }
  settings->endGroup();
  return entries;
}

void ServerListStore::Write(const std::string& server_name, const std::string& value) {
  WriteIn(kSection, server_name, value);
}

void ServerListStore::WriteSignIn(const std::string& server_name, const std::string& value) {
  WriteIn(kSignInSection, server_name, value);
}

std::string ServerListStore::ReadSignIn(const std::string& server_name) const {
  auto settings = OpenSettings(ini_path_);
  settings->beginGroup(kSignInSection);
  std::string found;
  for (const QString& key : settings->childKeys()) {
    if (!SameServerName(UnescapeKey(key), server_name)) continue;
    const QVariant v = settings->value(key);
    found = UnescapeValue(v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString());
    break;
  }
  settings->endGroup();
  return found;
}

void ServerListStore::WriteIn(const char* section, const std::string& server_name, const std::string& value) {
  // Qt writes the file (and its lock and temporary files) with the usual mode: under this
  // scope they are owner-only from the start, in a directory only the owner may enter.
  auto settings = OpenSettings(ini_path_);
  PrepareDirectory(*settings);
  const OwnerOnlyFileScope owner_only;
  settings->beginGroup(section);
  const QString new_key = EscapeKey(server_name);
  for (const QString& key : settings->childKeys()) {
    if (key != new_key && SameServerName(UnescapeKey(key), server_name)) settings->remove(key);
  }
  // The sign-in section holds only servers that have a choice: an empty one is no entry.
  if (std::string_view(section) == kSignInSection && value.empty())
    settings->remove(new_key);
  else
    settings->setValue(new_key, EscapeValue(value));
  settings->endGroup();
  settings->sync();
  KeepPrivate(*settings);
  settings.reset();  // whatever is still unwritten goes out under the scope
}

void ServerListStore::RemoveAll() {
  auto settings = OpenSettings(ini_path_);
  const OwnerOnlyFileScope owner_only;
  settings->remove(kSection);
  settings->remove(kSignInSection);
  settings->sync();
  settings.reset();
}

}  // namespace vantorel
