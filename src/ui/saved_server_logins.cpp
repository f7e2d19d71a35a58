#include "ui/saved_server_logins.h"

#include <QString>

namespace vantorel {

bool SameServerName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
  const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
  return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

bool ServerLogins::Add(const std::string& server_name, const std::string& login) {
  if (Contains(server_name)) return false;
  entries_.emplace_back(server_name, login);
  return true;
}

std::optional<std::string> ServerLogins::Find(std::string_view server_name) const {
  for (const auto& [name, login] : entries_) {
    if (SameServerName(name, server_name)) return login;
  }
  return std::nullopt;
}

}  // namespace vantorel
