#include "managed_instance_refusals.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vantorel::tds {

namespace {

enum class Kind { kWord, kName, kString, kNumber, kPunct };

struct Token {
  Kind kind;
  std::string text;  // a word upper-cased; a name, a string's contents as written
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The batch as tokens, comments left out.
std::vector<Token> Tokens(std::string_view sql) {
  std::vector<Token> out;
  const size_t n = sql.size();
  size_t i = 0;
  auto word_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$';
  };
  while (i < n) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int depth = 0;
      while (i < n) {
        if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
    } else if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'')) {
      i += c == '\'' ? 1 : 2;
      std::string text;
      while (i < n) {
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      out.push_back({Kind::kString, text});
    } else if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      std::string text;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          if (i + 1 < n && sql[i + 1] == close) {
            text += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      out.push_back({Kind::kName, text});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t k = i;
      while (k < n && (std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '.')) ++k;
      out.push_back({Kind::kNumber, std::string(sql.substr(i, k - i))});
      i = k;
    } else if (word_char(c)) {
      size_t k = i;
      while (k < n && word_char(sql[k])) ++k;
      out.push_back({Kind::kWord, Upper(sql.substr(i, k - i))});
      i = k;
    } else {
      out.push_back({Kind::kPunct, std::string(1, c)});
      ++i;
    }
  }
  return out;
}

class Scan {
 public:
  explicit Scan(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  std::optional<std::vector<ServerMessage>> Refusal() {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (IsWord(i, "CREATE") && IsWord(i + 1, "DATABASE")) {
        if (auto r = CreateDatabase(i + 2)) return r;
      } else if (IsWord(i, "ALTER") && IsWord(i + 1, "DATABASE")) {
        if (auto r = AlterDatabase(i + 2)) return r;
      } else if (IsWord(i, "BACKUP") && (IsWord(i + 1, "DATABASE") || IsWord(i + 1, "LOG"))) {
        if (auto r = Backup(i + 2)) return r;
      } else if (IsWord(i, "CREATE") && IsWord(i + 1, "LOGIN")) {
        if (IsWord(i + 3, "FROM") && IsWord(i + 4, "WINDOWS")) return Unsupported("FROM WINDOWS");
      } else if (IsWord(i, "CREATE") && IsWord(i + 1, "ASSEMBLY")) {
        if (auto r = Assembly(i + 2)) return r;
      } else if (IsWord(i, "CREATE") && IsWord(i + 1, "CERTIFICATE")) {
        if (auto r = Certificate(i + 2)) return r;
      } else if (IsWord(i, "CREATE") && IsWord(i + 1, "CRYPTOGRAPHIC") && IsWord(i + 2, "PROVIDER")) {
        return Unsupported("CREATE CRYPTOGRAPHIC PROVIDER");
      } else if (IsWord(i, "CREATE") && IsWord(i + 1, "ENDPOINT")) {
        for (size_t k = i + 2; k < t_.size() && !StartsStatement(k); ++k)
          if (IsWord(k, "DATABASE_MIRRORING")) return Unsupported("DATABASE_MIRRORING");
      } else if (IsWord(i, "EXEC") || IsWord(i, "EXECUTE")) {
        if (auto r = Procedure(i + 1)) return r;
      } else if (IsWord(i, "FILESTREAM") || IsWord(i, "FILESTREAM_ON") || IsWord(i, "FILETABLE")) {
        // No FILESTREAM data, filegroups or FileTables (ALTER DATABASE ... SET FILESTREAM is
        // refused with the other options it keeps).
        if (!(i >= 1 && (IsWord(i - 1, "SET") || IsPunct(i - 1, ',')))) return Unsupported(t_[i].text);
      }
    }
    return std::nullopt;
  }

 private:
  bool IsWord(size_t i, std::string_view w) const {
    return i < t_.size() && t_[i].kind == Kind::kWord && t_[i].text == w;
  }
  bool IsPunct(size_t i, char c) const {
    return i < t_.size() && t_[i].kind == Kind::kPunct && t_[i].text.size() == 1 && t_[i].text[0] == c;
  }
  bool IsName(size_t i) const { return i < t_.size() && (t_[i].kind == Kind::kWord || t_[i].kind == Kind::kName); }

  // The words that begin another statement, where one without a semicolon ends.
  bool StartsStatement(size_t i) const {
    static const char* const kStarts[] = {"ALTER", "CREATE", "DROP",    "EXEC",   "EXECUTE",   "IF",     "BEGIN",
                                          "END",   "PRINT",  "DECLARE", "SELECT", "INSERT",    "UPDATE", "DELETE",
                                          "USE",   "GRANT",  "DENY",    "REVOKE", "RAISERROR", "ELSE",   "GO"};
    if (IsPunct(i, ';')) return true;
    for (const char* w : kStarts)
      if (IsWord(i, w)) return true;
    return false;
  }

  // The end of a parenthesised list opening at `i`, or `i` where none opens.
  size_t SkipParens(size_t i) const {
    if (!IsPunct(i, '(')) return i;
    int depth = 0;
    for (size_t k = i; k < t_.size(); ++k) {
      if (IsPunct(k, '(')) ++depth;
      if (IsPunct(k, ')') && --depth == 0) return k + 1;
    }
    return t_.size();
  }

  static std::vector<ServerMessage> Unsupported(const std::string& what) {
    return {ServerMessage{40517, 1, 16,
                          "Keyword or statement option '" + what + "' is not supported in this version of SQL Server.",
                          true}};
  }
  static std::vector<ServerMessage> AlterRefused() {
    return {
        ServerMessage{5008, 11, 16,
                      "This ALTER DATABASE statement is not supported. Correct the syntax and execute the statement "
                      "again.",
                      true},
        ServerMessage{5069, 1, 16, "ALTER DATABASE statement failed.", true}};
  }

  // CREATE DATABASE name [COLLATE collation] and nothing else.
  std::optional<std::vector<ServerMessage>> CreateDatabase(size_t i) {
    if (!IsName(i)) return std::nullopt;
    size_t k = i + 1;
    if (IsWord(k, "COLLATE")) k += 2;
    for (const char* clause : {"ON", "LOG", "CONTAINMENT", "WITH", "FOR", "AS"})
      if (IsWord(k, clause)) return Unsupported(clause);
    return std::nullopt;
  }

  std::optional<std::vector<ServerMessage>> AlterDatabase(size_t i) {
    if (!IsName(i)) return std::nullopt;
    size_t k = i + 1;
    if (IsWord(k, "SET")) return SetOptions(k + 1);
    if (IsWord(k, "ADD") && IsWord(k + 1, "LOG") && IsWord(k + 2, "FILE")) return AlterRefused();  // one log only
    const bool add = IsWord(k, "ADD") && IsWord(k + 1, "FILE");
    const bool modify = IsWord(k, "MODIFY") && IsWord(k + 1, "FILE");
    if (add || modify) {
      const size_t open = k + 2, end = SkipParens(open);
      for (size_t p = open; p < end; ++p)
        if (IsWord(p, "FILENAME") || (modify && IsWord(p, "NEWNAME"))) return AlterRefused();
    }
    return std::nullopt;
  }

  // The options of ALTER DATABASE ... SET, each up to a comma; the service keeps these to itself.
  std::optional<std::vector<ServerMessage>> SetOptions(size_t i) {
    static const char* const kRefused[] = {"AUTO_CLOSE",      "DISABLE_BROKER", "EMERGENCY",  "ENABLE_BROKER",
                                           "FILESTREAM",      "HADR",           "NEW_BROKER", "OFFLINE",
                                           "PAGE_VERIFY",     "PARTNER",        "READ_ONLY",  "REMOTE_DATA_ARCHIVE",
                                           "RESTRICTED_USER", "SINGLE_USER",    "MULTI_USER", "WITNESS"};
    size_t k = i;
    while (k < t_.size()) {
      for (const char* w : kRefused)
        if (IsWord(k, w)) return AlterRefused();
      if (IsWord(k, "RECOVERY") && (IsWord(k + 1, "SIMPLE") || IsWord(k + 1, "BULK_LOGGED"))) return AlterRefused();
      if (IsWord(k, "AUTOMATIC_TUNING")) {
        for (size_t p = k + 1; p < SkipParens(k + 1); ++p)
          if (IsWord(p, "CREATE_INDEX") || IsWord(p, "DROP_INDEX")) return AlterRefused();
      }
      // On to the next option of the list, if there is one.
      while (k < t_.size() && !IsPunct(k, ',') && !IsWord(k, "WITH") && !StartsStatement(k))
        k = IsPunct(k, '(') ? SkipParens(k) : k + 1;
      if (!IsPunct(k, ',')) break;
      ++k;
    }
    return std::nullopt;
  }

  // Only TO URL: no disk, tape or backup device.
  std::optional<std::vector<ServerMessage>> Backup(size_t i) {
    for (size_t k = i; k < t_.size() && !StartsStatement(k); ++k)
      if (IsWord(k, "TO") && !IsWord(k + 1, "URL")) return Unsupported("TO " + t_[std::min(k + 1, t_.size() - 1)].text);
    return std::nullopt;
  }

  // CREATE ASSEMBLY name [AUTHORIZATION owner] FROM 0x...: a path or a share is refused.
  std::optional<std::vector<ServerMessage>> Assembly(size_t i) {
    for (size_t k = i; k < t_.size() && !StartsStatement(k); ++k)
      if (IsWord(k, "FROM") && k + 1 < t_.size() && t_[k + 1].kind == Kind::kString) return Unsupported("FROM FILE");
    return std::nullopt;
  }

  std::optional<std::vector<ServerMessage>> Certificate(size_t i) {
    for (size_t k = i; k < t_.size() && !StartsStatement(k); ++k)
      if (IsWord(k, "FROM") && (IsWord(k + 1, "FILE") || IsWord(k + 1, "EXECUTABLE") || IsWord(k + 1, "ASSEMBLY")))
        return Unsupported("FROM " + t_[k + 1].text);
    return std::nullopt;
  }

  // A procedure the service does not have, or an argument it does not take.
  std::optional<std::vector<ServerMessage>> Procedure(size_t i) {
    // [server.][database.][schema.]procedure
    size_t k = i;
    if (k < t_.size() && t_[k].kind == Kind::kWord && t_[k].text[0] == '@' && IsPunct(k + 1, '=')) k += 2;  // @rc =
    std::string name;
    while (IsName(k)) {
      name = Upper(t_[k].text);
      if (!IsPunct(k + 1, '.')) break;
      k += 2;
      while (IsPunct(k, '.')) ++k;  // db..proc
    }
    if (name.empty()) return std::nullopt;
    static const char* const kMissing[] = {"XP_CMDSHELL",  "SP_ATTACH_DB", "SP_DETACH_DB",           "SP_ADDUMPDEVICE",
                                           "SP_ADD_ALERT", "SP_ADD_PROXY", "SP_SET_AGENT_PROPERTIES"};
    for (const char* m : kMissing)
      if (name == m) return Unsupported(name);
    const size_t args = k + 1;
    auto argument = [&](std::string_view param) -> const Token* {
      for (size_t p = args; p + 2 < t_.size() && !StartsStatement(p); ++p)
        if (t_[p].kind == Kind::kWord && t_[p].text == param && IsPunct(p + 1, '=')) return &t_[p + 2];
      return nullptr;
    };
    if (name == "SP_CONFIGURE") {
      static const char* const kOptions[] = {
          "allow polybase export", "allow updates",       "filestream_access_level", "filestream access level",
          "remote access",         "remote data archive", "remote proc trans",       "scan for startup procs"};
      const Token* option = args < t_.size() && t_[args].kind == Kind::kString ? &t_[args] : argument("@CONFIGNAME");
      if (option != nullptr && option->kind == Kind::kString)
        for (const char* o : kOptions)
          if (Upper(option->text) == Upper(o)) return Unsupported(option->text);
    }
    if (name == "SP_ADD_JOBSTEP" || name == "SP_UPDATE_JOBSTEP") {
      static const char* const kSteps[] = {"CMDEXEC",         "POWERSHELL", "ANALYSISQUERY",
                                           "ANALYSISCOMMAND", "MERGE",      "QUEUEREADER"};
      if (const Token* subsystem = argument("@SUBSYSTEM"); subsystem && subsystem->kind == Kind::kString)
        for (const char* s : kSteps)
          if (Upper(subsystem->text) == s) return Unsupported(subsystem->text);
    }
    if (name == "SP_ADD_OPERATOR" || name == "SP_UPDATE_OPERATOR") {
      for (const char* param : {"@PAGER_ADDRESS", "@NETSEND_ADDRESS"})
        if (const Token* value = argument(param); value && value->kind == Kind::kString && !value->text.empty())
          return Unsupported(param);
    }
    return std::nullopt;
  }

  std::vector<Token> t_;
};

}  // namespace

std::optional<std::vector<ServerMessage>> ManagedInstanceRefusal(std::string_view batch) {
  return Scan(Tokens(batch)).Refusal();
}

}  // namespace vantorel::tds
