#include "serveradmin/sign_in.h"

#include <array>
#include <utility>

namespace vantorel {
namespace {

constexpr std::array<std::pair<EntraMethod, std::string_view>, 5> kWords = {{
    {EntraMethod::kPassword, "ActiveDirectoryPassword"},
    {EntraMethod::kServicePrincipal, "ActiveDirectoryServicePrincipal"},
    {EntraMethod::kManagedIdentity, "ActiveDirectoryMsi"},
    {EntraMethod::kIntegrated, "ActiveDirectoryIntegrated"},
    {EntraMethod::kInteractive, "ActiveDirectoryInteractive"},
}};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string_view EntraMethodWord(EntraMethod method) {
  for (const auto& [m, word] : kWords)
    if (m == method) return word;
  return {};
}

std::optional<EntraMethod> EntraMethodFromWord(std::string_view word) {
  for (const auto& [m, w] : kWords)
    if (SameLetters(w, word)) return m;
  return std::nullopt;
}

bool OfferedHere(EntraMethod method) {
#if defined(_WIN32)
  return method != EntraMethod::kNone;
#else
  return method != EntraMethod::kNone && method != EntraMethod::kInteractive;
#endif
}

std::vector<EntraMethod> OfferedEntraMethods() {
  std::vector<EntraMethod> out;
  for (const auto& [m, word] : kWords)
    if (OfferedHere(m)) out.push_back(m);
  return out;
}

CredentialUse LoginUse(EntraMethod method) {
  switch (method) {
    case EntraMethod::kPassword:
    case EntraMethod::kServicePrincipal:
      return CredentialUse::kRequired;   // the user's name, or the application's client id
    case EntraMethod::kManagedIdentity:  // a user-assigned identity's id; none: the system-assigned one
    case EntraMethod::kInteractive:      // the account the dialog starts with
      return CredentialUse::kOptional;
    case EntraMethod::kIntegrated:
      return CredentialUse::kNotTaken;
    case EntraMethod::kNone:
      break;
  }
  return CredentialUse::kOptional;
}

CredentialUse PasswordUse(EntraMethod method) {
  switch (method) {
    case EntraMethod::kPassword:
    case EntraMethod::kServicePrincipal:
      return CredentialUse::kRequired;  // the user's password, or the application's secret
    case EntraMethod::kManagedIdentity:
    case EntraMethod::kIntegrated:
    case EntraMethod::kInteractive:
      return CredentialUse::kNotTaken;
    case EntraMethod::kNone:
      break;
  }
  return CredentialUse::kOptional;
}

std::string SignInProblem(const SignIn& s, bool trusted, bool login_given, bool password_given) {
  const bool token = s.token.kind != TokenSource::Kind::kNone;
  if (token) {
    if (s.token.where.empty())
      return s.token.kind == TokenSource::Kind::kFile ? "--access-token-file needs the token's file"
                                                      : "--access-token-env needs the name of the token's variable";
    // The driver refuses a token together with any other way of signing in.
    if (s.method != EntraMethod::kNone) return "an access token and --authentication cannot both be given";
    if (trusted) return "an access token and -E (trusted connection) cannot both be given";
    if (login_given) return "an access token and a login (-U, --user, /U) cannot both be given";
    if (password_given) return "an access token and a password (-P, --password, /P) cannot both be given";
    return {};
  }
  if (s.method == EntraMethod::kNone) return {};
  const std::string word(EntraMethodWord(s.method));
  if (!OfferedHere(s.method)) return "--authentication=" + word + " signs in on Windows only";
  if (trusted) return "--authentication and -E (trusted connection) cannot both be given";
  if (LoginUse(s.method) == CredentialUse::kRequired && !login_given)
    return "--authentication=" + word +
           (s.method == EntraMethod::kServicePrincipal ? " needs the application's client id as the login (-U)"
                                                       : " needs the Entra user's name as the login (-U)");
  if (LoginUse(s.method) == CredentialUse::kNotTaken && login_given)
    return "--authentication=" + word + " signs in as the current account: it takes no login";
  if (PasswordUse(s.method) == CredentialUse::kNotTaken && password_given)
    return "--authentication=" + word + " takes no password";
  return {};
}

std::string SignInLogLine(const SignIn& s, const std::string& login) {
  switch (s.token.kind) {
    case TokenSource::Kind::kEnvironment:
      return "Using an access token from the environment variable " + s.token.where;
    case TokenSource::Kind::kFile:
      return "Using an access token from the file " + s.token.where;
    case TokenSource::Kind::kNone:
      break;
  }
  if (s.method == EntraMethod::kNone) return {};
  std::string line = "Using Microsoft Entra sign-in: " + std::string(EntraMethodWord(s.method));
  if (!login.empty()) line += " as " + login;
  return line;
}

}  // namespace vantorel
