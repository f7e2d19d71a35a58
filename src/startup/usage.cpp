#include <string>

#include "startup/startup_options.h"

namespace vantorel {

// The layout is the one of GNU tools (a "Usage:" line, headed lists of "  option  text"),
// which the manual page is generated from: what is listed here is what the manual lists.
std::string UsageText() {
  return R"(Usage: vantorel [SWITCH]...

Writes T-SQL scripts that re-create the objects of one SQL Server into an output
directory, every file name beginning with the run's date (yyyymmdd).

With a server, an output directory and either a database list or the background switch,
the run is unattended: it connects, scripts, writes its log file and exits. Any other
command line opens the window (it needs a display), prefilled with what it gave.

Every switch has two forms, which can be mixed. The classic /KEY=value takes its key in
any letter case; its value runs to the next "/" and cannot contain "/" or "=". The long
--key=value is one argument of its own; its value is taken whole and may contain both.

Exit status of an unattended run:
  0   it ended with "Ready." and logged no error
  1   it could not connect, or the run was aborted
  2   it finished but logged errors on the way (a database or package was skipped)
The log file is <dir>/<yyyymmdd>.<server>_Log.txt.

Options:
  /S=server, /SERVER=server, --server=SERVER
                       the server: host, host\INSTANCE, host,port, or the name of an
                       ODBC data source
  /U=login, /USER=login, --user=LOGIN
                       SQL Server login; without it the connection is trusted
  /P=password, /PW=password, /PASSWORD=password, --password=PASSWORD
                       the login's password (VANTOREL_PASSWORD keeps it off the
                       process list)
  /DB=list, /DATABASE=list, --database=LIST, --db=LIST
                       comma-separated databases to script, or ALL, SYSTEM or USER
                       as the first entry
  /DBA=letters, /DBAOPTIONS=letters, --dbaoptions=LETTERS, --dba=LETTERS
                       server-level objects: D DTS packages, A operators and alerts,
                       L logins, J jobs, B backup devices; ALL for all
  /DEL=weeks, --del=WEEKS
                       first delete the files in the output directory older than
                       this many weeks
  /DIR=dir, /DEST=dir, /DESTDIR=dir, --dir=DIR, --dest=DIR, --destdir=DIR
                       the output directory
  /BG, /BACK, /BACKGROUND, --background, --bg
                       run unattended even without a database list
  --snapshot=FILE      script a snapshot file instead of a live server
  --capture=FILE       connect and write the server's catalog to a snapshot file (it
                       holds the password hashes of the server's logins)
  --help               show this text and exit
  --version            show the version and the commit it was built from, and exit

Environment:
  VANTOREL_PASSWORD    the password, used when a login is given and no password switch
                       is; a password on the command line can be read by the other
                       users of the machine
  VANTOREL_ODBC_DRIVER
                       the registered name of the ODBC driver to use
  VANTOREL_ODBC_ENCRYPT
                       "require" refuses a server that cannot encrypt, "off" turns
                       encryption off; by default it is used when the server offers it
  VANTOREL_ODBC_LOGIN_TIMEOUT
                       seconds to wait for an unreachable server (1 to 600, 15
                       when not set)

Examples:
  vantorel --server=DBSRV01 --dir=/var/backups/sql --db=ALL --dba=ALL --del=4

  vantorel.exe /S=DBSRV01 /DIR=D:\Scripts /DB=USER /DBA=ALL /DEL=4
)";
}

}  // namespace vantorel
