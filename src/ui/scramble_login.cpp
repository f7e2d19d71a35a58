#include "ui/scramble_login.h"

namespace vantorel {

std::string ScrambleLogin(std::string_view server_name, std::string_view text) {
  unsigned key = 0;
  if (!server_name.empty()) {
    key = (static_cast<unsigned char>(server_name.front()) + static_cast<unsigned char>(server_name.back())) & 0xFFu;
  }
  std::string result(text);
  for (char& c : result) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  return result;
}

}  // namespace vantorel
