#include <string>

#include "startup/startup_options.h"

namespace vantorel {

std::string UsageText() {
  return R"(Usage: vantorel [switches]

Writes T-SQL scripts that re-create the objects of one SQL Server into an output
directory, every file name beginning with the run's date (yyyymmdd).

Without a database list or the background switch, or without a server and an output
directory, the window opens (it needs a display).

Classic switches (/KEY=value; keys in any letter case, values keep theirs; a value
runs to the next "/" and cannot contain "/" or "="):
  /S=server        /SERVER=      server to connect to
  /U=login         /USER=        SQL Server login; without it the connection is trusted
  /P=password      /PW= /PASSWORD=
  /DB=a,b,c        /DATABASE=    databases to script, or ALL, SYSTEM or USER first
  /DBA=letters     /DBAOPTIONS=  server-level objects: D DTS packages, A operators and
                                 alerts, L logins, J jobs, B backup devices; ALL for all
  /DEL=weeks                     first delete files older than this many weeks
  /DIR=directory   /DEST= /DESTDIR=  output directory
  /BG              /BACK /BACKGROUND  run unattended even without a database list

Long switches (one argument each; the value is taken whole and may contain "/" and "="):
  --server=NAME --user=LOGIN --password=PASSWORD --database=LIST (--db)
  --dbaoptions=LETTERS (--dba) --del=WEEKS --dir=DIRECTORY (--dest, --destdir)
  --background (--bg)
  --snapshot=FILE  script a snapshot file instead of a live server
  --capture=FILE   write the server's catalog to a snapshot file (holds password hashes)
  --help           this text
  --version        the version

The password may also come from the environment variable VANTOREL_PASSWORD (used when
a login is given and no password switch is); a password on the command line is visible
to the other users of the machine.

Example:
  vantorel --server=DBSRV01 --dir=/var/backups/sql --db=ALL --dba=ALL --del=4

Exit status of an unattended run: 0 when it ended with "Ready." and logged no error,
1 when it could not connect or the run was aborted, 2 when it finished but logged
errors on the way. The log file is <dir>/<yyyymmdd>.<server>_Log.txt.
)";
}

}  // namespace vantorel
