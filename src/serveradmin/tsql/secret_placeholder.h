// A secret the catalog cannot give back (a credential's secret, the password of a linked
// server's remote login or of a mail account, a login whose password hash cannot be read)
// written as an empty placeholder that the DBA fills in before running the script.
//
// The batch that needs the secret declares it as an empty variable, with a comment above
// saying what to fill in; while the variable is still empty (or NULL) the batch refuses to
// create the object: RAISERROR names the object and the statements are skipped, and the
// next batches of the file run on (sqlcmd goes on after an error unless told otherwise).
// The secret itself is never read, written, logged or stored by the program: the
// variable's value in the file is always empty text.
//
//   -- The secret of credential [AzureBackup] cannot be read from the server:
//   -- write it between the quotes below before running this batch.
//   DECLARE @secret nvarchar(4000) = N'';
//   IF EXISTS (SELECT * FROM sys.credentials WHERE name = N'AzureBackup')
//       PRINT N'Credential [AzureBackup] exists already: it is kept as it is.';
//   ELSE IF ISNULL(@secret, N'') = N''
//       RAISERROR(N'Credential [AzureBackup] is not created: its secret is empty ...', 16, 1);
//   ELSE
//   BEGIN
//       <the statements, which use @secret>
//   END
//   GO
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/tsql/script_builder.h"

namespace vantorel::tsql {

struct SecretPlaceholder {
  std::string variable = "@secret";  // the variable, with its @
  std::string what;                  // what it holds: "the secret of credential [AzureBackup]"
  std::string object;                // what the batch makes: "credential [AzureBackup]"
  // A query that finds the object made already (empty: none): the batch then keeps it as it
  // is and says so, since a secret it could not read is never replaced.
  std::string exists;
};

// Writes into the open batch of `b` the comment, the empty declaration, the refusal and
// `statements` (whole lines, indented by four inside BEGIN ... END), and ends the batch.
// `statements` must not be empty.
void WriteWithSecret(ScriptBuilder& b, const SecretPlaceholder& secret, const std::vector<std::string>& statements);

// An expression whose value is the variable's text as a quoted N'…' literal (quotes
// doubled), for a statement that takes the secret only as a literal and is therefore run
// as dynamic SQL (CREATE CREDENTIAL ... SECRET = N'…').
std::string SecretAsLiteral(std::string_view variable);

// The statements that run `head`, the variable's text as a literal and `tail` as one
// statement: the text is built in a variable @create and run with sp_executesql, since
// EXEC ( ... ) takes only literals and variables, never an expression such as REPLACE.
std::vector<std::string> RunWithSecret(std::string_view head, std::string_view variable, std::string_view tail);

// Text for the message of a RAISERROR: every % doubled, so that a name holding one is
// shown as it is rather than read as a format.
std::string RaiseErrorText(std::string_view text);

}  // namespace vantorel::tsql
