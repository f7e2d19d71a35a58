#include "ui/saved_sign_in.h"

namespace vantorel {
namespace {

constexpr std::string_view kTokenFile = "AccessToken;File;";
constexpr std::string_view kTokenEnvironment = "AccessToken;Environment;";

}  // namespace

std::string SignInSetting(const SignIn& s) {
  switch (s.token.kind) {
    case TokenSource::Kind::kFile:
      return std::string(kTokenFile) + s.token.where;
    case TokenSource::Kind::kEnvironment:
      return std::string(kTokenEnvironment) + s.token.where;
    case TokenSource::Kind::kNone:
      break;
  }
  return std::string(EntraMethodWord(s.method));
}

SignIn SignInFromSetting(std::string_view text) {
  SignIn s;
  if (text.substr(0, kTokenFile.size()) == kTokenFile) {
    s.token = {TokenSource::Kind::kFile, std::string(text.substr(kTokenFile.size()))};
  } else if (text.substr(0, kTokenEnvironment.size()) == kTokenEnvironment) {
    s.token = {TokenSource::Kind::kEnvironment, std::string(text.substr(kTokenEnvironment.size()))};
  } else if (const auto method = EntraMethodFromWord(text); method && OfferedHere(*method)) {
    s.method = *method;
  }
  return s;
}

std::string SignInRefusal(const SignIn& s, const std::string& login) {
  switch (s.token.kind) {
    case TokenSource::Kind::kFile:
      return s.token.where.empty() ? "Type the path of the file that holds the access token first." : "";
    case TokenSource::Kind::kEnvironment:
      return s.token.where.empty() ? "Type the name of the environment variable that holds the access token first."
                                   : "";
    case TokenSource::Kind::kNone:
      break;
  }
  if (LoginUse(s.method) == CredentialUse::kRequired && login.empty())
    return s.method == EntraMethod::kServicePrincipal
               ? "Type the application's client id into the Login box first."
               : "Type the Microsoft Entra user's name into the Login box first.";
  return {};
}

}  // namespace vantorel
