#include <string>

#include "base/platform.h"
#include "startup/build_version.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

// The examples of the help text, with this platform's paths.
#if defined(_WIN32)
constexpr const char* kExamples = R"help(Examples:
  SQL Server Agent, a job step of type "Operating system (CmdExec)" (one line; the step
  fails on status 1 or 2 when its successful exit code is left at 0):
    "C:\Program Files\Vantorel\vantorel.exe" -S DBSRV01 -o D:\Scripts -d USER
        --dba=ALL --del=4

  Task Scheduler, nightly at 02:30 as the account that may read the server:
    schtasks /Create /TN "Vantorel DBSRV01" /SC DAILY /ST 02:30 /TR
        "\"C:\Program Files\Vantorel\vantorel.exe\" /S=DBSRV01 /DIR=D:\Scripts /DB=USER /DBA=ALL /DEL=4"

  The classic switches, as before:
    vantorel.exe /S=DBSRV01 /DIR=D:\Scripts /DB=Sales,HR /DBA=ALL /DEL=4
)help";
#else
constexpr const char* kExamples = R"help(Examples:
  cron, nightly at 02:30 as the user vantorel, the password in a file only it can read
  (one line of /etc/cron.d/vantorel):
    30 2 * * * vantorel umask 077; SQLCMDPASSWORD="$(cat /etc/vantorel/dbsrv01.password)"
        vantorel -S dbsrv01,1433 -U backup_reader -o /var/backups/sql/dbsrv01 -d USER
        --dba=ALL --del=4

  systemd, one timer per server (the units come with the package):
    systemctl enable --now vantorel-nightly@dbsrv01.timer

  SQL Server Agent on Windows, a job step of type "Operating system (CmdExec)":
    "C:\Program Files\Vantorel\vantorel.exe" /S=DBSRV01 /DIR=D:\Scripts /DB=USER /DBA=ALL /DEL=4
)help";
#endif

}  // namespace

// The layout is the one of GNU tools (a "Usage:" line, headed lists of "  option  text"),
// which the manual page is generated from: what is listed here is what the manual lists.
std::string UsageText() {
  std::string text = R"help(Usage: vantorel -S SERVER -o DIR (-d DB[,DB...] | --background) [OPTION]...
  or:  vantorel [/KEY=value]...

Vantorel )help" + ReleaseVersion() +
                     R"help( writes T-SQL scripts that re-create the objects of one SQL Server into an
output directory, every file name beginning with the run's date (yyyymmdd).

With a server, an output directory and either a database list or the background switch,
the run is unattended: it connects, scripts, writes its log file and exits. Any other
command line opens the window (it needs a display), prefilled with what it gave.

Three forms can be mixed. The classic /KEY=value takes its key in any letter case; its
value runs to the next "/" and cannot contain "/" or "=". The long --key=value (or
--key value) is one argument of its own; its value is taken whole and may contain both.
sqlcmd's short options -S -U -P -E -d -o -C take their value as the next argument or
attached (-SDBSRV01). An unknown option, or one without its value, ends with status 2;
a value that begins with "-" is written --key=value.

Options:
 Connection:
  -S SERVER, --server=SERVER, /S=server, /SERVER=server
                       the server: host, host\INSTANCE, host,port, or an ODBC data source
  -U LOGIN, --user=LOGIN, /U=login, /USER=login
                       SQL Server login; without it the connection is trusted
  -P PASSWORD, --password=PASSWORD, /P=password, /PW=password, /PASSWORD=password
                       the login's password (better in VANTOREL_PASSWORD, see below)
  -E, --trusted        trusted (Windows) connection; not together with a login
  -C, --trust-server-certificate
                       accept the server's certificate unchecked (a self-signed one)
  --authentication=METHOD
                       sign in with Microsoft Entra ID (needs Microsoft ODBC Driver 18
                       for SQL Server; FreeTDS cannot): ActiveDirectoryPassword (-U the
                       user, the password as for -P), ActiveDirectoryServicePrincipal (-U
                       the application's client id, its secret as the password),
                       ActiveDirectoryMsi (the managed identity; -U a user-assigned one's
                       id), ActiveDirectoryIntegrated (the current account), and on
                       Windows ActiveDirectoryInteractive (the driver's sign-in dialog)
  --access-token-file=FILE
                       sign in with a Microsoft Entra access token, read from FILE (the
                       token alone) at each connection; FILE must be readable by its owner
                       only; not with -U, -P, -E or --authentication
  --access-token-env=NAME
                       the same, the token read from the environment variable NAME
 What to script:
  -d LIST, --database=LIST, --db=LIST, /DB=list, /DATABASE=list
                       databases, comma-separated (not trimmed), or ALL, SYSTEM or USER
  --dbaoptions=LETTERS, --dba=LETTERS, /DBA=letters, /DBAOPTIONS=letters
                       server-level objects: D DTS, A alerts, L logins, J jobs, B devices, ALL
  --instance=KINDS, /INSTANCE=kinds
                       the whole instance besides: ALL or a comma list of configuration,
                       messages, credentials, endpoints, linkedservers, servertriggers, mail,
                       resourcegovernor, audits, eventsessions; each kind a file of its
                       own, a secret an empty placeholder to fill in (never written)
 Output:
  -o DIR, --dir=DIR, --dest=DIR, --destdir=DIR, /DIR=dir, /DEST=dir, /DESTDIR=dir
                       the output directory; it must exist and be writable
  --background, --bg, /BG, /BACK, /BACKGROUND
                       run unattended even without a database list
 Object tree (one file per object, for version control):
  --layout=LAYOUT      dated (the default): the dated files only; objects: also the tree
                       <dir>/<server>/<database>/<Kind>/<schema>.<name>.sql, with the
                       server's objects under <dir>/<server>/Server/<Kind>/ and each
                       database's run order in <database>/_order.txt; objects-only: the
                       tree without the dated files. Characters a file name cannot hold on
                       Windows or POSIX are written %XX (their bytes in hex); names that
                       differ only in letter case get every letter written so
  --git                keep the tree as a git repository per server (made on first use,
                       implies --layout=objects unless objects-only is given): a run that
                       changed something is one commit ("SRV: 3 changed, 1 added, 0
                       removed"), an unchanged one none; no git program, hook or
                       signing is run and the account's git settings are not read (the
                       Windows build runs git from the PATH, with hooks, signing and
                       filters switched off)
  --git-author="NAME <MAIL>"
                       the commits' author (by default the login, as LOGIN@SERVER)
 Filters (repeatable, applied to the kinds a run scripts):
  --include=PATTERN    script only the objects that match (per kind: an include for
                       tables leaves the other kinds whole)
  --exclude=PATTERN    leave out the objects that match
                       PATTERN is [KIND:]SCHEMA.NAME or [KIND:]NAME with * and ?, letter
                       case ignored: Tables:staging.*, Procs:dbo.gen_*, *_old; KIND is
                       Tables, Views, Procs, Rules, Defaults, Users, Roles, Types or
                       FullTextCatalogs; a pattern that matched nothing is warned of
 Reference data:
  --data=PATTERN       also script the rows of the tables that match (repeatable; the
                       pattern form above, tables only) as INSERT statements, into
                       <date>.<database>_Data.sql and Data/<schema>.<name>.sql of the
                       tree: tables after those their foreign keys reference, rows in
                       key order, 1,000 to an INSERT; with --capture, the rows of those
                       tables are kept in the snapshot
  --data-max-rows=N    a table of more rows than N (100000 by default) is left out, and
                       the log says so
 Removal of old files:
  --del=WEEKS, /DEL=weeks
                       first delete the program's own files (named yyyymmdd.*) older
                       than WEEKS weeks; any other file in the directory stays
 Snapshots:
  --snapshot=FILE      script a snapshot file instead of a live server
  --capture=FILE       write the server's catalog to a snapshot file (holds password hashes)
 Watching a run:
  --progress=WHEN      auto (the default): a progress line on stderr when it is a
                       terminal, nothing otherwise; always: a plain line for each
                       database and phase; never: nothing
  --summary            a summary table on stderr at the end (always on a terminal)
  --report=FILE.html   write a report page of the run (status, databases, objects,
                       files, errors with their log lines, the changes); with
                       --servers one page for the whole estate
  --changes            compare each file written with the newest earlier-dated file of
                       its name in the directory, object by object, and write the
                       objects added, removed and changed, with the differences, to
                       <yyyymmdd>.<server>_Changes.txt (the log's last line counts them)
 Many servers:
  --servers=FILE       script every server of FILE, one line of switches per server
                       (blank lines and # comments passed over), each in its own run
                       and log; the command line's switches are every line's defaults.
                       One summary line per server on stdout; the exit status is the
                       worst: 1 if any server could not be scripted, else 2 if any
                       logged errors. FILE holds logins: keep it readable by its owner
  --servers=odbc       the same over the machine's ODBC data sources
  --parallel=N         how many servers run at once (1 to 64, default 4)
  --shard=K/N          only every N-th server of the list, starting at the K-th
 Help:
  -?, -h, --help       show this text and exit
  --version            show the version and the commit it was built from, and exit

Environment:
  VANTOREL_PASSWORD    the password, used when a login is given and no password switch
                       is; a password on the command line can be read by the other
                       users of the machine
  SQLCMDPASSWORD       the same, read when VANTOREL_PASSWORD is not set
  VANTOREL_ODBC_DRIVER
                       the registered name of the ODBC driver to use
  VANTOREL_ODBC_ENCRYPT
                       "require" refuses a server that cannot encrypt, "off" turns
                       encryption off; by default it is used when the server offers it.
                       A cloud service (*.database.windows.net, *.rds.amazonaws.com, or
                       any Entra sign-in) is always encrypted: "off" is refused for it
  VANTOREL_ODBC_TRUST_CERT
                       1 accepts the server's certificate unchecked, as -C does
  VANTOREL_ODBC_LOGIN_TIMEOUT
                       seconds to wait for an unreachable server (1 to 600, 15
                       when not set)
  VANTOREL_ODBC_LOCK_TIMEOUT
                       seconds a catalog read waits behind another session's lock
                       (1 to 3600, 30 when not set)
  VANTOREL_ODBC_QUERY_TIMEOUT
                       seconds a request may take before it fails as a server that
                       does not answer (0 for no limit, 600 when not set)
  VANTOREL_THREADS     threads that make the objects' scripts (1 to 8, the machine's
                       processors up to 8 when not set); the files are the same

Exit status of an unattended run:
  0   it ended with "Ready." and logged no error; nothing is printed
  1   nothing was started (the output directory is missing or not writable), it could
      not connect, or the run was aborted
  2   it finished but logged errors (a database or package was skipped), something asked
      for matched nothing (a database name, server-level objects for a login that is not
      a sysadmin, a DEL value), the login could not read a part of the server (a part
      of the Agent in msdb on a managed service), or the log file could not be written;
      also a usage error
Whenever the status is not 0, stderr says in one line what went wrong and where the log
file is; a warning line before it names each request that matched nothing and each part
that could not be read. The log file
is <dir>)help";
  text += kDirSeparator;
  text += "<yyyymmdd>.<server>_Log.txt.\n\n";
  text += kExamples;
  return text;
}

}  // namespace vantorel
