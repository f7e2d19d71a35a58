// The database itself: files and filegroups, collation, options, owner; then, inside it,
// its database-scoped configuration, credentials and external data sources, schemas,
// partition functions and schemes, database DDL triggers and the permissions of principals
// that always exist.
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

// 8-KB pages as a size with the largest unit that keeps it exact.
std::string PagesAsSize(int64_t pages) {
  const int64_t kb = pages * 8;
  if (kb != 0 && kb % (1024 * 1024) == 0) return fmt::format("{}GB", kb / (1024 * 1024));
  if (kb != 0 && kb % 1024 == 0) return fmt::format("{}MB", kb / 1024);
  return fmt::format("{}KB", kb);
}

// A file as CREATE DATABASE and ADD FILE take it; without its path where the service places
// the files itself.
std::string FileSpec(const catalog::DatabaseFile& f, bool with_path = true) {
  std::string s = fmt::format("(NAME = {}", L(f.name));
  if (with_path) s += ", FILENAME = " + L(f.physical_name);
  if (Is(f.type, catalog::FileType::kFilestream)) return s + ")";  // a FILESTREAM container has no size
  s += ", SIZE = " + PagesAsSize(f.size);
  if (f.max_size == 0) {
    s += ", FILEGROWTH = 0";  // the file does not grow
    return s + ")";
  }
  s += ", MAXSIZE = ";
  s += f.max_size == -1 ? std::string("UNLIMITED") : PagesAsSize(f.max_size);
  if (f.growth == 0)
    s += ", FILEGROWTH = 0";
  else if (f.is_percent_growth)
    s += fmt::format(", FILEGROWTH = {}%", f.growth);
  else
    s += ", FILEGROWTH = " + PagesAsSize(f.growth);
  return s + ")";
}

// Filegroups (not partition schemes), and what CONTAINS says of one: rows (nothing),
// FILESTREAM, or memory-optimized data.
bool IsFilegroup(const catalog::DataSpace& ds) { return ds.type == "FG" || ds.type == "FD" || ds.type == "FX"; }
const char* Contains(const catalog::DataSpace& ds) {
  return ds.type == "FD" ? " CONTAINS FILESTREAM" : ds.type == "FX" ? " CONTAINS MEMORY_OPTIMIZED_DATA" : "";
}

bool IsLog(const catalog::DatabaseFile& f) { return Is(f.type, catalog::FileType::kLog); }
bool IsOldFulltext(const catalog::DatabaseFile& f) { return Is(f.type, catalog::FileType::kFulltext); }
// Rows and FILESTREAM files (the containers of FILESTREAM and memory-optimized filegroups),
// which belong to a filegroup.
bool InFilegroup(const catalog::DatabaseFile& f) { return !IsLog(f) && !IsOldFulltext(f); }

// The database's script: outside the database, the database made with its files, options and
// owner; inside it, what the other files of the database build on.
class DatabaseScript {
 public:
  DatabaseScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2)
      : x(context),
        o(script_type, option2),
        db(context.db),
        qdb(Q(context.db.name)),
        contained(context.db.containment && Is(*context.db.containment, catalog::Containment::kPartial)),
        service(catalog::TraitsOf(context.server.info.offering)) {}

  std::string Write() {
    if (o.headers) b.Comment("Database " + qdb);
    if (x.is_system_database) {
      b.Comment("A system database: it is not created or altered here; only its contents are scripted.");
      b.Go();
    } else if (o.primary && !service.switches_databases) {
      if (o.drops) NotDroppedNote();
      CreateOnService();
      Settings();
      Owner();
      StateNotes();
    } else if (o.primary) {
      if (o.drops) NotDroppedNote();
      if (service.file_clauses) {
        const Layout layout = ReadLayout();
        Create(layout);
        Filegroups(layout);
      } else {
        CreatePlacedByService();
        FilesAddedWithoutPaths();
      }
      Settings();
      Owner();
      StateNotes();
    }
    x.UseDatabase(b);
    if (o.primary) {
      ScopedConfigurationSettings(x, b);
      ScopedCredentialsAndDataSources(x, o, b);
      Schemas();
      PartitionsAndSchemes();
      DdlTriggers();
      b.Go();
      XmlSchemaCollectionsAndStoplists();
      SequencesAndSynonyms(x, o, b);
      x.DatabaseLevelProperties(b);
      x.AuditSpecificationNotes(b);
    }
    if (o.database_permissions) Permissions();
    if (o.primary && !x.is_system_database && service.switches_databases) DefaultDatabaseOfLogins();
    if (o.primary) x.AuditSpecifications(b, 0);  // where the procedures file has no script to carry them
    b.Line("SET NOEXEC OFF;");
    b.Go();
    return b.Finish();
  }

 private:
  // The files by filegroup as CREATE DATABASE takes them.
  struct Layout {
    std::vector<std::string> groups;  // the ON list
    std::vector<std::string> logs;    // the LOG ON list
    std::vector<int32_t> empty_groups;
    std::vector<const catalog::DatabaseFile*> files;
    bool orphan_files = false;  // files whose filegroup is not in the catalog read
  };

  void NotDroppedNote() {
    b.Comment("The database is not dropped by this script, so that running it against a server that");
    b.Comment("still holds the database loses nothing. To re-create it from nothing, drop it first:");
    if (catalog::RefusesDatabaseOption(service, "SINGLE_USER"))
      b.Comment(fmt::format("  DROP DATABASE {};", qdb));
    else
      b.Comment(
          fmt::format("  ALTER DATABASE {} SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE {};", qdb, qdb));
  }

  // Azure SQL Database: the service places the files; the database is made in master with
  // its service tier, and CREATE DATABASE must be the only statement of its batch there. So
  // this file runs twice: connected to master it makes the database, connected to the
  // database it makes what is inside (the check before that part stops it elsewhere).
  void CreateOnService() {
    b.Comment(fmt::format("{}: run this file connected to master (sqlcmd -d master) to create the database, then",
                          service.name));
    b.Comment(fmt::format("connected to {} itself (sqlcmd -d) for what is inside it, as every other file of the", qdb));
    b.Comment("database: USE cannot switch databases there. The service places and sizes the files.");
    b.Line(fmt::format("IF DB_ID({}) IS NOT NULL OR DB_NAME() <> N'master'", L(db.name)));
    b.Line("BEGIN");
    b.Line(
        "    PRINT " +
        L(fmt::format("Database {} is not created here: it exists already, or this session is not in master.", qdb)) +
        ";");
    b.Line("    SET NOEXEC ON;");
    b.Line("END");
    b.Go();
    std::vector<std::string> options;
    if (db.service_edition) options.push_back("EDITION = " + Plain(*db.service_edition));
    if (db.elastic_pool_name)
      options.push_back("SERVICE_OBJECTIVE = ELASTIC_POOL (NAME = " + Q(*db.elastic_pool_name) + ")");
    else if (db.service_objective)
      options.push_back("SERVICE_OBJECTIVE = " + Plain(*db.service_objective));
    if (const std::string size = MaxSize(); !size.empty()) options.push_back("MAXSIZE = " + size);
    std::string create = "CREATE DATABASE " + qdb;
    if (db.collation_name) create += " COLLATE " + *db.collation_name;
    if (!options.empty()) create += " (" + JoinedOptions(options) + ")";
    if (options.empty())
      b.Comment("The database's service tier could not be read: it is created with the service's defaults.");
    b.Line(create + ";");
    b.Go();
    b.Line("SET NOEXEC OFF;");
    b.Go();
  }

  // MAXSIZE from the bytes DATABASEPROPERTYEX gives, in whole GB or MB; empty when unknown.
  std::string MaxSize() const {
    if (!db.max_size_bytes || db.max_size_bytes->empty()) return "";
    int64_t bytes = 0;
    for (char ch : *db.max_size_bytes) {
      if (ch < '0' || ch > '9' || bytes > (int64_t{1} << 50)) return "";
      bytes = bytes * 10 + (ch - '0');
    }
    constexpr int64_t kMb = 1024 * 1024, kGb = kMb * 1024;
    if (bytes > 0 && bytes % kGb == 0) return fmt::format("{} GB", bytes / kGb);
    if (bytes > 0 && bytes % kMb == 0) return fmt::format("{} MB", bytes / kMb);
    return "";
  }

  // 'text' with every ' doubled: the service's options take plain string constants.
  static std::string Plain(std::string_view text) {
    std::string s = "'";
    for (char ch : text) {
      s += ch;
      if (ch == '\'') s += '\'';
    }
    return s + "'";
  }

  static std::string JoinedOptions(const std::vector<std::string>& options) {
    std::string s;
    for (const auto& opt : options) s += (s.empty() ? "" : ", ") + opt;
    return s;
  }

  std::vector<const catalog::DatabaseFile*> FilesById() const {
    std::vector<const catalog::DatabaseFile*> files;
    for (const auto& f : db.files) files.push_back(&f);
    std::sort(files.begin(), files.end(), [](auto* lhs, auto* rhs) { return lhs->file_id < rhs->file_id; });
    return files;
  }

  Layout ReadLayout() const {
    // Filegroups by data space id (PRIMARY is 1), files by file id.
    Layout l;
    l.files = FilesById();
    const std::vector<const catalog::DatabaseFile*>& files = l.files;
    for (const auto& [id, ds] : x.c.data_spaces) {
      if (!IsFilegroup(ds)) continue;
      std::vector<std::string> specs;
      for (auto* f : files)
        if (f->data_space_id == id && InFilegroup(*f)) specs.push_back(FileSpec(*f));
      if (specs.empty()) {
        if (id != catalog::kPrimaryFilegroupId) l.empty_groups.push_back(id);
        continue;
      }
      std::string g = id == catalog::kPrimaryFilegroupId ? "PRIMARY" : "FILEGROUP " + Q(ds.name) + Contains(ds);
      for (const auto& s : specs) g += "\r\n    " + s + ",";
      g.pop_back();
      l.groups.push_back(g);
    }
    // Files whose filegroup is not in the catalog read still belong to the database.
    for (auto* f : files)
      if (InFilegroup(*f) && !x.c.data_spaces.count(f->data_space_id)) l.orphan_files = true;
    for (auto* f : files)
      if (IsLog(*f)) l.logs.push_back(FileSpec(*f));
    return l;
  }

  // Notes on files no script makes, and the server option a contained database needs.
  void BeforeCreate() {
    for (auto* f : FilesById())
      if (IsOldFulltext(*f))
        b.Comment("File " + L(f->name) + " is an old full-text catalog file and is not re-created.");
    if (contained) {
      // A server option, which this script does not turn on by itself.
      b.Line(
          "IF EXISTS (SELECT 1 FROM sys.configurations WHERE name = N'contained database authentication' AND "
          "value_in_use = 0)");
      b.Line("    " + RaiseError(fmt::format("Database {} is contained: turn on the server option 'contained database "
                                             "authentication' (sp_configure) first.",
                                             qdb)));
      b.Go();
    }
  }

  void Create(const Layout& l) {
    const auto& [groups, logs, empty_groups, files, orphan_files] = l;
    BeforeCreate();
    const std::string containment = contained ? " CONTAINMENT = PARTIAL" : "";
    if (!groups.empty() && !orphan_files) {
      b.Comment("The files are placed and sized as on the source: edit FILENAME and SIZE for another server");
      b.Comment("(the primary file must be at least as large as that server's model database).");
      bool filestream = false, memory_optimized = false;
      for (const auto& [id, ds] : x.c.data_spaces) {
        filestream = filestream || ds.type == "FD";
        memory_optimized = memory_optimized || ds.type == "FX";
      }
      if (filestream)
        b.Comment(
            "Needs FILESTREAM enabled on this instance; the last folder of each FILESTREAM FILENAME must not exist, "
            "its parent must.");
      if (memory_optimized)
        b.Comment(
            "The last folder of each memory-optimized container's FILENAME must not exist, its parent must; a "
            "database has at most one MEMORY_OPTIMIZED_DATA filegroup, and it cannot be removed once made.");
    }
    b.Line(fmt::format("IF DB_ID({}) IS NULL", L(db.name)));
    if (groups.empty() || orphan_files) {
      b.Comment("The database's files could not be read: it is created with the server's default files.");
      b.Raw(fmt::format("CREATE DATABASE {}{}", qdb, containment));
    } else {
      b.Line(fmt::format("CREATE DATABASE {}{}", qdb, containment));
      b.Raw("ON ");
      for (size_t i = 0; i < groups.size(); ++i) b.Line(groups[i] + (i + 1 < groups.size() ? "," : ""));
      if (!logs.empty()) {
        b.Raw("LOG ON");
        for (size_t i = 0; i < logs.size(); ++i) b.Raw("\r\n    " + logs[i] + (i + 1 < logs.size() ? "," : ""));
      }
    }
    if (db.collation_name) b.Raw("\r\nCOLLATE " + *db.collation_name);
    b.Line(";");
    b.Go();
  }

  // Filegroups without files, and the default filegroup.
  void Filegroups(const Layout& l) {
    for (int32_t id : l.empty_groups) AddFilegroup(x.c.data_spaces.at(id));
    DefaultFilegroup();
  }

  void AddFilegroup(const catalog::DataSpace& ds) {
    b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM {}.sys.filegroups WHERE name = {})", qdb, L(ds.name)));
    b.Line(fmt::format("    ALTER DATABASE {} ADD FILEGROUP {}{};", qdb, Q(ds.name), Contains(ds)));
  }

  // A service that places the files itself (Azure SQL Managed Instance): CREATE DATABASE
  // names the database and its collation only; containment is set with the options below.
  void CreatePlacedByService() {
    BeforeCreate();
    b.Comment(
        fmt::format("{} places the files itself: its CREATE DATABASE takes no files, filegroups or", service.name));
    b.Comment("CONTAINMENT, and the filegroups and files below are added without a FILENAME.");
    b.Line(fmt::format("IF DB_ID({}) IS NULL", L(db.name)));
    b.Raw("CREATE DATABASE " + qdb);
    if (db.collation_name) b.Raw(" COLLATE " + *db.collation_name);
    b.Line(";");
    b.Go();
  }

  // The filegroups and the files beyond the primary data file and the log, which the service
  // makes with the database, added sized as on the source; what the service has no place
  // for is said.
  void FilesAddedWithoutPaths() {
    std::set<int32_t> left_out;  // filegroups not made here, with their files
    for (const auto& [id, ds] : x.c.data_spaces) {
      if (!IsFilegroup(ds) || id == catalog::kPrimaryFilegroupId) continue;
      if (ds.type == "FD" && !service.has_filestream) {
        b.Comment(fmt::format("Filegroup {} holds FILESTREAM data: it is NOT scripted, nor its files; {}", Q(ds.name),
                              service.name));
        b.Comment("has no FILESTREAM.");
        left_out.insert(id);
      } else if (ds.type == "FX" && !service.makes_memory_optimized) {
        b.Comment(fmt::format("Filegroup {} is memory-optimized: not made here, nor its containers; {}", Q(ds.name),
                              service.name));
        b.Comment("adds its own (XTP) to every database.");
        left_out.insert(id);
      } else {
        AddFilegroup(ds);
      }
    }
    const std::vector<const catalog::DatabaseFile*> files = FilesById();
    const catalog::DatabaseFile* first_data = nullptr;
    const catalog::DatabaseFile* first_log = nullptr;
    for (auto* f : files) {
      if (IsOldFulltext(*f)) continue;
      if (IsLog(*f)) {
        if (first_log == nullptr) {
          first_log = f;
        } else if (!service.several_log_files) {
          b.Comment(
              fmt::format("Log file {} is not added: {} keeps one log file per database.", L(f->name), service.name));
        }
        continue;
      }
      if (left_out.count(f->data_space_id)) continue;
      if (f->data_space_id == catalog::kPrimaryFilegroupId && first_data == nullptr) {
        first_data = f;
        continue;
      }
      auto ds = x.c.data_spaces.find(f->data_space_id);
      if (ds == x.c.data_spaces.end() || !IsFilegroup(ds->second)) {
        b.Comment(fmt::format("File {}: its filegroup is not in the catalog read; it is NOT added.", L(f->name)));
        continue;
      }
      b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM {}.sys.database_files WHERE name = {})", qdb, L(f->name)));
      b.Line(fmt::format("    ALTER DATABASE {} ADD FILE {} TO FILEGROUP {};", qdb, FileSpec(*f, false),
                         Q(ds->second.name)));
    }
    if (first_data != nullptr || first_log != nullptr) {
      b.Comment("The service makes the primary data file and the log with the database; on the source:");
      for (auto* f : {first_data, first_log})
        if (f != nullptr) b.Comment("  " + FileSpec(*f, false));
    }
    DefaultFilegroup();
  }

  void DefaultFilegroup() {
    for (const auto& [id, ds] : x.c.data_spaces)
      if (IsFilegroup(ds) && ds.is_default && id != catalog::kPrimaryFilegroupId) {
        // Setting it again where it is already set is refused.
        b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM {}.sys.filegroups WHERE name = {} AND is_default = 1)", qdb,
                           L(ds.name)));
        b.Line(fmt::format("    ALTER DATABASE {} MODIFY FILEGROUP {} DEFAULT;", qdb, Q(ds.name)));
      }
    if (!b.BatchEmpty()) b.Go();
  }

  void Settings() {
    // Every option is written, not only those that differ from the documented defaults:
    // a new database takes its settings from the target server's model database.
    // An option the service does not let its customers change is said, not set.
    auto refused = [&](const std::string& what) {
      if (!catalog::RefusesDatabaseOption(service, what)) return false;
      b.Comment(fmt::format("{} is not set: {} does not let it be changed.", what, service.name));
      return true;
    };
    auto set = [&](const std::string& what) {
      if (!refused(what)) b.Line(fmt::format("ALTER DATABASE {} SET {};", qdb, what));
    };
    if (db.compatibility_level > 0) set(fmt::format("COMPATIBILITY_LEVEL = {}", db.compatibility_level));
    set(fmt::format("ANSI_NULL_DEFAULT {}", OnOff(db.is_ansi_null_default_on)));
    set(fmt::format("ANSI_NULLS {}", OnOff(db.is_ansi_nulls_on)));
    set(fmt::format("ANSI_PADDING {}", OnOff(db.is_ansi_padding_on)));
    set(fmt::format("ANSI_WARNINGS {}", OnOff(db.is_ansi_warnings_on)));
    set(fmt::format("ARITHABORT {}", OnOff(db.is_arithabort_on)));
    set(fmt::format("AUTO_CLOSE {}", OnOff(db.is_auto_close_on)));
    set(fmt::format("AUTO_SHRINK {}", OnOff(db.is_auto_shrink_on)));
    set(fmt::format("AUTO_CREATE_STATISTICS {}", OnOff(db.is_auto_create_stats_on)));
    set(fmt::format("AUTO_UPDATE_STATISTICS {}", OnOff(db.is_auto_update_stats_on)));
    set(fmt::format("AUTO_UPDATE_STATISTICS_ASYNC {}", OnOff(db.is_auto_update_stats_async_on)));
    set(fmt::format("CURSOR_CLOSE_ON_COMMIT {}", OnOff(db.is_cursor_close_on_commit_on)));
    set(fmt::format("CURSOR_DEFAULT {}", db.is_local_cursor_default ? "LOCAL" : "GLOBAL"));
    set(fmt::format("CONCAT_NULL_YIELDS_NULL {}", OnOff(db.is_concat_null_yields_null_on)));
    set(fmt::format("NUMERIC_ROUNDABORT {}", OnOff(db.is_numeric_roundabort_on)));
    set(fmt::format("QUOTED_IDENTIFIER {}", OnOff(db.is_quoted_identifier_on)));
    set(fmt::format("RECURSIVE_TRIGGERS {}", OnOff(db.is_recursive_triggers_on)));
    set(fmt::format("DATE_CORRELATION_OPTIMIZATION {}", OnOff(db.is_date_correlation_on)));
    set(fmt::format("PARAMETERIZATION {}", db.is_parameterization_forced ? "FORCED" : "SIMPLE"));
    // These wait for other sessions of the database: they are set only where the state differs,
    // and the two that need the database to themselves give up at once (NO_WAIT) rather than
    // hang a script run against a busy server. Off is what a new database has for those two.
    auto set_when = [&](const std::string& differs, const std::string& what) {
      if (refused(what)) return;
      b.Line(fmt::format("IF EXISTS (SELECT 1 FROM sys.databases WHERE name = {} AND {})", L(db.name), differs));
      b.Line(fmt::format("    ALTER DATABASE {} SET {};", qdb, what));
    };
    const bool snapshot = Is(db.snapshot_isolation_state, catalog::SnapshotIsolation::kOn) ||
                          Is(db.snapshot_isolation_state, catalog::SnapshotIsolation::kTurningOn);
    set_when(snapshot ? "snapshot_isolation_state NOT IN (1, 3)" : "snapshot_isolation_state NOT IN (0, 2)",
             fmt::format("ALLOW_SNAPSHOT_ISOLATION {}", OnOff(snapshot)));
    if (db.is_read_committed_snapshot_on)
      set_when("is_read_committed_snapshot_on = 0", "READ_COMMITTED_SNAPSHOT ON WITH NO_WAIT");
    // Azure SQL Database has no Service Broker, TRUSTWORTHY, ownership chaining across
    // databases or recovery models (always FULL).
    const bool instance = service.switches_databases;
    if (instance && db.is_broker_enabled) set_when("is_broker_enabled = 0", "ENABLE_BROKER WITH NO_WAIT");
    if (instance && db.is_honor_broker_priority_on) set("HONOR_BROKER_PRIORITY ON");
    if (instance) set(fmt::format("TRUSTWORTHY {}", OnOff(db.is_trustworthy_on)));
    if (instance) set(fmt::format("DB_CHAINING {}", OnOff(db.is_db_chaining_on)));
    if (instance && !db.recovery_model_desc.empty()) set("RECOVERY " + db.recovery_model_desc);
    if (!db.page_verify_option_desc.empty()) set("PAGE_VERIFY " + db.page_verify_option_desc);
    if (db.target_recovery_time_in_seconds)
      set(fmt::format("TARGET_RECOVERY_TIME = {} SECONDS", *db.target_recovery_time_in_seconds));
    if (db.delayed_durability_desc && !db.delayed_durability_desc->empty())
      set("DELAYED_DURABILITY = " + *db.delayed_durability_desc);
    if (instance && contained) set_when("containment = 0", "CONTAINMENT = PARTIAL");
    if (service.has_filestream) FileTableAccess();
    if (db.user_access_desc == "RESTRICTED_USER") set("RESTRICTED_USER");
    if (db.is_query_store_on) set(fmt::format("QUERY_STORE = {}", OnOff(*db.is_query_store_on)));
    if (db.change_tracking) {
      const auto& ct = *db.change_tracking;
      const std::string& units = ct.retention_period_units_desc;
      if (units == "DAYS" || units == "HOURS" || units == "MINUTES") {
        b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM sys.change_tracking_databases WHERE database_id = DB_ID({}))",
                           L(db.name)));
        b.Line(
            fmt::format("    ALTER DATABASE {} SET CHANGE_TRACKING = ON (CHANGE_RETENTION = {} {}, AUTO_CLEANUP = {});",
                        qdb, ct.retention_period, units, OnOff(ct.is_auto_cleanup_on)));
      } else {
        b.Comment(
            fmt::format("Change tracking is on for {} on the source, with a retention this script cannot write: turn "
                        "it on by hand.",
                        qdb));
      }
    }
    if (db.is_encrypted)
      b.Comment(
          fmt::format("{} is encrypted on the source (Transparent Data Encryption): NOT scripted; its encryption key",
                      qdb) +
          " needs the server's certificate, which no script can carry.");
    b.Go();
  }

  // What FileTables need of the database: the level of non-transacted access and the
  // database's FILESTREAM directory, set where they differ (the FileTables of the tables'
  // file are made after this).
  void FileTableAccess() {
    const int32_t level = db.filestream_non_transacted_access.value_or(0);
    const bool directory = db.filestream_directory_name && !db.filestream_directory_name->empty();
    // The level a new database is to have, with its code; one on its way there counts as there.
    const char* word = nullptr;
    int32_t code = 0;
    switch (level) {
      case 0:
      case 6:
        word = "OFF";
        break;
      case 1:
      case 5:
        word = "READ_ONLY";
        code = 1;
        break;
      case 3:
        word = "FULL";
        code = 3;
        break;
      default:
        break;
    }
    if (word == nullptr)
      b.Comment(
          fmt::format("The non-transacted FILESTREAM access of {} has a level (code {}) this script cannot "
                      "write: set it by hand.",
                      qdb, level));
    if (!directory && code == 0) return;  // what every database has
    // One option a statement; the directory first, which the access level needs.
    auto set_when = [&](const std::string& differs, const std::string& option) {
      b.Line(fmt::format(
          "IF EXISTS (SELECT 1 FROM sys.database_filestream_options AS o WHERE o.database_id = DB_ID({}) AND {})",
          L(db.name), differs));
      b.Line(fmt::format("    ALTER DATABASE {} SET FILESTREAM ({}) WITH NO_WAIT;", qdb, option));
    };
    if (directory) {
      const std::string dir = L(*db.filestream_directory_name);
      b.Comment("A FILESTREAM directory is the instance's: no two databases of one instance can have the same.");
      set_when(fmt::format("(o.directory_name IS NULL OR o.directory_name <> {})", dir), "DIRECTORY_NAME = " + dir);
    }
    if (word != nullptr)
      set_when(fmt::format("o.non_transacted_access <> {}", code), fmt::format("NON_TRANSACTED_ACCESS = {}", word));
  }

  void Owner() {
    if (db.owner_name) {
      b.Line(fmt::format("ALTER AUTHORIZATION ON DATABASE::{} TO {};", qdb, Q(*db.owner_name)));
    } else {
      b.Comment(fmt::format("The owner of the database (SID {}) is not a login of this server: the owner is not set.",
                            db.owner_sid ? Hex(*db.owner_sid) : std::string("unknown")));
    }
    b.Go();
  }

  // States that would stop the other files of this database from running: notes.
  void StateNotes() {
    for (const auto& [id, ds] : x.c.data_spaces)
      if ((ds.type == "FG" || ds.type == "FD") && ds.is_read_only)
        b.Comment(fmt::format(
            "Filegroup {} is READ_ONLY; once its tables are loaded: ALTER DATABASE {} MODIFY FILEGROUP {} READ_ONLY;",
            Q(ds.name), qdb, Q(ds.name)));
    for (const auto& [state, on] :
         {std::pair{"SINGLE_USER", db.user_access_desc == "SINGLE_USER"}, std::pair{"READ_ONLY", db.is_read_only}}) {
      if (!on) continue;
      if (catalog::RefusesDatabaseOption(service, state))
        b.Comment(
            fmt::format("The database is {} on the source; {} does not let {} be set.", state, service.name, state));
      else
        b.Comment(
            fmt::format("The database is {}; when everything is loaded: ALTER DATABASE {} SET {};", state, qdb, state));
    }
  }

  // Schemas: owned by dbo or a fixed role here; the owner's own script hands over the others.
  void Schemas() {
    std::vector<const catalog::Schema*> schemas;
    for (const auto& [id, s] : x.c.schemas)
      if (!catalog::IsBuiltInSchema(id)) schemas.push_back(&s);
    std::sort(schemas.begin(), schemas.end(), [](auto* lhs, auto* rhs) {
      return std::tie(lhs->name, lhs->schema_id) < std::tie(rhs->name, rhs->schema_id);
    });
    for (const catalog::Schema* s : schemas) {
      const catalog::DatabasePrincipal* owner = x.Principal(s->principal_id);
      const std::string owner_name = owner && IsFixedPrincipal(*owner) ? owner->name : "dbo";
      b.Line(fmt::format("IF SCHEMA_ID({}) IS NULL", L(s->name)));
      b.Line(
          fmt::format("    EXEC (N'CREATE SCHEMA ' + {} + N' AUTHORIZATION ' + {});", L(Q(s->name)), L(Q(owner_name))));
    }
    // Extended properties of the database and of its schemas (those every database has too).
    x.ExtendedProperties(b, SecurableClass::kDatabase, 0, 0, "", "");
    for (const auto& [id, s] : x.c.schemas) x.ExtendedProperties(b, SecurableClass::kSchema, id, 0, "SCHEMA", s.name);
    if (!b.BatchEmpty()) b.Go();
  }

  // Partition functions and schemes, before the tables placed on them.
  void PartitionsAndSchemes() {
    for (const auto& [id, pf] : x.c.partition_functions) {
      std::string values;
      for (const auto& v : pf.boundary_values) values += (values.empty() ? "" : ", ") + v;
      b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM sys.partition_functions WHERE name = {})", L(pf.name)));
      b.Line(fmt::format("    CREATE PARTITION FUNCTION {} ({}) AS RANGE {} FOR VALUES ({});", Q(pf.name),
                         pf.parameter_type, pf.boundary_value_on_right ? "RIGHT" : "LEFT", values));
      b.Go();
    }
    for (const auto& [id, ds] : x.c.data_spaces) {
      if (ds.type != "PS" || !ds.function_id) continue;
      auto pf = x.c.partition_functions.find(*ds.function_id);
      if (pf == x.c.partition_functions.end()) {
        b.Comment("Partition scheme " + Q(ds.name) + ": its function is not in the catalog read; not scripted.");
        continue;
      }
      std::string to;
      bool known = !ds.destination_data_space_ids.empty();
      for (int32_t dest : ds.destination_data_space_ids) {
        const std::string fg = x.DataSpaceName(dest);
        if (fg.empty()) known = false;
        to += (to.empty() ? "" : ", ") + Q(fg);
      }
      if (!known) {
        b.Comment("Partition scheme " + Q(ds.name) + ": its filegroups are not in the catalog read; not scripted.");
        continue;
      }
      b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM sys.partition_schemes WHERE name = {})", L(ds.name)));
      b.Line(
          fmt::format("    CREATE PARTITION SCHEME {} AS PARTITION {} TO ({});", Q(ds.name), Q(pf->second.name), to));
      b.Go();
    }
    if (!b.BatchEmpty()) b.Go();
  }

  // Database DDL triggers: made disabled, since they would fire on the other files' statements.
  void DdlTriggers() {
    std::vector<const catalog::Trigger*> ddl;
    for (const auto& [id, tr] : x.c.triggers)
      if (Is(tr.parent_class, TriggerParent::kDatabase) && !tr.object.is_ms_shipped) ddl.push_back(&tr);
    std::sort(ddl.begin(), ddl.end(), [](auto* lhs, auto* rhs) {
      return std::tie(lhs->object.name, lhs->object.object_id) < std::tie(rhs->object.name, rhs->object.object_id);
    });
    for (const catalog::Trigger* tr : ddl) {
      const std::string trname = Q(tr->object.name);
      if (o.headers) b.Comment("Database trigger " + trname);
      if (o.drops && !HasText(tr->module)) {
        KeptInPlaceNote(b, "Database trigger", trname);
        x.ModuleBody(b, trname, tr->module, "Database trigger", "");
        x.ObjectProperties(b, tr->object.object_id, {{"TRIGGER", tr->object.name}}, {},
                           "the trigger is not created by this script");
        continue;
      }
      if (o.drops) {
        b.Line(fmt::format("IF EXISTS (SELECT 1 FROM sys.triggers WHERE parent_class = 0 AND name = {})",
                           L(tr->object.name)));
        b.Line(fmt::format("    DROP TRIGGER {} ON DATABASE;", trname));
        b.Go();
      }
      x.ModuleBody(b, trname, tr->module, "Database trigger", "");
      b.Line(fmt::format("DISABLE TRIGGER {} ON DATABASE;", trname));
      x.ObjectProperties(b, tr->object.object_id, {{"TRIGGER", tr->object.name}}, {},
                         HasText(tr->module) ? "" : "the trigger is not created by this script");
      for (const auto& ev : tr->events)
        if (ev.is_first || ev.is_last)
          b.Line(fmt::format(
              "EXEC sp_settriggerorder @triggername = {}, @order = N'{}', @stmttype = {}, @namespace = N'DATABASE';",
              L(trname), ev.is_first ? "First" : "Last", L(ev.type_desc)));
      if (!tr->is_disabled && x.LastOfProceduresFile() != 0)
        b.Comment("Enabled on the source: the last script of the procedures file enables it again.");
      else if (!tr->is_disabled)
        b.Comment(fmt::format("Enabled on the source: once the other files have run, ENABLE TRIGGER {} ON DATABASE;",
                              trname));
      b.Go();
    }
  }

  // XML schema collections, before the tables whose xml columns they type; stoplists, which
  // this program does not re-create, said where they would have been.
  void XmlSchemaCollectionsAndStoplists() {
    if (!b.BatchEmpty()) b.Go();
    for (const auto& [id, xc] : x.c.xml_schema_collections) {
      if (Is(xc.schema_id, FixedPrincipal::kSys)) continue;  // the built-in collection
      const std::string xname = x.FullName(xc.schema_id, xc.name);
      if (!xc.xml_schema_namespace) {
        b.Comment("XML schema collection " + xname +
                  " could not be read: it is NOT scripted; create it before the tables.");
        continue;
      }
      if (o.headers) b.Comment("XML schema collection " + xname);
      b.Line(fmt::format(
          "IF NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE name = {} AND schema_id = SCHEMA_ID({}))",
          L(xc.name), L(x.SchemaOf(xc.schema_id))));
      b.Line(fmt::format("    CREATE XML SCHEMA COLLECTION {} AS {};", xname, L(*xc.xml_schema_namespace)));
      b.Go();
    }
    for (const auto& [id, sl] : x.c.fulltext_stoplists)
      b.Comment("Full-text stoplist " + Q(sl.name) + " is NOT scripted: create it before the full-text indexes.");
    if (!b.BatchEmpty()) b.Go();
  }

  void Permissions() {
    // guest is enabled exactly when it holds CONNECT; the system databases need it as it is.
    if (!x.is_system_database && x.Principal(IdOf(FixedPrincipal::kGuest)))
      b.Line(x.connect_granted.count(IdOf(FixedPrincipal::kGuest)) ? "GRANT CONNECT TO [guest];"
                                                                   : "REVOKE CONNECT FROM [guest];");
    for (const catalog::Permission* p : x.db_level_perms) {
      // guest's CONNECT is its enabled state, scripted with the users.
      if (Is(p->class_, SecurableClass::kDatabase) && Is(p->grantee_principal_id, FixedPrincipal::kGuest) &&
          p->permission_name == "CONNECT")
        continue;
      if (Is(p->class_, SecurableClass::kDatabase) && Is(p->grantee_principal_id, FixedPrincipal::kDbo))
        continue;  // dbo holds everything
      bool known = false;
      const std::string on = x.PermissionTarget(*p, &known);
      const std::string grantee = x.PrincipalName(p->grantee_principal_id);
      if (!known || grantee.empty()) {
        b.Comment(fmt::format("{} {} on a securable of class {} ({}) for principal {} is NOT scripted.", p->state,
                              p->permission_name, p->class_, p->class_desc, p->grantee_principal_id));
        continue;
      }
      b.Line(PermissionStatement(*p, on, "", Q(grantee)));
    }
    if (!b.BatchEmpty()) b.Go();
  }

  // Logins whose default database this is: the logins file runs before it exists and
  // leaves them on master.
  void DefaultDatabaseOfLogins() {
    std::vector<const catalog::ServerPrincipal*> logins;
    for (const auto& [id, p] : x.server.principals)
      if (p.type != "R" && !IsBuiltInLogin(p) && p.default_database_name && *p.default_database_name == db.name)
        logins.push_back(&p);
    std::sort(logins.begin(), logins.end(), [](auto* lhs, auto* rhs) {
      return std::tie(lhs->name, lhs->principal_id) < std::tie(rhs->name, rhs->principal_id);
    });
    for (const catalog::ServerPrincipal* p : logins) {
      b.Line(fmt::format("IF EXISTS (SELECT * FROM sys.server_principals WHERE name = {})", L(p->name)));
      b.Line(fmt::format("    ALTER LOGIN {} WITH DEFAULT_DATABASE = {};", Q(p->name), qdb));
    }
    if (!b.BatchEmpty()) b.Go();
  }

  const DatabaseScripter::Context& x;
  const Options o;
  const catalog::Database& db;
  const std::string qdb;
  const bool contained;  // a partially contained database
  const catalog::OfferingTraits& service;
  ScriptBuilder b;
};

}  // namespace

std::string DatabaseScripter::ScriptDatabase(int32_t script_type, int32_t option2) const {
  return DatabaseScript(*ctx_, script_type, option2).Write();
}

}  // namespace vantorel::tsql
