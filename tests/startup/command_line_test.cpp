// The command line: classic /KEY=value switches, long --key=value options, and the
// mode decision.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/platform.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

StartupOptions Classic(const std::string& text) {
  StartupOptions o;
  ApplyClassicArguments(text, o);
  return o;
}

const std::string kSep(1, kDirSeparator);

TEST(ClassicArguments, TheWorkedExample) {
  const auto o = Classic("/S=DBSRV01 /DIR=D:\\Scripts /DB=Sales,HR /DBA=djl /DEL=4");
  EXPECT_EQ(o.ServerName, "DBSRV01");
  EXPECT_EQ(o.OutputDir, "D:\\Scripts" + kSep);
  ASSERT_TRUE(o.DatabaseList.has_value());
  EXPECT_THAT(*o.DatabaseList, ElementsAre("Sales", "HR"));
  EXPECT_TRUE(o.ScriptDTS);
  EXPECT_TRUE(o.ScriptJobs);
  EXPECT_TRUE(o.ScriptLogins);
  EXPECT_FALSE(o.ScriptAlerts);
  EXPECT_FALSE(o.ScriptBackupDevices);
  EXPECT_TRUE(o.DeleteOld);
  EXPECT_EQ(o.KeepWeeks, 4);
  EXPECT_TRUE(IsUnattendedRun(o));
}

struct TextCase {
  const char* text;
  const char* server;
  const char* login;
  const char* password;
  const char* dir;
};

class TextFields : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFields, AreReadByTheRule) {
  const TextCase& c = GetParam();
  const auto o = Classic(c.text);
  EXPECT_EQ(o.ServerName, c.server) << c.text;
  EXPECT_EQ(o.Login, c.login) << c.text;
  EXPECT_EQ(o.Password, c.password) << c.text;
  EXPECT_EQ(o.OutputDir, c.dir) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TextFields,
    ::testing::Values(
        // Nothing, or no "/": nothing is set.
        TextCase{"", "", "", "", ""}, TextCase{"SERVER=X DIR=Y", "", "", "", ""},
        // Text in front of the first "/" is never looked at.
        TextCase{"SERVER=X /U=sa", "", "sa", "", ""},
        // Keys in any case and with spaces around; values trimmed, case kept.
        TextCase{"/ s =X", "X", "", "", ""}, TextCase{"/Server=  MixedCase  ", "MixedCase", "", "", ""},
        TextCase{"/user=Bob /pw=Secret", "", "Bob", "Secret", ""}, TextCase{"/PASSWORD=a /P=b", "", "", "b", ""},
        // A second "=" cuts the value; quotation marks are ordinary characters.
        TextCase{"/P=abc=def", "", "", "abc", ""}, TextCase{"/S=\"quoted\"", "\"quoted\"", "", "", ""},
        // Empty pieces and unknown keys are passed over.
        TextCase{"//S=A/ /XYZ=1/", "A", "", "", ""},
        // A later switch wins.
        TextCase{"/S=A /SERVER=B", "B", "", "", ""},
        // Piece without "=": empty value.
        TextCase{"/S=A /S", "", "", "", ""}));

struct DirCase {
  std::string text;
  std::string dir;
};

class OutputDirs : public ::testing::TestWithParam<DirCase> {};

TEST_P(OutputDirs, GetOneTrailingSeparator) {
  EXPECT_EQ(Classic(GetParam().text).OutputDir, GetParam().dir) << GetParam().text;
}

#if defined(_WIN32)
const DirCase kPlatformDirCases[] = {{"/DIR=C:\\Out\\", "C:\\Out\\"}, {"/DIR=\\", "\\"}};
#else
// On POSIX only "/" is a separator: a trailing backslash is part of the name.
const DirCase kPlatformDirCases[] = {{"/DIR=C:\\Out\\", "C:\\Out\\/"}};
#endif

INSTANTIATE_TEST_SUITE_P(Rules, OutputDirs,
                         ::testing::Values(DirCase{"/DIR=C:\\My Scripts /BG", "C:\\My Scripts" + kSep},
                                           DirCase{"/DIR=", ""}, DirCase{"/DEST=out", "out" + kSep},
                                           DirCase{"/DESTDIR=a /DIR=b", "b" + kSep}));
INSTANTIATE_TEST_SUITE_P(Platform, OutputDirs, ::testing::ValuesIn(kPlatformDirCases));

TEST(ClassicArguments, DatabaseListsArePresentEvenWhenEmptyAndNotTrimmed) {
  EXPECT_FALSE(Classic("/S=A").DatabaseList.has_value());
  for (const char* text : {"/DB", "/DB=", "/DATABASE= "}) {
    const auto o = Classic(text);
    ASSERT_TRUE(o.DatabaseList.has_value()) << text;
    EXPECT_THAT(*o.DatabaseList, IsEmpty()) << text;
  }
  EXPECT_THAT(*Classic("/DB=master, model").DatabaseList, ElementsAre("master", " model"));
  EXPECT_THAT(*Classic("/DB=a,,b,").DatabaseList, ElementsAre("a", "", "b", ""));
  EXPECT_THAT(*Classic("/DB=a /DB=b").DatabaseList, ElementsAre("b"));
}

struct DbaCase {
  const char* text;
  bool d, a, l, j, b;
};

class DbaLetters : public ::testing::TestWithParam<DbaCase> {};

TEST_P(DbaLetters, SwitchOnTheirFlags) {
  const DbaCase& c = GetParam();
  const auto o = Classic(c.text);
  EXPECT_EQ(o.ScriptDTS, c.d) << c.text;
  EXPECT_EQ(o.ScriptAlerts, c.a) << c.text;
  EXPECT_EQ(o.ScriptLogins, c.l) << c.text;
  EXPECT_EQ(o.ScriptJobs, c.j) << c.text;
  EXPECT_EQ(o.ScriptBackupDevices, c.b) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Rules, DbaLetters,
                         ::testing::Values(DbaCase{"/DBA=all", true, true, true, true, true},
                                           DbaCase{"/DBAOPTIONS=ALL", true, true, true, true, true},
                                           DbaCase{"/DBA=jdx", true, false, false, true, false},
                                           DbaCase{"/DBA=ALLX", false, true, true, false, false},
                                           DbaCase{"/DBA=b /DBA=a", false, true, false, false, true},
                                           DbaCase{"/DBA=", false, false, false, false, false}));

// The kinds of the whole instance: ALL or a list of words, added to what was given
// before; /DBA=ALL keeps meaning the five kinds it always has.
struct InstanceCase {
  std::vector<std::string> args;
  bool configuration, messages, credentials;
  const char* error;
};

class InstanceKinds : public ::testing::TestWithParam<InstanceCase> {};

TEST_P(InstanceKinds, AreReadFromAllOrTheirWords) {
  const InstanceCase& c = GetParam();
  const StartupOptions o = ParseArguments(c.args);
  const auto args = ::testing::PrintToString(c.args);
  EXPECT_EQ(o.UsageError, c.error) << args;
  EXPECT_EQ(o.ScriptInstance[Index(InstanceKind::kConfiguration)], c.configuration) << args;
  EXPECT_EQ(o.ScriptInstance[Index(InstanceKind::kMessages)], c.messages) << args;
  EXPECT_EQ(o.ScriptInstance[Index(InstanceKind::kCredentials)], c.credentials) << args;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, InstanceKinds,
    ::testing::Values(
        InstanceCase{{"--instance=ALL"}, true, true, true, ""},
        InstanceCase{{"--instance= all "}, true, true, true, ""}, InstanceCase{{"/INSTANCE=All"}, true, true, true, ""},
        InstanceCase{{"--instance", "messages"}, false, true, false, ""},
        InstanceCase{{"--instance=Messages, credentials"}, false, true, true, ""},
        InstanceCase{{"--instance=messages", "--instance=configuration"}, true, true, false, ""},
        InstanceCase{{"/DBA=ALL"}, false, false, false, ""}, InstanceCase{{"--dba=ALL"}, false, false, false, ""},
        InstanceCase{
            {"--instance=audit"},
            false,
            false,
            false,
            "--instance takes ALL or a comma list of configuration, messages, credentials, "
            "endpoints, linkedservers, servertriggers, mail, resourcegovernor, audits, eventsessions, not \"audit\""},
        InstanceCase{{"--instance=messages,"},
                     false,
                     false,
                     false,
                     "--instance takes ALL or a comma list of configuration, messages, credentials, "
                     "endpoints, linkedservers, servertriggers, mail, resourcegovernor, audits, eventsessions, not "
                     "\"messages,\""},
        InstanceCase{
            {"--instance="},
            false,
            false,
            false,
            "--instance takes ALL or a comma list of configuration, messages, credentials, "
            "endpoints, linkedservers, servertriggers, mail, resourcegovernor, audits, eventsessions, not \"\""}));

TEST(Usage, TheInstanceOptionNamesEveryKind) {
  const std::string usage = UsageText();
  const size_t at = usage.find("--instance=KINDS");
  ASSERT_NE(at, std::string::npos);
  const std::string paragraph = usage.substr(at, usage.find("\n ", usage.find("a file of its own", at)) - at);
  for (InstanceKind kind : kAllInstanceKinds)
    EXPECT_NE(paragraph.find(InstanceKindWord(kind)), std::string::npos) << InstanceKindWord(kind) << "\n" << paragraph;
}

struct DelCase {
  const char* text;
  bool delete_old;
  int weeks;
};

class DeleteWeeks : public ::testing::TestWithParam<DelCase> {};

TEST_P(DeleteWeeks, AreReadAsSixteenBitNumbers) {
  const auto o = Classic(GetParam().text);
  EXPECT_EQ(o.DeleteOld, GetParam().delete_old) << GetParam().text;
  EXPECT_EQ(o.KeepWeeks, GetParam().weeks) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Rules, DeleteWeeks,
                         ::testing::Values(DelCase{"/DEL=4", true, 4}, DelCase{"/DEL=0", true, 0},
                                           DelCase{"/DEL=-3", true, -3}, DelCase{"/DEL=+7", true, 7},
                                           DelCase{"/DEL=2.5", true, 2}, DelCase{"/DEL=3.5", true, 4},
                                           DelCase{"/DEL=2.51", true, 3}, DelCase{"/DEL=2.4999", true, 2},
                                           DelCase{"/DEL=-2.5", true, -2}, DelCase{"/DEL=.6", true, 1},
                                           DelCase{"/DEL=32767", true, 32767}, DelCase{"/DEL=-32768", true, -32768},
                                           // Not a number, empty, or beyond 16 bits: ignored as a whole.
                                           DelCase{"/DEL=32768", false, 0}, DelCase{"/DEL=32767.5", false, 0},
                                           DelCase{"/DEL=-32769", false, 0}, DelCase{"/DEL=", false, 0},
                                           DelCase{"/DEL", false, 0}, DelCase{"/DEL=four", false, 0},
                                           DelCase{"/DEL=4x", false, 0}, DelCase{"/DEL=.", false, 0},
                                           DelCase{"/DEL=99999999999999999999", false, 0},
                                           // The last valid value wins and an invalid later one changes nothing.
                                           DelCase{"/DEL=2 /DEL=6", true, 6}, DelCase{"/DEL=2 /DEL=x", true, 2}));

TEST(ClassicArguments, BooleansAreOnlySwitchedOn) {
  EXPECT_TRUE(Classic("/BG").Background);
  EXPECT_TRUE(Classic("/BACK=no").Background);
  EXPECT_TRUE(Classic("/BACKGROUND=0").Background);
  EXPECT_FALSE(Classic("/S=x").Background);
}

struct ModeCase {
  const char* text;
  bool unattended;
};

class ModeDecision : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeDecision, NeedsAListOrBackgroundAndServerAndDirectory) {
  EXPECT_EQ(IsUnattendedRun(Classic(GetParam().text)), GetParam().unattended) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Rules, ModeDecision,
                         ::testing::Values(ModeCase{"", false}, ModeCase{"/S=A /DIR=x", false},
                                           ModeCase{"/S=A /DIR=x /DB", true}, ModeCase{"/S=A /DIR=x /BG", true},
                                           ModeCase{"/S=A /DIR= /DB=a", false}, ModeCase{"/DIR=x /BG", false},
                                           ModeCase{"/S=A /BG", false},
                                           ModeCase{"/S=A /DIR=x /DEL=4 /DBA=ALL", false}));

TEST(LongOptions, TakeTheValueWholeAndMixWithClassicRuns) {
  const auto o = ParseArguments(
      {"--server=SQL01\\INST", "--dir=/var/sql/out", "--password=a=b/c", "/DB=Sales", "/DBA=j", "--Background"});
  EXPECT_EQ(o.ServerName, "SQL01\\INST");
  EXPECT_EQ(o.OutputDir, "/var/sql/out" + std::string(EndsWithDirSeparator("/var/sql/out") ? "" : kSep));
  EXPECT_EQ(o.Password, "a=b/c");
  EXPECT_THAT(*o.DatabaseList, ElementsAre("Sales"));
  EXPECT_TRUE(o.ScriptJobs);
  EXPECT_TRUE(o.Background);
}

TEST(LongOptions, AliasesAndLaterWins) {
  const auto o = ParseArguments(
      {"--db=a,b", "--DBA=ALL", "--del=3", "--dest=x", "--destdir=y", "--bg", "--snapshot=s.json", "--user=u"});
  EXPECT_THAT(*o.DatabaseList, ElementsAre("a", "b"));
  EXPECT_TRUE(o.ScriptDTS && o.ScriptAlerts && o.ScriptLogins && o.ScriptJobs && o.ScriptBackupDevices);
  EXPECT_EQ(o.KeepWeeks, 3);
  EXPECT_EQ(o.OutputDir, "y" + kSep);
  EXPECT_TRUE(o.Background);
  EXPECT_EQ(o.SnapshotPath, "s.json");
  EXPECT_EQ(o.Login, "u");
  EXPECT_FALSE(ParseArguments({"--database="}).DatabaseList->size());
}

TEST(LongOptions, ClassicRunsAreJoinedWithSpaces) {
  // A shell splits "/DIR=C:\My Scripts" into two arguments; joined again they give the
  // value with its space. Each run starts afresh: text before its first "/" is ignored.
  const auto o = ParseArguments({"/DIR=My", "Scripts", "/S=A", "--bg", "S=ignored", "/U=sa"});
  EXPECT_EQ(o.OutputDir, "My Scripts" + kSep);
  EXPECT_EQ(o.ServerName, "A");
  EXPECT_EQ(o.Login, "sa");
}

// sqlcmd's short options and the two-argument long form set what the classic switches set.
TEST(ShortOptions, SqlcmdsLettersAndTwoArgumentLongOptions) {
  const auto o =
      ParseArguments({"-S", "SQL01\\INST", "-U", "reader", "-P", "pw", "-d", "Sales,HR", "-o", "/var/out", "-C"});
  EXPECT_EQ(o.ServerName, "SQL01\\INST");
  EXPECT_EQ(o.Login, "reader");
  EXPECT_EQ(o.Password, "pw");
  EXPECT_TRUE(o.PasswordGiven);
  EXPECT_THAT(*o.DatabaseList, ElementsAre("Sales", "HR"));
  EXPECT_EQ(o.OutputDir, "/var/out" + std::string(EndsWithDirSeparator("/var/out") ? "" : kSep));
  EXPECT_TRUE(o.TrustServerCertificate);
  EXPECT_TRUE(o.UsageError.empty());
  EXPECT_TRUE(IsUnattendedRun(o));

  const auto attached = ParseArguments({"-SDBSRV01", "-dpubs", "-oout", "-E"});
  EXPECT_EQ(attached.ServerName, "DBSRV01");
  EXPECT_THAT(*attached.DatabaseList, ElementsAre("pubs"));
  EXPECT_EQ(attached.OutputDir, "out" + kSep);
  EXPECT_TRUE(attached.TrustedGiven);

  const auto two = ParseArguments({"--server", "A", "--db", "x,y", "--del", "3", "--dir", "d", "--background"});
  EXPECT_EQ(two.ServerName, "A");
  EXPECT_THAT(*two.DatabaseList, ElementsAre("x", "y"));
  EXPECT_EQ(two.KeepWeeks, 3);
  EXPECT_EQ(two.OutputDir, "d" + kSep);
  EXPECT_TRUE(two.Background);
  // Flags take no value from the next argument: that one is read by the classic rule.
  const auto flag = ParseArguments({"--bg", "/S=A", "--trust-server-certificate", "-?"});
  EXPECT_TRUE(flag.Background && flag.TrustServerCertificate && flag.ShowHelp);
  EXPECT_EQ(flag.ServerName, "A");
  EXPECT_TRUE(ParseArguments({"-h"}).ShowHelp);
}

TEST(ShortOptions, ClassicTextAroundOptionsAndAfterADoubleDash) {
  const auto o = ParseArguments({"/DIR=My", "Scripts", "-S", "A", "/DB=x", "--", "-notanoption", "/U=sa"});
  EXPECT_EQ(o.OutputDir, "My Scripts" + kSep);
  EXPECT_EQ(o.ServerName, "A");
  EXPECT_THAT(*o.DatabaseList, ElementsAre("x"));
  EXPECT_EQ(o.Login, "sa");
  EXPECT_TRUE(o.UsageError.empty());
  // "-" before a digit is no option: a value typed after a blank stays classic text.
  const auto weeks = ParseArguments({"/DEL=", "-3"});
  EXPECT_EQ(weeks.UsageError, "");
  EXPECT_EQ(weeks.KeepWeeks, -3);
}

struct UsageCase {
  std::vector<std::string> args;
  std::string error;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, NameTheOption) {
  EXPECT_EQ(ParseArguments(GetParam().args).UsageError, GetParam().error) << ::testing::PrintToString(GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UsageErrors,
    ::testing::Values(
        UsageCase{{"--no-such-key=1"}, "unknown option --no-such-key"},
        UsageCase{{"--Server", "A", "--verbose"}, "unknown option --verbose"}, UsageCase{{"-x"}, "unknown option -x"},
        UsageCase{{"-e"}, "unknown option -e"}, UsageCase{{"-EC"}, "unknown option -EC (give -E on its own)"},
        UsageCase{{"--server"}, "option --server needs a value"},
        UsageCase{{"--database"}, "option --database needs a value"}, UsageCase{{"-d"}, "option -d needs a value"},
        UsageCase{{"-o", "--db=x"}, "option -o needs a value"},
        UsageCase{{"--del", "-1"}, "option --del needs a value"},
        UsageCase{{"/U=sa", "-E"}, "-E (trusted connection) and a login (-U, --user, /U) cannot both be given"},
        // Only the first error is told.
        UsageCase{{"--a", "--b"}, "unknown option --a"}));

TEST(UsageErrors, NoneForWhatIsRight) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/XYZ=1 /S=A"}, {"--del=-1"}, {"-P", "-starts-with-dash"}, {"--db="}, {"-"}}) {
    EXPECT_EQ(ParseArguments(args).UsageError, "") << ::testing::PrintToString(args);
  }
}

// Microsoft Entra sign-in: the driver's methods in any letter case, a token's source,
// and what cannot go together, each refused before anything starts.
struct SignInCase {
  std::vector<std::string> args;
  EntraMethod method;
  TokenSource token;
  std::string error;
};

class SignInOptions : public ::testing::TestWithParam<SignInCase> {};

TEST_P(SignInOptions, AreReadOrRefusedByName) {
  const SignInCase& c = GetParam();
  const StartupOptions o = ParseArguments(c.args);
  EXPECT_EQ(o.UsageError, c.error) << ::testing::PrintToString(c.args);
  if (!c.error.empty()) return;
  EXPECT_EQ(o.EntraSignIn.method, c.method) << ::testing::PrintToString(c.args);
  EXPECT_EQ(o.EntraSignIn.token, c.token) << ::testing::PrintToString(c.args);
}

using Kind = TokenSource::Kind;
const std::string kMethods =
#if defined(_WIN32)
    "ActiveDirectoryPassword, ActiveDirectoryServicePrincipal, ActiveDirectoryMsi, ActiveDirectoryIntegrated, "
    "ActiveDirectoryInteractive";
#else
    "ActiveDirectoryPassword, ActiveDirectoryServicePrincipal, ActiveDirectoryMsi, ActiveDirectoryIntegrated";
#endif

std::vector<SignInCase> SignInCases() {
  std::vector<SignInCase> cases = {
      SignInCase{{}, EntraMethod::kNone, {}, ""},
      SignInCase{{"--authentication=ActiveDirectoryMsi"}, EntraMethod::kManagedIdentity, {}, ""},
      SignInCase{{"--authentication", "activedirectorymsi", "-U", "5b1f-user-assigned"},
                 EntraMethod::kManagedIdentity,
                 {},
                 ""},
      SignInCase{{"--authentication=ActiveDirectoryPassword", "-U", "dba@contoso.com", "-P", "pw"},
                 EntraMethod::kPassword,
                 {},
                 ""},
      SignInCase{{"--authentication=ActiveDirectoryServicePrincipal", "-U", "client-id"},
                 EntraMethod::kServicePrincipal,
                 {},
                 ""},
      SignInCase{{"--authentication=ActiveDirectoryIntegrated"}, EntraMethod::kIntegrated, {}, ""},
      SignInCase{{"--access-token-file=/run/token"}, EntraMethod::kNone, {Kind::kFile, "/run/token"}, ""},
      SignInCase{{"--access-token-env", "AZ_TOKEN"}, EntraMethod::kNone, {Kind::kEnvironment, "AZ_TOKEN"}, ""},
      // The same source twice is one source.
      SignInCase{{"--access-token-env=T", "--access-token-env=T"}, EntraMethod::kNone, {Kind::kEnvironment, "T"}, ""},
      // Values outside the driver's list, SqlPassword (a SQL login, which -U already is)
      // and an empty one included.
      SignInCase{{"--authentication=ActiveDirectoryDefault"},
                 {},
                 {},
                 "--authentication takes " + kMethods + ", not \"ActiveDirectoryDefault\""},
      SignInCase{
          {"--authentication=SqlPassword"}, {}, {}, "--authentication takes " + kMethods + ", not \"SqlPassword\""},
      SignInCase{{"--authentication="}, {}, {}, "--authentication takes " + kMethods + ", not \"\""},
      SignInCase{{"--authentication"}, {}, {}, "option --authentication needs a value"},
      SignInCase{{"--authentication=ActiveDirectoryPassword"},
                 {},
                 {},
                 "--authentication=ActiveDirectoryPassword needs the Entra user's name as the login (-U)"},
      SignInCase{
          {"--authentication=ActiveDirectoryServicePrincipal", "-P", "secret"},
          {},
          {},
          "--authentication=ActiveDirectoryServicePrincipal needs the application's client id as the login (-U)"},
      SignInCase{{"--authentication=ActiveDirectoryIntegrated", "-U", "someone"},
                 {},
                 {},
                 "--authentication=ActiveDirectoryIntegrated signs in as the current account: it takes no login"},
      SignInCase{{"--authentication=ActiveDirectoryMsi", "/P=x"},
                 {},
                 {},
                 "--authentication=ActiveDirectoryMsi takes no password"},
      SignInCase{{"--authentication=ActiveDirectoryMsi", "-E"},
                 {},
                 {},
                 "--authentication and -E (trusted connection) cannot both be given"},
      SignInCase{{"--access-token-file=t", "--access-token-env=T"},
                 {},
                 {},
                 "--access-token-file and --access-token-env name one token: give one of them, once"},
      SignInCase{{"--access-token-file=a", "--access-token-file=b"},
                 {},
                 {},
                 "--access-token-file and --access-token-env name one token: give one of them, once"},
      SignInCase{{"--access-token-file="}, {}, {}, "--access-token-file needs the token's file"},
      SignInCase{{"--access-token-env="}, {}, {}, "--access-token-env needs the name of the token's variable"},
      SignInCase{{"--access-token-file=t", "--authentication=ActiveDirectoryMsi"},
                 {},
                 {},
                 "an access token and --authentication cannot both be given"},
      SignInCase{{"--access-token-file=t", "-U", "sa"},
                 {},
                 {},
                 "an access token and a login (-U, --user, /U) cannot both be given"},
      SignInCase{{"--access-token-file=t", "/P=pw"},
                 {},
                 {},
                 "an access token and a password (-P, --password, /P) cannot both be given"},
      SignInCase{
          {"--access-token-env=T", "-E"}, {}, {}, "an access token and -E (trusted connection) cannot both be given"}};
#if defined(_WIN32)
  cases.push_back({{"--authentication=ActiveDirectoryInteractive"}, EntraMethod::kInteractive, {}, ""});
#else
  cases.push_back({{"--authentication=ActiveDirectoryInteractive"},
                   {},
                   {},
                   "--authentication=ActiveDirectoryInteractive signs in on Windows only"});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rules, SignInOptions, ::testing::ValuesIn(SignInCases()));

TEST(CommandLineWarnings, AnUnreadableRemovalValueIsNamed) {
  EXPECT_THAT(ParseArguments({"/DEL=four"}).Warnings,
              ElementsAre("the removal switch DEL=four is not a number of weeks from -32768 to 32767; it was ignored"));
  EXPECT_THAT(ParseArguments({"--del="}).Warnings,
              ElementsAre("the removal switch DEL has no number of weeks; it was ignored"));
  EXPECT_EQ(ParseArguments({"/DEL=2 /DEL=99999"}).Warnings.size(), 1u);
  EXPECT_TRUE(ParseArguments({"/DEL=4", "--del=-2"}).Warnings.empty());
}

TEST(LongOptions, HelpVersionAndUnknownKeys) {
  EXPECT_TRUE(ParseArguments({"--help"}).ShowHelp);
  EXPECT_TRUE(ParseArguments({"--version"}).ShowVersion);
  StartupOptions o;
  EXPECT_FALSE(ApplyLongOption("no-such-key=1", o));
  EXPECT_TRUE(ApplyLongOption("server=x", o));
}

}  // namespace
}  // namespace vantorel
