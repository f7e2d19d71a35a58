// How a connection signs in beside a Windows (trusted) or SQL Server login.
//
// Managed cloud servers take Microsoft Entra ID identities: either through one of the
// methods of Microsoft's ODBC driver (its `Authentication` keyword: the driver gets the
// token itself), or with an access token the caller obtained beforehand (for instance
// with `az account get-access-token`), read from an environment variable or a file. The
// token itself is never held here: a `TokenSource` says where it is, and the live
// backend reads it each time it connects, so a token that a helper refreshes on disk is
// read again on a reconnect. Only Microsoft's driver can do any of this; FreeTDS cannot.
//
// The command line (--authentication, --access-token-file, --access-token-env) and the
// window make the same choice; `SignInProblem` is the one check of a choice for both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

enum class EntraMethod {
  kNone,              // no Entra method: Windows or SQL Server login, or an access token
  kPassword,          // ActiveDirectoryPassword: an Entra user's name and password
  kServicePrincipal,  // ActiveDirectoryServicePrincipal: an application's client id and secret
  kManagedIdentity,   // ActiveDirectoryMsi: the machine's managed identity (a login: a user-assigned one)
  kIntegrated,        // ActiveDirectoryIntegrated: the signed-in Windows or Kerberos account
  kInteractive,       // ActiveDirectoryInteractive: the driver's own sign-in dialog (Windows only)
};

// The driver's word for a method ("ActiveDirectoryMsi"); empty for kNone.
std::string_view EntraMethodWord(EntraMethod method);
// The method a word names, letters in any case; nullopt for a word that names none
// (kNone has no word).
std::optional<EntraMethod> EntraMethodFromWord(std::string_view word);
// The methods the driver offers on this platform, in the order they are listed
// (ActiveDirectoryInteractive on Windows only).
std::vector<EntraMethod> OfferedEntraMethods();
// Whether the driver offers the method on this platform.
bool OfferedHere(EntraMethod method);

// What a method does with the login and the password.
enum class CredentialUse { kNotTaken, kOptional, kRequired };
CredentialUse LoginUse(EntraMethod method);
CredentialUse PasswordUse(EntraMethod method);

// Where an access token is read from when the connection is made.
struct TokenSource {
  enum class Kind { kNone, kEnvironment, kFile };
  Kind kind = Kind::kNone;
  std::string where;  // the variable's name, or the file's path
  bool operator==(const TokenSource&) const = default;
};

struct SignIn {
  EntraMethod method = EntraMethod::kNone;
  TokenSource token;
  // Whether the connection signs in with Microsoft Entra ID (a method or a token).
  bool Entra() const { return method != EntraMethod::kNone || token.kind != TokenSource::Kind::kNone; }
  bool operator==(const SignIn&) const = default;
};

// What is wrong with a choice, in one sentence that names the options as the command
// line spells them; empty when nothing is. `trusted`: Windows authentication was asked
// for; `login_given`, `password_given`: a login or a password was given.
std::string SignInProblem(const SignIn& sign_in, bool trusted, bool login_given, bool password_given);

// The log's line for an Entra sign-in ("Using Microsoft Entra sign-in ActiveDirectoryMsi",
// "... as <login>", "Using an access token from the file <path>"); empty when the sign-in
// is no Entra one. It never holds a password or a token.
std::string SignInLogLine(const SignIn& sign_in, const std::string& login);

}  // namespace vantorel
