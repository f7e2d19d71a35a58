// The scramble of the logins kept in the saved server list.
//
// Each character's code is XORed with one key derived from the server name, so the
// same operation scrambles and unscrambles. It only keeps a casual reader from seeing
// the login at a glance; it is no protection, and no password is ever stored.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// k = (code of the first character of `server_name` + code of its last) AND 0xFF; every
// byte c of `text` becomes c XOR k. Codes are the bytes of the program's text (UTF-8;
// the same as the ANSI codes for ASCII names). An empty server name gives k = 0.
std::string ScrambleLogin(std::string_view server_name, std::string_view text);

}  // namespace vantorel
