// The window's Microsoft Entra sign-in choice: as the settings store keeps it, and what
// keeps the window from connecting with it.
//
// Beside a server's login (section "Servers") the store keeps, in section "SignIn", how
// the window last signed in to it with Microsoft Entra ID: the driver's word for the
// method ("ActiveDirectoryMsi"), or "AccessToken;File;<path>" /
// "AccessToken;Environment;<name>" for where an access token is read from. A server
// signed in to otherwise has no entry. Never a password, a secret or a token: those are
// typed again, or read from their file or variable at each connection.
#pragma once

#include <string>
#include <string_view>

#include "serveradmin/sign_in.h"

namespace vantorel {

// The stored text of a choice; empty for no Entra sign-in (nothing is stored).
std::string SignInSetting(const SignIn& sign_in);
// The choice a stored text names; anything else (edited by hand, or from a later
// version) reads as no Entra sign-in.
SignIn SignInFromSetting(std::string_view text);

// The message box's text when the controls' choice cannot connect (a token source not
// filled in, a login the method needs left empty); empty when it can.
std::string SignInRefusal(const SignIn& sign_in, const std::string& login);

}  // namespace vantorel
