#include "engine/tree_names.h"

#include <array>

#include <fmt/format.h>

#include "engine/output_naming.h"

namespace vantorel {
namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Escaped(unsigned char c) { return fmt::format("%{:02X}", static_cast<unsigned>(c)); }

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A device name alone or before a dot, with the blanks before the dot that Windows
// ignores; the superscript digits count as digits for COM and LPT.
bool IsReservedDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = UpperAscii(base);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view p : kPlain)
    if (upper == p) return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeTreeName(std::string_view name, TreeEscape escape, bool escape_dots) {
  if (name.empty()) return "%";
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool last = i + 1 == name.size();
    bool esc = FileNameCannotHold(c);
    if (c == '.' && (escape_dots || i == 0 || last)) esc = true;
    if (c == ' ' && last) esc = true;
    if (escape == TreeEscape::kFull && (IsAsciiLetter(c) || c >= 0x80)) esc = true;
    out += esc ? Escaped(c) : std::string(1, name[i]);
  }
  if (IsReservedDeviceName(out)) out = Escaped(static_cast<unsigned char>(out[0])) + out.substr(1);
  return out;
}

std::string UnescapeTreeName(std::string_view component) {
  if (component == "%") return {};
  std::string out;
  out.reserve(component.size());
  for (size_t i = 0; i < component.size(); ++i) {
    if (component[i] == '%' && i + 2 < component.size() && HexValue(component[i + 1]) >= 0 &&
        HexValue(component[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(component[i + 1]) * 16 + HexValue(component[i + 2]));
      i += 2;
    } else {
      out += component[i];
    }
  }
  return out;
}

std::string TreeFolder::CollisionKey(std::string_view component) {
  std::string key(component);
  for (char& ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') ch = static_cast<char>(c - 'A' + 'a');
    if (c >= 0x80) ch = '\x80';
  }
  return key;
}

void TreeFolder::Reserve(std::string_view component) { keys_.insert(CollisionKey(component)); }

std::string TreeFolder::Claim(std::string_view ordinary, std::string_view full) {
  if (keys_.insert(CollisionKey(ordinary)).second) return std::string(ordinary);
  // The full form holds no letter outside its escapes, so it cannot meet another name's
  // ordinary form in any letter case, nor another full form.
  keys_.insert(CollisionKey(full));
  return std::string(full);
}

std::string TreeFolder::ClaimFolder(std::string_view name) {
  return Claim(EscapeTreeName(name), EscapeTreeName(name, TreeEscape::kFull));
}

std::string TreeFolder::ClaimFile(std::string_view schema, std::string_view name) {
  auto file = [&](TreeEscape e) {
    if (schema.empty()) return EscapeTreeName(name, e) + ".sql";
    return EscapeTreeName(schema, e, /*escape_dots=*/true) + "." + EscapeTreeName(name, e) + ".sql";
  };
  return Claim(file(TreeEscape::kOrdinary), file(TreeEscape::kFull));
}

}  // namespace vantorel
