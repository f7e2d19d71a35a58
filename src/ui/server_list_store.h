// The per-user settings store of the saved server list.
//
// Section "Servers" of the settings of organisation and application "Vantorel"
// (QSettings: the registry on Windows, an INI file elsewhere), one key per server
// name, each holding the scrambled login. Two things the platform stores do not do
// by themselves are done here:
//  - Server names are compared without regard to letter case on every platform: a
//    write first removes the keys that name the same server in another case.
//  - Names and values are escaped so that every byte comes back: a scrambled login
//    may hold any byte, the code-0 character included. In a value, the bytes
//    0x20..0x7E stay as they are except "%" and ","; every other byte is written as
//    "%" and two upper-case hex digits. In a key, "%", "/" and "\" (the store's
//    separators) and the control characters are escaped the same way; other
//    characters stay as they are.
// The store knows nothing of the scramble; it keeps the bytes it is given.
//
// Section "SignIn" holds, under the same keys and by the same rules, the window's
// Microsoft Entra sign-in choice of a server (ui/saved_sign_in.h); "Clean up" removes it
// with the servers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace vantorel {

class ServerListStore {
 public:
  struct Entry {
    std::string server_name;
    std::string value;  // the stored bytes, unescaped
  };

  // The user's store of this program.
  ServerListStore();
  // A store kept in an INI file of its own (tests and tools).
  explicit ServerListStore(std::string ini_path);

  // Every stored server in the store's order; empty when the section does not exist.
  std::vector<Entry> ReadAll() const;
  // Stores `value` under `server_name`, replacing what was stored for that server in
  // any letter case (the key takes the case given here).
  void Write(const std::string& server_name, const std::string& value);
  // Deletes the whole section, and the sign-in choices with it; nothing happens when they
  // do not exist.
  void RemoveAll();

  // The sign-in choice stored for the server (in any letter case); empty when none is.
  std::string ReadSignIn(const std::string& server_name) const;
  // Stores it, replacing what was stored for that server in any letter case; an empty
  // value removes the entry.
  void WriteSignIn(const std::string& server_name, const std::string& value);

  static QString EscapeKey(std::string_view name);
  static std::string UnescapeKey(const QString& key);
  static QString EscapeValue(std::string_view bytes);
  static std::string UnescapeValue(const QString& text);

 private:
  void WriteIn(const char* section, const std::string& server_name, const std::string& value);

  std::string ini_path_;  // empty: the user's store
};

}  // namespace vantorel
