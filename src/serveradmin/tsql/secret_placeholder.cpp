#include "serveradmin/tsql/secret_placeholder.h"

#include <stdexcept>

#include <fmt/format.h>

#include "serveradmin/tsql/quoting.h"

namespace vantorel::tsql {

std::string RaiseErrorText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string SecretAsLiteral(std::string_view variable) {
  return fmt::format("N'N''' + REPLACE({}, N'''', N'''''') + N''''", variable);
}

std::vector<std::string> RunWithSecret(std::string_view head, std::string_view variable, std::string_view tail) {
  std::string create = fmt::format("DECLARE @create nvarchar(max) = {} + {}", L(head), SecretAsLiteral(variable));
  if (!tail.empty()) create += " + " + L(tail);
  return {create + ";", "EXEC sys.sp_executesql @create;"};
}

namespace {

std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

void WriteWithSecret(ScriptBuilder& b, const SecretPlaceholder& secret, const std::vector<std::string>& statements) {
  if (statements.empty()) throw std::logic_error("a secret placeholder guards no statement");
  b.Comment(CommentText(Capitalized(secret.what)) + " cannot be read from the server:");
  b.Comment("write it between the quotes below before running this batch (an empty one makes nothing).");
  b.Line(fmt::format("DECLARE {} nvarchar(4000) = N'';", secret.variable));
  std::string test = "IF";
  if (!secret.exists.empty()) {
    b.Line(fmt::format("IF EXISTS ({})", secret.exists));
    b.Line(fmt::format("    PRINT {};", L(Capitalized(secret.object) + " exists already: it is kept as it is.")));
    test = "ELSE IF";
  }
  b.Line(fmt::format("{} ISNULL({}, N'') = N''", test, secret.variable));
  const std::string message =
      RaiseErrorText(fmt::format("{} is not created: {} is empty. Fill in {} in this batch and run it again.",
                                 Capitalized(secret.object), secret.what, secret.variable));
  b.Line(fmt::format("    RAISERROR({}, 16, 1);", L(message)));
  b.Line("ELSE");
  b.Line("BEGIN");
  for (const std::string& line : statements) b.Line("    " + line);
  b.Line("END");
  b.Go();
}

}  // namespace vantorel::tsql
