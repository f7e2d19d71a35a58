// Tables: the CREATE TABLE with its columns and constraints, indexes, foreign keys, triggers,
// bindings, options, the full-text index and permissions.
#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "serveradmin/tsql/object_script.h"

namespace vantorel::tsql {

namespace {

const char* ReferentialAction(int32_t a) {
  switch (CodeOf<catalog::ReferentialAction>(a)) {
    case catalog::ReferentialAction::kCascade:
      return "CASCADE";
    case catalog::ReferentialAction::kSetNull:
      return "SET NULL";
    case catalog::ReferentialAction::kSetDefault:
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

constexpr ObjectKind kTable{"Table", "Table", "Tables"};

// A collation's name as COLLATE takes it: letters, digits and underscores.
bool IsCollationName(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name)
    if (!(ch == '_' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
  return true;
}

// The version that has selective XML indexes (from 2012 SP1) and whose catalog read does not
// say which XML indexes are selective (see the xml_indexes query).
constexpr int kFirstSelectiveXmlVersion = 11;

class TableScript : public SchemaObjectScript {
 public:
  TableScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
              const catalog::Table& table)
      : SchemaObjectScript(context, script_type, option2, kTable, context.tables, table.object),
        t(table),
        name(context.Name(o, table.object.schema_id, table.object.name)) {}

 private:
  const catalog::Table& t;
  const std::string name;                            // as the options qualify it (`full` always is schema-qualified)
  std::vector<const catalog::Index*> secondary_xml;  // written after the primary XML indexes

  // " ON [fg]" or " ON [ps]([col])" for a data space; empty when unknown.
  std::string On(int32_t data_space_id, const catalog::Index* ix) const {
    auto it = x.c.data_spaces.find(data_space_id);
    if (data_space_id == 0 || it == x.c.data_spaces.end()) return {};
    const catalog::DataSpace& ds = it->second;
    std::string out = " ON " + Q(ds.name);
    if (ds.type == "PS") {
      const catalog::Index* src = ix;
      if (src == nullptr)
        for (const auto& i : t.indexes)
          if (i.index_id <= catalog::kClusteredIndexId) src = &i;
      int32_t col = 0;
      if (src)
        for (const auto& ic : src->columns)
          if (ic.partition_ordinal == 1) col = ic.column_id;
      if (col != 0) out += "(" + ColumnName(t, col) + ")";
    }
    return out;
  }

  // A FileTable whose options were read, on a server that has them: made by CREATE TABLE ...
  // AS FILETABLE, which makes its columns, keys, defaults and checks by itself.
  bool FileTable() const {
    return t.is_filetable && t.filetable.has_value() && catalog::TraitsOf(x.server.info.offering).has_filestream;
  }

  // One of the objects the server made with the FileTable, which no statement makes or drops.
  bool SystemDefined(int32_t object_id) const {
    if (!t.filetable) return false;
    const std::vector<int32_t>& ids = t.filetable->system_defined_object_ids;
    return std::binary_search(ids.begin(), ids.end(), object_id);
  }
  bool SystemDefined(const catalog::Index& ix) const {
    return ix.key_constraint_object_id && SystemDefined(*ix.key_constraint_object_id);
  }

  bool TableOnScheme() const {
    auto it = x.c.data_spaces.find(t.data_space_id);
    return it != x.c.data_spaces.end() && it->second.type == "PS";
  }

  // Whether a PK/UQ is written as a constraint under these options.
  bool WriteAsConstraint(const catalog::Index& ix) const {
    const bool kind = ix.is_primary_key ? o.dri_primary_key : o.dri_unique_keys;
    const bool clustering = Is(ix.type, IndexType::kClustered) ? o.dri_clustered : o.dri_nonclustered;
    return kind && clustering;
  }

  std::string KeyConstraint(const catalog::Index& ix) const {
    const std::string cname = ix.key_constraint_name.value_or(ix.name.value_or(""));
    return fmt::format("CONSTRAINT {} {} {} {} WITH ({}){}", Q(cname), ix.is_primary_key ? "PRIMARY KEY" : "UNIQUE",
                       Clustering(ix), IndexKeyList(ix, t), IndexOptions(ix, true), On(ix.data_space_id, &ix));
  }

  std::string IndexStatement(const catalog::Index& ix) const {
    const std::string iname = Q(ix.name.value_or(ix.key_constraint_name.value_or("")));
    // Columnstore indexes take only their compression (COLUMNSTORE or COLUMNSTORE_ARCHIVE).
    const std::string cs_compression = CompressionOption(ix, "COLUMNSTORE");
    const std::string cs_with = cs_compression.empty() ? std::string() : " WITH (" + cs_compression + ")";
    if (Is(ix.type, IndexType::kClusteredColumnstore))
      return fmt::format("CREATE CLUSTERED COLUMNSTORE INDEX {} ON {}{}{}", iname, name, cs_with,
                         On(ix.data_space_id, &ix));
    if (Is(ix.type, IndexType::kNonclusteredColumnstore)) {
      std::string cols;
      for (const auto& ic : ix.columns) {
        if (ic.key_ordinal == 0 && !ic.is_included_column) continue;
        if (!cols.empty()) cols += ", ";
        cols += ColumnName(t, ic.column_id);
      }
      std::string s = fmt::format("CREATE NONCLUSTERED COLUMNSTORE INDEX {} ON {} ({})", iname, name, cols);
      if (ix.has_filter && ix.filter_definition) s += " WHERE " + *ix.filter_definition;
      return s + cs_with + On(ix.data_space_id, &ix);
    }
    std::string s = fmt::format("CREATE {}{} INDEX {} ON {} {}", ix.is_unique ? "UNIQUE " : "", Clustering(ix), iname,
                                name, IndexKeyList(ix, t));
    const std::string inc = IndexIncludeList(ix, t);
    if (!inc.empty()) s += " INCLUDE (" + inc + ")";
    if (ix.has_filter && ix.filter_definition) s += " WHERE " + *ix.filter_definition;
    s += " WITH (" + IndexOptions(ix, false) + ")";
    s += On(ix.data_space_id, &ix);
    return s;
  }

  std::string CheckClause(const catalog::CheckConstraint& ck) const {
    return fmt::format("CONSTRAINT {} CHECK {}{}", Q(ck.name), ck.is_not_for_replication ? "NOT FOR REPLICATION " : "",
                       Parenthesized(ck.definition));
  }

  // A check (or foreign key) goes into CREATE TABLE only when it is enabled and trusted;
  // the others are added WITH NOCHECK so they keep their state. A NOT FOR REPLICATION
  // constraint always reads as untrusted and is not one of them.
  static bool AddsWithNocheck(bool disabled, bool not_trusted, bool nfr) { return disabled || (not_trusted && !nfr); }

  const catalog::DefaultConstraint* DefaultOf(const catalog::Column& col) const {
    for (const auto& d : t.defaults)
      if (d.parent_column_id == col.column_id) return &d;
    return nullptr;
  }

  // Tables an ordinary CREATE TABLE cannot make again are a note; the notes about what the
  // script leaves out.
  bool Notes() override {
    // Tables that an ordinary CREATE TABLE would make into something else: a note, no drop.
    // A FileTable is made where its options were read.
    const char* kind = t.is_filetable && !FileTable() ? "a FileTable" : t.is_external ? "an external table" : nullptr;
    if (kind) {
      b.Comment(fmt::format(
          "Table {} is {}: it is NOT scripted here (an ordinary CREATE TABLE would make something else).", full, kind));
      b.Comment("One that exists is kept; re-create it by hand.");
      if (o.primary) AllProperties("the table is not scripted");
      b.Go();
      DisabledAtTheEndOfTheFile();
      return false;
    }
    if (Is(t.ledger_type, catalog::LedgerType::kHistory)) {
      b.Comment("Table " + full +
                " is the history table of an updatable ledger table: the server makes it with that "
                "table.");
      if (o.primary) AllProperties("the server makes the table");
      b.Go();
      DisabledAtTheEndOfTheFile();
      return false;
    }
    if (Unwritable()) return false;
    if (t.is_replicated) {
      // A published table cannot be dropped, and its articles are not scripted: one that
      // exists is kept as it is, and nothing else of this script runs for it.
      b.Comment("Table " + full + " is published for replication: the publication and its articles are NOT scripted.");
      b.Line(fmt::format("IF OBJECT_ID({}, N'U') IS NOT NULL", L(full)));
      b.Line("BEGIN");
      b.Line(fmt::format("    PRINT {};",
                         L(fmt::format("Table {} is published for replication and is kept as it is.", full))));
      b.Line("    SET NOEXEC ON;");
      b.Line("END");
      b.Go();
    }
    if (Is(t.temporal_type, catalog::TemporalType::kHistory) && o.headers)
      if (auto it = x.versioned_by_history.find(t.object.object_id); it != x.versioned_by_history.end())
        for (const catalog::Table* other : it->second)
          b.Comment(
              fmt::format("Table {} is the history table of {}, which is made after it and takes it with "
                          "SYSTEM_VERSIONING = ON.",
                          full, x.FullName(other->object.schema_id, other->object.name)));
    return true;
  }

  // Where the table holds what this script cannot write (a column the server fills in a way
  // this program does not know), a note; the table on the server is kept.
  bool Unwritable() {
    std::string why;
    for (const auto& col : t.columns)
      if (why.empty() && GeneratedAlways(col.generated_always_type) == nullptr)
        why = fmt::format("its column {} is generated by the server in a way (code {}) this script cannot write",
                          Q(col.name), col.generated_always_type);
    if (t.is_memory_optimized)
      for (const auto& ix : t.indexes) {
        if (!why.empty() || ix.index_id == catalog::kHeapIndexId || ix.is_hypothetical) continue;
        std::string index_why;
        InlineIndexItem(ix, t, true, &index_why);
        if (!index_why.empty())
          why = fmt::format("it is memory-optimized and its index {} cannot be written: {}", Q(ix.name.value_or("")),
                            index_why);
      }
    if (why.empty()) return false;
    b.Comment(
        fmt::format("Table {} is NOT scripted here: {}. One that exists is kept; re-create it by hand.", full, why));
    if (o.primary) AllProperties("the table is not scripted");
    b.Go();
    DisabledAtTheEndOfTheFile();
    return true;
  }

  void Drop() override {
    if (t.is_replicated) return;
    if (o.headers)
      b.Comment("An existing " + full +
                " is dropped with its rows and made again empty; the views and procedures files make "
                "again what is bound to it.");
    b.Line(fmt::format("IF OBJECT_ID({}, N'U') IS NOT NULL", L(full)));
    b.Line("BEGIN");
    // A system-versioned table, or the history table of one, cannot be dropped while the
    // versioning is on: it is turned off, and the versioned table's script turns it on again.
    std::vector<const catalog::Table*> versioned;
    if (Is(t.temporal_type, catalog::TemporalType::kSystemVersioned)) versioned.push_back(&t);
    if (Is(t.temporal_type, catalog::TemporalType::kHistory))
      if (auto it = x.versioned_by_history.find(t.object.object_id); it != x.versioned_by_history.end())
        versioned.insert(versioned.end(), it->second.begin(), it->second.end());
    for (const catalog::Table* v : versioned) {
      const std::string vname = x.FullName(v->object.schema_id, v->object.name);
      b.Line(fmt::format("    IF OBJECTPROPERTY(OBJECT_ID({}), N'TableTemporalType') = 2", L(vname)));
      b.Line(fmt::format("        ALTER TABLE {} SET (SYSTEM_VERSIONING = OFF);", vname));
    }
    // So would a security policy bound to it or to a function bound to it; the procedures
    // file makes it again.
    DropSecurityPolicies(x, b, x.policies_on, t.object.object_id, "    ");
    // An edge constraint of another table that connects this one would block the drop; that
    // table's script makes it again.
    if (auto it = x.edges_connecting.find(t.object.object_id); it != x.edges_connecting.end())
      for (const auto& [edge, ec] : it->second) {
        const std::string edge_name = x.FullName(edge->object.schema_id, edge->object.name);
        b.Line(fmt::format("    IF OBJECT_ID({}, N'EC') IS NOT NULL", L(x.FullName(edge->object.schema_id, ec->name))));
        b.Line(fmt::format("        ALTER TABLE {} DROP CONSTRAINT {};", edge_name, Q(ec->name)));
      }
    b.Line("    -- Foreign keys of other tables that reference this one would block the drop.");
    b.Line("    DECLARE @drop_references nvarchar(max);");
    b.Line("    SET @drop_references = N'';");
    b.Line("    SELECT @drop_references = @drop_references + N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(fk.schema_id))");
    b.Line(
        "        + N'.' + QUOTENAME(OBJECT_NAME(fk.parent_object_id)) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) + "
        "N';'");
    b.Line("    FROM sys.foreign_keys AS fk");
    b.Line(fmt::format(
        "    WHERE fk.referenced_object_id = OBJECT_ID({}) AND fk.parent_object_id <> fk.referenced_object_id;",
        L(full)));
    b.Line("    EXEC (@drop_references);");
    if (x.schema_bound_targets.count(t.object.object_id)) DropBoundViews(b, full);
    b.Line(fmt::format("    DROP TABLE {};", name));
    b.Line("END");
    b.Go();
  }

  bool NeedsIndexSettings() const {
    for (const auto& ix : t.indexes)
      if (ix.has_filter) return true;
    for (const auto& col : t.columns)
      if (col.is_computed || col.system_type_name == "xml" || col.type_name == "xml") return true;
    for (const auto& ix : t.indexes)
      if (Is(ix.type, IndexType::kSpatial)) return true;
    return false;
  }

  void Create() override {
    // Functions its columns and constraints call, made here when missing (their own file
    // comes after the tables).
    if (auto it = x.functions_for_table.find(t.object.object_id); it != x.functions_for_table.end())
      for (int32_t id : it->second) {
        if (o.headers)
          b.Comment("Function " + x.FullName(x.c.functions.at(id).object.schema_id, x.c.functions.at(id).object.name) +
                    ", used by this table");
        x.FunctionIfMissing(b, x.c.functions.at(id));
      }
    const bool padding_on = SetOptions();
    CreateTable();
    // Indexes with a filter or on computed columns need both on, whatever the table had.
    if (!t.uses_ansi_nulls || !padding_on) {
      if (!t.uses_ansi_nulls) b.Line("SET ANSI_NULLS ON");
      if (!padding_on) b.Line("SET ANSI_PADDING ON");
      b.Go();
    }
  }

  // The SET options the table is made under; whether ANSI_PADDING is on.
  bool SetOptions() {
    b.Line(t.uses_ansi_nulls ? "SET ANSI_NULLS ON" : "SET ANSI_NULLS OFF");
    b.Go();
    b.Line("SET QUOTED_IDENTIFIER ON");
    b.Go();
    if (NeedsIndexSettings()) {
      // Filtered indexes, indexes on computed columns and xml need these.
      b.Line("SET ANSI_WARNINGS ON");
      b.Line("SET ARITHABORT ON");
      b.Line("SET CONCAT_NULL_YIELDS_NULL ON");
      b.Line("SET NUMERIC_ROUNDABORT OFF");
      b.Go();
    }
    // ANSI_PADDING is fixed per column when it is made: the table is made under the
    // setting its padding-sensitive columns were made under.
    size_t padded = 0, unpadded = 0;
    std::string odd;
    for (const auto& col : t.columns)
      if (IsPaddingSensitive(col) && !col.is_computed) (col.is_ansi_padded ? padded : unpadded)++;
    const bool padding_on = unpadded == 0 || padded > 0;
    if (padded > 0 && unpadded > 0) {
      for (const auto& col : t.columns)
        if (IsPaddingSensitive(col) && !col.is_computed && !col.is_ansi_padded)
          odd += (odd.empty() ? "" : ", ") + Q(col.name);
      b.Comment("These columns were made with ANSI_PADDING OFF and are made here with ANSI_PADDING ON");
      b.Comment("(one table cannot be made with both): " + odd);
    }
    b.Line(padding_on ? "SET ANSI_PADDING ON" : "SET ANSI_PADDING OFF");
    b.Go();
    return padding_on;
  }

  // CREATE TABLE with its columns, the constraints it can hold, and where its data goes.
  void CreateTable() {
    if (FileTable()) {
      CreateFileTable();
      return;
    }
    std::vector<std::string> items;
    bool has_lob = false, has_filestream = false;
    for (const auto& col : t.columns) {
      if (col.graph_type != 0) continue;  // the server makes a graph table's own columns
      items.push_back(ColumnItem(col));
      if (IsLobColumn(col)) has_lob = true;
      if (col.is_filestream) has_filestream = true;
    }
    for (const auto& ix : t.indexes)
      if (IsKey(ix) && !ix.is_hypothetical && WriteAsConstraint(ix))
        items.push_back(t.is_memory_optimized ? InlineIndex(ix) : KeyConstraint(ix));
    if (o.dri_checks)
      for (const auto& ck : t.checks)
        if (ck.parent_column_id == 0 && !AddsWithNocheck(ck.is_disabled, ck.is_not_trusted, ck.is_not_for_replication))
          items.push_back(CheckClause(ck));
    // An edge table's constraints on the node tables it connects (made before it). ALTER
    // TABLE's NOCHECK is documented for foreign keys and checks only: one disabled or not
    // trusted on the source is made enabled and checked, and said so.
    for (const auto& ec : t.edge_constraints)
      if (const std::string item = EdgeConstraintItem(ec); !item.empty()) {
        items.push_back(item);
        if (ec.is_disabled || ec.is_not_trusted)
          b.Comment(fmt::format("Edge constraint {} is {} on the source; it is made enabled and checked here.",
                                Q(ec.name), ec.is_disabled ? "disabled" : "not trusted"));
      }
    // A memory-optimized table's indexes are made with it.
    if (t.is_memory_optimized)
      for (const auto& ix : t.indexes) {
        if (ix.index_id == catalog::kHeapIndexId || ix.is_hypothetical || IsKey(ix)) continue;
        const bool clustered = Is(ix.type, IndexType::kClusteredColumnstore);
        if (clustered ? o.clustered_indexes : o.nonclustered_indexes) items.push_back(InlineIndex(ix));
      }
    // Its notes come before the statement.
    const std::vector<std::string> with = TableOptionsOfCreate();
    if (t.period_start_column_id && t.period_end_column_id)
      items.push_back(fmt::format("PERIOD FOR SYSTEM_TIME ({}, {})", ColumnName(t, *t.period_start_column_id),
                                  ColumnName(t, *t.period_end_column_id)));
    const char* graph = t.is_node ? " AS NODE" : t.is_edge ? " AS EDGE" : "";
    std::string tail;
    if (items.empty() && t.is_edge) {
      // An edge table may have no columns of its own.
      b.Raw(fmt::format("CREATE TABLE {}{}", name, graph));
    } else {
      b.Line(fmt::format("CREATE TABLE {} (", name));
      for (size_t i = 0; i < items.size(); ++i) b.Line("    " + items[i] + (i + 1 < items.size() ? "," : ""));
      tail = std::string(")") + graph;
    }
    // A memory-optimized table lives in the database's memory-optimized filegroup: it takes
    // no ON, TEXTIMAGE_ON or FILESTREAM_ON.
    if (!t.is_memory_optimized) tail += Placement(has_lob, has_filestream);
    b.Line(tail + With(with) + ";");
    b.Go();
  }

  // " ON [fg] TEXTIMAGE_ON [lob] FILESTREAM_ON [fs]", each where it applies.
  std::string Placement(bool has_lob, bool has_filestream) const {
    std::string s = On(t.data_space_id, nullptr);
    // TEXTIMAGE_ON is refused on a table without large columns and on a partitioned one.
    if (has_lob && t.lob_data_space_id != 0 && !TableOnScheme()) {
      const std::string lob = x.DataSpaceName(t.lob_data_space_id);
      if (!lob.empty()) s += " TEXTIMAGE_ON " + Q(lob);
    }
    if (has_filestream && t.filestream_data_space_id && *t.filestream_data_space_id != 0) {
      const std::string fs = x.DataSpaceName(*t.filestream_data_space_id);
      if (!fs.empty()) s += " FILESTREAM_ON " + Q(fs);
    }
    return s;
  }

  static std::string With(const std::vector<std::string>& options) {
    std::string s;
    for (size_t i = 0; i < options.size(); ++i) s += (i ? ", " : " WITH (") + options[i];
    return options.empty() ? s : s + ")";
  }

  // CREATE TABLE ... AS FILETABLE with its directory, the collation of its file names and the
  // names of the three keys the server makes with it; the constraints and indexes added to it
  // by hand come after, as for any table.
  void CreateFileTable() {
    const catalog::FileTableOptions& ft = *t.filetable;
    if (o.headers)
      b.Comment(
          "A FileTable: it needs FILESTREAM enabled on this instance and the database's FILESTREAM filegroup and "
          "directory, which the database's file makes.");
    std::vector<std::string> with;
    if (ft.directory_name) with.push_back("FILETABLE_DIRECTORY = " + L(*ft.directory_name));
    if (ft.filename_collation_name && IsCollationName(*ft.filename_collation_name))
      with.push_back("FILETABLE_COLLATE_FILENAME = " + *ft.filename_collation_name);
    else if (ft.filename_collation_name)
      b.Comment(
          fmt::format("The collation of {}'s file names ({}) is not a collation name this script can write: "
                      "they take the database's.",
                      full, L(*ft.filename_collation_name)));
    // The server names its keys itself unless told: the primary key on path_locator, the
    // unique key on stream_id and the one on the full path (parent_path_locator, name).
    std::string primary, stream_id, full_path;
    for (const auto& ix : t.indexes) {
      if (!IsKey(ix) || !SystemDefined(ix)) continue;
      const std::string cname = Q(ix.key_constraint_name.value_or(ix.name.value_or("")));
      const catalog::Column* first = ix.columns.empty() ? nullptr : FindColumn(t, ix.columns.front().column_id);
      if (ix.is_primary_key)
        primary = cname;
      else if (ix.columns.size() == 1 && first && first->name == "stream_id")
        stream_id = cname;
      else
        full_path = cname;
    }
    if (!primary.empty()) with.push_back("FILETABLE_PRIMARY_KEY_CONSTRAINT_NAME = " + primary);
    if (!stream_id.empty()) with.push_back("FILETABLE_STREAMID_UNIQUE_CONSTRAINT_NAME = " + stream_id);
    if (!full_path.empty()) with.push_back("FILETABLE_FULLPATH_UNIQUE_CONSTRAINT_NAME = " + full_path);
    bool has_lob = false, has_filestream = false;
    for (const auto& col : t.columns) {
      has_lob = has_lob || IsLobColumn(col);
      has_filestream = has_filestream || col.is_filestream;
    }
    b.Line(fmt::format("CREATE TABLE {} AS FILETABLE{}{};", name, Placement(has_lob, has_filestream), With(with)));
    // Windows programs reach the files only while the namespace is enabled.
    if (!ft.is_enabled) b.Line(fmt::format("ALTER TABLE {} DISABLE FILETABLE_NAMESPACE;", name));
    b.Go();
  }

  // "CONSTRAINT [ec] CONNECTION ([s].[a] TO [s].[b], ...) ON DELETE CASCADE", or empty text
  // (with a note) where a node table is not in the catalog read.
  std::string EdgeConstraintItem(const catalog::EdgeConstraint& ec) {
    std::string clauses;
    for (const auto& [from, to] : ec.clauses) {
      const catalog::Table* a = x.FindTable(from);
      const catalog::Table* z = x.FindTable(to);
      if (!a || !z || ec.clauses.empty()) {
        b.Comment(
            fmt::format("Edge constraint {} of {} names a node table that is not in the catalog read; it is "
                        "NOT scripted.",
                        Q(ec.name), full));
        return {};
      }
      clauses += (clauses.empty() ? "" : ", ") + x.FullName(a->object.schema_id, a->object.name) + " TO " +
                 x.FullName(z->object.schema_id, z->object.name);
    }
    if (clauses.empty()) {
      b.Comment(fmt::format("Edge constraint {} of {}: its clauses are not in the catalog read; it is NOT scripted.",
                            Q(ec.name), full));
      return {};
    }
    return fmt::format("CONSTRAINT {} CONNECTION ({}){}", Q(ec.name), clauses,
                       ec.delete_referential_action == 1 ? " ON DELETE CASCADE" : "");
  }

  // CREATE INDEX on a graph table's pseudo-columns ($node_id, $edge_id, $from_id, $to_id),
  // which the server keeps on its own hidden columns: $node_id and $edge_id on the graph id,
  // $from_id and $to_id each on the pair of an object id and an id. Empty text where the
  // index is not a plain one or holds a hidden column that no pseudo-column names.
  std::string GraphIndexStatement(const catalog::Index& ix) const {
    if (!(Is(ix.type, IndexType::kClustered) || Is(ix.type, IndexType::kNonclustered)) || ix.has_filter) return {};
    std::vector<const catalog::IndexColumn*> keys;
    for (const auto& ic : ix.columns) {
      const catalog::Column* col = FindColumn(t, ic.column_id);
      if (!col) return {};
      if (ic.key_ordinal > 0)
        keys.push_back(&ic);
      else if (ic.is_included_column && col->graph_type != 0)
        return {};
    }
    std::sort(keys.begin(), keys.end(), [](auto* lhs, auto* rhs) { return lhs->key_ordinal < rhs->key_ordinal; });
    using G = catalog::GraphType;
    auto graph_type = [&](size_t i) { return CodeOf<G>(FindColumn(t, keys[i]->column_id)->graph_type); };
    std::string list;
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string item;
      G pair = G::kNone;  // the other half of an object id and an id
      switch (graph_type(i)) {
        case G::kNone:
          item = ColumnName(t, keys[i]->column_id);
          break;
        case G::kGraphId:
        case G::kGraphIdComputed:
          item = t.is_node ? "$node_id" : "$edge_id";
          break;
        case G::kFromIdComputed:
          item = "$from_id";
          break;
        case G::kToIdComputed:
          item = "$to_id";
          break;
        case G::kFromId:
          pair = G::kFromObjId;
          item = "$from_id";
          break;
        case G::kFromObjId:
          pair = G::kFromId;
          item = "$from_id";
          break;
        case G::kToId:
          pair = G::kToObjId;
          item = "$to_id";
          break;
        case G::kToObjId:
          pair = G::kToId;
          item = "$to_id";
          break;
        default:
          return {};
      }
      if (pair != G::kNone) {
        // Both halves side by side, in the same direction.
        if (i + 1 >= keys.size() || graph_type(i + 1) != pair ||
            keys[i + 1]->is_descending_key != keys[i]->is_descending_key)
          return {};
        ++i;
      }
      list += (list.empty() ? "" : ", ") + item + (keys[i]->is_descending_key ? " DESC" : " ASC");
    }
    if (list.empty()) return {};
    std::string s = fmt::format("CREATE {}{} INDEX {} ON {} ({})", ix.is_unique ? "UNIQUE " : "", Clustering(ix),
                                Q(ix.name.value_or("")), name, list);
    if (const std::string inc = IndexIncludeList(ix, t); !inc.empty()) s += " INCLUDE (" + inc + ")";
    return s + " WITH (" + IndexOptions(ix, false) + ")" + On(ix.data_space_id, &ix);
  }

  // Whether the index is on a graph table's own columns ($node_id, $from_id, ...).
  bool OnGraphColumns(const catalog::Index& ix) const {
    for (const auto& ic : ix.columns)
      if (const catalog::Column* col = FindColumn(t, ic.column_id); col && col->graph_type != 0) return true;
    return false;
  }

  std::string InlineIndex(const catalog::Index& ix) const {
    std::string why;  // none: Unwritable() has looked
    return InlineIndexItem(ix, t, true, &why);
  }

  // The options of CREATE TABLE's WITH: memory optimization and its durability, the system
  // versioning, a heap's compression.
  std::vector<std::string> TableOptionsOfCreate() {
    std::vector<std::string> with;
    // A ledger table's history table and view are made by the server with it.
    if (Is(t.ledger_type, catalog::LedgerType::kUpdatable)) with.push_back("LEDGER = ON");
    if (Is(t.ledger_type, catalog::LedgerType::kAppendOnly)) with.push_back("LEDGER = ON (APPEND_ONLY = ON)");
    if (t.is_memory_optimized) {
      with.push_back("MEMORY_OPTIMIZED = ON");
      with.push_back(t.durability == 1 ? "DURABILITY = SCHEMA_ONLY" : "DURABILITY = SCHEMA_AND_DATA");
    }
    if (Is(t.temporal_type, catalog::TemporalType::kSystemVersioned)) {
      const catalog::Table* history = t.history_table_id ? x.FindTable(*t.history_table_id) : nullptr;
      std::vector<std::string> versioning;
      if (history)
        versioning.push_back("HISTORY_TABLE = " + x.FullName(history->object.schema_id, history->object.name));
      else
        b.Comment("The history table of " + full +
                  " is not in the catalog read: the server makes one of its own name for it.");
      versioning.push_back("DATA_CONSISTENCY_CHECK = ON");
      if (const std::string retention = Retention(); !retention.empty())
        versioning.push_back("HISTORY_RETENTION_PERIOD = " + retention);
      std::string on = "SYSTEM_VERSIONING = ON (";
      for (size_t i = 0; i < versioning.size(); ++i) on += (i ? ", " : "") + versioning[i];
      with.push_back(on + ")");
    }
    // A heap's compression (a clustered index carries its own).
    for (const auto& ix : t.indexes)
      if (ix.index_id == catalog::kHeapIndexId)
        if (std::string compression = CompressionOption(ix, "NONE"); !compression.empty())
          with.push_back(std::move(compression));
    return with;
  }

  // "6 MONTHS", or empty text where the history keeps its rows for ever (the default) or the
  // retention is not read.
  std::string Retention() {
    if (!t.history_retention_period || !t.history_retention_period_unit || *t.history_retention_period <= 0) return {};
    const int32_t n = *t.history_retention_period;
    const char* unit = nullptr;
    switch (CodeOf<catalog::RetentionUnit>(*t.history_retention_period_unit)) {
      case catalog::RetentionUnit::kDay:
        unit = n == 1 ? "DAY" : "DAYS";
        break;
      case catalog::RetentionUnit::kWeek:
        unit = n == 1 ? "WEEK" : "WEEKS";
        break;
      case catalog::RetentionUnit::kMonth:
        unit = n == 1 ? "MONTH" : "MONTHS";
        break;
      case catalog::RetentionUnit::kYear:
        unit = n == 1 ? "YEAR" : "YEARS";
        break;
      case catalog::RetentionUnit::kInfinite:
        return {};
    }
    if (unit == nullptr) {
      b.Comment(
          fmt::format("The history retention of {} is in a unit (code {}) this script cannot write: it is "
                      "left INFINITE.",
                      full, *t.history_retention_period_unit));
      return {};
    }
    return fmt::format("{} {}", n, unit);
  }

  // A column of CREATE TABLE with its default and the checks on it alone.
  std::string ColumnItem(const catalog::Column& col) const {
    std::string line = ColumnDefinition(col, x.c, x.db.collation_name.value_or(""));
    if (o.dri_defaults && !col.is_computed)
      if (const catalog::DefaultConstraint* d = DefaultOf(col))
        line += fmt::format(" CONSTRAINT {} DEFAULT {}", Q(d->name), Parenthesized(d->definition));
    if (o.dri_checks)
      for (const auto& ck : t.checks)
        if (ck.parent_column_id == col.column_id &&
            !AddsWithNocheck(ck.is_disabled, ck.is_not_trusted, ck.is_not_for_replication))
          line += " " + CheckClause(ck);
    return line;
  }

  // Constraints that CREATE TABLE did not hold: all of them when the table itself is not
  // scripted or is a FileTable (whose CREATE TABLE holds only the server's own), and those
  // that keep a disabled or untrusted state.
  void LaterConstraints() {
    const bool made_inline = o.primary && !FileTable();
    if (!made_inline) {
      for (const auto& ix : t.indexes)
        if (IsKey(ix) && !ix.is_hypothetical && WriteAsConstraint(ix) && !SystemDefined(ix))
          b.Line(
              fmt::format("ALTER TABLE {} ADD {};", name, t.is_memory_optimized ? InlineIndex(ix) : KeyConstraint(ix)));
      if (o.dri_defaults)
        for (const auto& d : t.defaults)
          if (!SystemDefined(d.object_id))
            b.Line(fmt::format("ALTER TABLE {} ADD CONSTRAINT {} DEFAULT {} FOR {};", name, Q(d.name),
                               Parenthesized(d.definition), ColumnName(t, d.parent_column_id)));
    }
    if (o.dri_checks)
      for (const auto& ck : t.checks) {
        const bool nocheck = AddsWithNocheck(ck.is_disabled, ck.is_not_trusted, ck.is_not_for_replication);
        if ((made_inline && !nocheck) || SystemDefined(ck.object_id)) continue;
        b.Line(fmt::format("ALTER TABLE {} WITH {} ADD {};", name, nocheck ? "NOCHECK" : "CHECK", CheckClause(ck)));
        if (ck.is_disabled) b.Line(fmt::format("ALTER TABLE {} NOCHECK CONSTRAINT {};", name, Q(ck.name)));
      }
    if (!b.BatchEmpty()) b.Go();
  }

  void Indexes() {
    if (t.is_memory_optimized) return;  // made with the table
    for (const auto& ix : t.indexes) {
      if (ix.index_id == catalog::kHeapIndexId || ix.is_hypothetical || SystemDefined(ix)) continue;
      if (OnGraphColumns(ix)) {
        // The server makes the unique index on $node_id or $edge_id with the table.
        if (ix.name && ix.name->rfind("GRAPH_UNIQUE_INDEX_", 0) == 0) continue;
        const bool clustered = Is(ix.type, IndexType::kClustered);
        if (clustered ? !o.clustered_indexes : !o.nonclustered_indexes) continue;
        if (const std::string s = GraphIndexStatement(ix); !s.empty())
          b.Line(s + ";");
        else
          b.Comment(
              fmt::format("Index {} is on the graph table's own columns and is NOT scripted: re-create it by "
                          "hand.",
                          Q(ix.name.value_or(""))));
        continue;
      }
      if (IsKey(ix)) {
        // A key not written as a constraint keeps its uniqueness as a unique index.
        if (WriteAsConstraint(ix) || !o.dri_indexes) continue;
        b.Line(IndexStatement(ix) + ";");
        continue;
      }
      const bool clustered = Is(ix.type, IndexType::kClustered) || Is(ix.type, IndexType::kClusteredColumnstore);
      if (Is(ix.type, IndexType::kClustered) || Is(ix.type, IndexType::kNonclustered) ||
          Is(ix.type, IndexType::kClusteredColumnstore) || Is(ix.type, IndexType::kNonclusteredColumnstore)) {
        if (clustered ? !o.clustered_indexes : !o.nonclustered_indexes) continue;
        b.Line(IndexStatement(ix) + ";");
      } else if (!o.nonclustered_indexes) {
        continue;
      } else if (Is(ix.type, IndexType::kXml)) {
        XmlIndex(ix);
      } else if (Is(ix.type, IndexType::kSpatial) && ix.tessellation) {
        SpatialIndex(ix);
      } else {
        b.Comment(
            fmt::format("Index {} ({}) is not scripted: re-create it by hand.", Q(ix.name.value_or("")), ix.type_desc));
      }
    }
    // Secondary XML indexes after every primary one.
    for (const catalog::Index* ix : secondary_xml) {
      const catalog::Index* primary = XmlPrimaryOf(*ix);
      if (ix->xml_index_type && Is(*ix->xml_index_type, catalog::XmlIndexType::kSecondarySelective))
        b.Line(SelectiveXmlIndexStatement(*ix, t, name, primary) + ";");
      else
        b.Line(XmlIndexStatement(*ix, t, name, primary->name.value_or("")) + ";");
    }
    if (!b.BatchEmpty()) b.Go();
  }

  // The primary XML index a secondary one is built on, when the catalog read has it.
  const catalog::Index* XmlPrimaryOf(const catalog::Index& ix) const {
    if (!ix.using_xml_index_id) return nullptr;
    for (const auto& other : t.indexes)
      if (other.index_id == *ix.using_xml_index_id && Is(other.type, IndexType::kXml) && other.name &&
          !other.using_xml_index_id)
        return &other;
    return nullptr;
  }

  // A primary XML index now, a secondary one after the primaries; what this script cannot
  // write (a selective XML index, a secondary one whose primary or kind is unknown) a note.
  void XmlIndex(const catalog::Index& ix) {
    const std::string iname = Q(ix.name.value_or(""));
    const bool selective = ix.xml_index_type && (Is(*ix.xml_index_type, catalog::XmlIndexType::kSelective) ||
                                                 Is(*ix.xml_index_type, catalog::XmlIndexType::kSecondarySelective));
    if (selective && x.c.selective_xml_read && SelectiveXml(ix)) {
      return;
    } else if (selective) {
      b.Comment(fmt::format("Index {} is a selective XML index: it is NOT scripted; re-create it by hand.", iname));
    } else if (!ix.using_xml_index_id && !ix.secondary_type_desc && x.c.xml_indexes_read && !ix.xml_index_type &&
               x.major == kFirstSelectiveXmlVersion) {
      // 2012 has selective XML indexes, but its catalog read cannot tell them from primary ones.
      b.Comment(
          fmt::format("XML index {} is not scripted: on this version a primary XML index cannot be told from a "
                      "selective one; re-create it by hand.",
                      iname));
    } else if (!ix.using_xml_index_id && !ix.secondary_type_desc && x.c.xml_indexes_read) {
      b.Line(XmlIndexStatement(ix, t, name, "") + ";");
    } else if (XmlPrimaryOf(ix) && ix.secondary_type_desc &&
               (*ix.secondary_type_desc == "PATH" || *ix.secondary_type_desc == "VALUE" ||
                *ix.secondary_type_desc == "PROPERTY")) {
      secondary_xml.push_back(&ix);
    } else {
      b.Comment(
          fmt::format("XML index {} is not scripted: the catalog read does not say what kind it is; re-create "
                      "it by hand.",
                      iname));
    }
  }

  // A selective XML index written now, a secondary selective one after the primaries;
  // false where the catalog read cannot tell its statement.
  bool SelectiveXml(const catalog::Index& ix) {
    if (Is(*ix.xml_index_type, catalog::XmlIndexType::kSelective)) {
      const std::string s = SelectiveXmlIndexStatement(ix, t, name, nullptr);
      if (s.empty()) return false;
      b.Line(s + ";");
      return true;
    }
    const catalog::Index* primary = XmlPrimaryOf(ix);
    if (!primary || !primary->xml_index_type || !Is(*primary->xml_index_type, catalog::XmlIndexType::kSelective) ||
        SelectiveXmlIndexStatement(*primary, t, name, nullptr).empty() ||
        SelectiveXmlIndexStatement(ix, t, name, primary).empty())
      return false;
    secondary_xml.push_back(&ix);
    return true;
  }

  // A spatial index; one on a partition scheme (which a spatial index cannot be placed on by
  // name) a note.
  void SpatialIndex(const catalog::Index& ix) {
    auto ds = x.c.data_spaces.find(ix.data_space_id);
    if (ds != x.c.data_spaces.end() && ds->second.type == "PS") {
      b.Comment(fmt::format("Spatial index {} is on partition scheme {}: it is NOT scripted; re-create it by hand.",
                            Q(ix.name.value_or("")), Q(ds->second.name)));
      return;
    }
    b.Line(SpatialIndexStatement(ix, t, name, On(ix.data_space_id, &ix)) + ";");
  }

  void ForeignKey(const catalog::ForeignKey& fk, const catalog::Table& parent) {
    const catalog::Table* ref = x.FindTable(fk.referenced_object_id);
    std::vector<const catalog::ForeignKeyColumn*> cols;
    for (const auto& c : fk.columns) cols.push_back(&c);
    std::sort(cols.begin(), cols.end(),
              [](auto* lhs, auto* rhs) { return lhs->constraint_column_id < rhs->constraint_column_id; });
    std::string from, to;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (i) {
        from += ", ";
        to += ", ";
      }
      from += ColumnName(parent, cols[i]->parent_column_id);
      to += ref ? ColumnName(*ref, cols[i]->referenced_column_id)
                : Q(fmt::format("column {}", cols[i]->referenced_column_id));
    }
    const std::string parent_name = x.Name(o, parent.object.schema_id, parent.object.name);
    const std::vector<PropertyLevel> at = {
        {"SCHEMA", x.SchemaOf(parent.object.schema_id)}, {"TABLE", parent.object.name}, {"CONSTRAINT", fk.name}};
    if (ref == nullptr) {
      b.Comment(fmt::format("Foreign key {} of {} references a table that is not in the catalog read; not scripted.",
                            Q(fk.name), parent_name));
      x.ObjectProperties(b, fk.object_id, at, {}, "the foreign key is not scripted");
      return;
    }
    const std::string ref_name = x.Name(o, ref->object.schema_id, ref->object.name);
    const bool nocheck = AddsWithNocheck(fk.is_disabled, fk.is_not_trusted, fk.is_not_for_replication);
    // A memory-optimized table's keys are trusted and enabled by their nature: ALTER TABLE's
    // plain form, which is what adding a constraint to such a table is documented with.
    const char* with = nocheck ? " WITH NOCHECK" : parent.is_memory_optimized ? "" : " WITH CHECK";
    std::string s = fmt::format("ALTER TABLE {}{} ADD CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {} ({})", parent_name,
                                with, Q(fk.name), from, ref_name, to);
    if (fk.delete_referential_action != 0)
      s += fmt::format(" ON DELETE {}", ReferentialAction(fk.delete_referential_action));
    if (fk.update_referential_action != 0)
      s += fmt::format(" ON UPDATE {}", ReferentialAction(fk.update_referential_action));
    if (fk.is_not_for_replication) s += " NOT FOR REPLICATION";
    b.Line(s + ";");
    if (fk.is_disabled) b.Line(fmt::format("ALTER TABLE {} NOCHECK CONSTRAINT {};", parent_name, Q(fk.name)));
    x.ObjectProperties(b, fk.object_id, at);
  }

  void ForeignKeys() {
    if (!o.dri_foreign_keys) return;
    const size_t self = x.table_pos.count(t.object.object_id) ? x.table_pos.at(t.object.object_id) : SIZE_MAX;
    // This table's keys towards tables already made (itself included).
    std::vector<const catalog::ForeignKey*> own;
    for (const auto& fk : t.foreign_keys) {
      if (SystemDefined(fk.object_id)) continue;  // made with the FileTable
      auto it = x.table_pos.find(fk.referenced_object_id);
      if (it == x.table_pos.end() || it->second <= self || self == SIZE_MAX) own.push_back(&fk);
    }
    std::sort(own.begin(), own.end(), [](auto* lhs, auto* rhs) {
      return std::tie(lhs->name, lhs->object_id) < std::tie(rhs->name, rhs->object_id);
    });
    for (auto* fk : own) ForeignKey(*fk, t);
    // Keys of tables made earlier that point at this one.
    std::vector<std::pair<size_t, const catalog::ForeignKey*>> incoming;
    auto it = x.fks_to.find(t.object.object_id);
    if (it != x.fks_to.end() && self != SIZE_MAX)
      for (const catalog::ForeignKey* fk : it->second) {
        if (fk->parent_object_id == t.object.object_id) continue;
        auto p = x.table_pos.find(fk->parent_object_id);
        if (p != x.table_pos.end() && p->second < self) incoming.emplace_back(p->second, fk);
      }
    std::sort(incoming.begin(), incoming.end(), [](const auto& lhs, const auto& rhs) {
      return std::tie(lhs.first, lhs.second->name, lhs.second->object_id) <
             std::tie(rhs.first, rhs.second->name, rhs.second->object_id);
    });
    for (const auto& [pos, fk] : incoming) ForeignKey(*fk, *x.FindTable(fk->parent_object_id));
    if (!b.BatchEmpty()) b.Go();
  }

  // What comes with the table under the options for each: keys, indexes, foreign keys,
  // triggers, bindings and the full-text index; under PrimaryObject its statistics, options,
  // owner and extended properties.
  void Parts() override {
    LaterConstraints();
    Indexes();
    if (o.primary) Statistics();
    ForeignKeys();
    if (o.primary) {
      TableOptions();
      Owner();
      AllProperties();
      b.Go();
    }
    if (o.triggers) Triggers();
    if (o.bindings) Bindings();
    if (o.fulltext_index && t.fulltext_index) FulltextIndexStatements(x, b, t, name);
  }

  void Permissions() override { ObjectPermissions(&t); }
  void Last() override { DisabledIndexes(); }

  // Extended properties of the table, its columns, indexes and constraints; with a reason,
  // all of them as notes.
  void AllProperties(std::string_view not_written = {}) {
    const std::string& schema = x.SchemaOf(t.object.schema_id);
    const std::string& tn = t.object.name;
    std::vector<PropertyPart> parts;
    for (const auto& col : t.columns)
      parts.push_back({SecurableClass::kObjectOrColumn, col.column_id, "COLUMN", col.name});
    for (const auto& ix : t.indexes)
      if (ix.name && ix.index_id > 0 && !ix.is_hypothetical)
        parts.push_back({SecurableClass::kIndex, ix.index_id, "INDEX", *ix.name});
    x.ObjectProperties(b, t.object.object_id, {{"SCHEMA", schema}, {"TABLE", tn}}, parts, not_written);
    auto constraint = [&](int32_t id, const std::string& cname, std::string_view why = {}) {
      x.ObjectProperties(b, id, {{"SCHEMA", schema}, {"TABLE", tn}, {"CONSTRAINT", cname}}, {},
                         not_written.empty() ? why : not_written);
    };
    for (const auto& ix : t.indexes)
      if (ix.key_constraint_object_id)
        constraint(*ix.key_constraint_object_id, ix.key_constraint_name.value_or(ix.name.value_or("")));
    // The server names a FileTable's own checks and defaults itself, so a new one has
    // other names.
    constexpr std::string_view kServerNamed = "the server names this constraint of the FileTable anew";
    for (const auto& ck : t.checks) constraint(ck.object_id, ck.name, SystemDefined(ck.object_id) ? kServerNamed : "");
    for (const auto& d : t.defaults) constraint(d.object_id, d.name, SystemDefined(d.object_id) ? kServerNamed : "");
    if (!not_written.empty()) {
      // What the table's other parts would have written.
      for (const auto& fk : t.foreign_keys) constraint(fk.object_id, fk.name);
      for (int32_t id : t.trigger_ids)
        if (auto tr = x.c.triggers.find(id); tr != x.c.triggers.end())
          x.ObjectProperties(b, id, {{"SCHEMA", schema}, {"TABLE", tn}, {"TRIGGER", tr->second.object.name}}, {},
                             not_written);
    }
  }

  void TableOptions() {
    if (t.lock_escalation_desc != "TABLE" && !t.lock_escalation_desc.empty() && !t.is_memory_optimized) {
      b.Line(fmt::format("ALTER TABLE {} SET (LOCK_ESCALATION = {});", name,
                         t.lock_escalation_desc == "AUTO" ? "AUTO" : "DISABLE"));
      b.Go();
    }
    if (t.text_in_row_limit > 0)
      b.Line(fmt::format("EXEC sp_tableoption {}, 'text in row', '{}';", L(full), t.text_in_row_limit));
    if (t.large_value_types_out_of_row)
      b.Line(fmt::format("EXEC sp_tableoption {}, 'large value types out of row', 1;", L(full)));
    if (t.is_change_tracked) {
      // The database file turns change tracking on for the database first.
      b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM sys.change_tracking_tables WHERE object_id = OBJECT_ID({}))",
                         L(full)));
      b.Line(fmt::format("    ALTER TABLE {} ENABLE CHANGE_TRACKING WITH (TRACK_COLUMNS_UPDATED = {});", name,
                         OnOff(t.is_track_columns_updated_on)));
    }
    if (!b.BatchEmpty()) b.Go();
  }

  void Triggers() {
    std::vector<const catalog::Trigger*> trs;
    for (int32_t id : t.trigger_ids) {
      auto it = x.c.triggers.find(id);
      if (it != x.c.triggers.end() && !it->second.object.is_ms_shipped) trs.push_back(&it->second);
    }
    std::sort(trs.begin(), trs.end(), [](auto* lhs, auto* rhs) {
      return std::tie(lhs->object.name, lhs->object.object_id) < std::tie(rhs->object.name, rhs->object.object_id);
    });
    for (const catalog::Trigger* tr : trs) {
      const std::string trname = x.FullName(t.object.schema_id, tr->object.name);
      if (o.headers) b.Comment("Trigger " + trname);
      x.ModuleBody(b, trname, tr->module, "Trigger", full);
      if (tr->is_disabled) b.Line(fmt::format("DISABLE TRIGGER {} ON {};", trname, full));
      x.ObjectProperties(
          b, tr->object.object_id,
          {{"SCHEMA", x.SchemaOf(t.object.schema_id)}, {"TABLE", t.object.name}, {"TRIGGER", tr->object.name}}, {},
          HasText(tr->module) ? "" : "the trigger is not created by this script");
      for (const auto& ev : tr->events) {
        if (ev.is_first || ev.is_last)
          b.Line(fmt::format("EXEC sp_settriggerorder @triggername = {}, @order = N'{}', @stmttype = {};", L(trname),
                             ev.is_first ? "First" : "Last", L(ev.type_desc)));
      }
      if (!b.BatchEmpty()) b.Go();
    }
  }

  void Bindings() {
    for (const auto& col : t.columns) {
      const catalog::UserType* ut = nullptr;
      if (col.is_user_defined_type) {
        auto it = x.c.types.find(col.user_type_id);
        if (it != x.c.types.end()) ut = &it->second;
      }
      if (col.rule_object_id != 0 && (!ut || ut->rule_object_id != col.rule_object_id)) {
        auto r = x.c.rules.find(col.rule_object_id);
        if (r != x.c.rules.end())
          b.Line(fmt::format("EXEC sp_bindrule {}, {};",
                             QL({x.SchemaOf(r->second.object.schema_id), r->second.object.name}),
                             QL({x.SchemaOf(t.object.schema_id), t.object.name, col.name})));
      }
      if (col.default_object_id != 0 && (!ut || ut->default_object_id != col.default_object_id)) {
        auto d = x.c.defaults.find(col.default_object_id);
        if (d != x.c.defaults.end())
          b.Line(fmt::format("EXEC sp_bindefault {}, {};",
                             QL({x.SchemaOf(d->second.object.schema_id), d->second.object.name}),
                             QL({x.SchemaOf(t.object.schema_id), t.object.name, col.name})));
      }
      // A new column of an alias type takes the type's rule and default; one the source
      // column does not have is taken off again.
      if (!ut) continue;
      const std::string column = QL({x.SchemaOf(t.object.schema_id), t.object.name, col.name});
      if (col.rule_object_id == 0 && ut->rule_object_id != 0) b.Line(fmt::format("EXEC sp_unbindrule {};", column));
      if (col.default_object_id == 0 && ut->default_object_id != 0)
        b.Line(fmt::format("EXEC sp_unbindefault {};", column));
    }
    if (!b.BatchEmpty()) b.Go();
  }

  // Statistics made by hand (those of indexes come with the indexes).
  void Statistics() {
    for (const auto& st : t.statistics) {
      std::string cols;
      for (int32_t id : st.column_ids) cols += (cols.empty() ? "" : ", ") + ColumnName(t, id);
      std::string s = fmt::format("CREATE STATISTICS {} ON {} ({})", Q(st.name), name, cols);
      if (st.has_filter && st.filter_definition) s += " WHERE " + *st.filter_definition;
      std::vector<std::string> with;
      if (st.no_recompute) with.push_back("NORECOMPUTE");
      if (st.is_incremental && x.major >= 12) with.push_back("INCREMENTAL = ON");
      for (size_t i = 0; i < with.size(); ++i) s += (i ? ", " : " WITH ") + with[i];
      b.Line(s + ";");
    }
    if (!b.BatchEmpty()) b.Go();
  }

  void DisabledIndexes() {
    for (const auto& ix : t.indexes) {
      if (!ix.is_disabled || ix.index_id == catalog::kHeapIndexId || ix.is_hypothetical || !ix.name) continue;
      if (DisabledAtTheEnd(x, t, ix))
        b.Comment(fmt::format(
            "Index {} is disabled on the source: the file's last table disables it, after every foreign key.",
            Q(*ix.name)));
      else
        b.Line(fmt::format("ALTER INDEX {} ON {} DISABLE;", Q(*ix.name), name));
    }
    if (!b.BatchEmpty()) b.Go();
    DisabledAtTheEndOfTheFile();
  }

  // The last table of the file disables the indexes the others left for the end.
  void DisabledAtTheEndOfTheFile() {
    if (x.tables.empty() || x.tables.back() != t.object.object_id) return;
    for (int32_t id : x.tables) {
      const catalog::Table& other = x.c.tables.at(id);
      for (const auto& ix : other.indexes)
        if (ix.is_disabled && ix.index_id > 0 && !ix.is_hypothetical && ix.name && DisabledAtTheEnd(x, other, ix)) {
          const std::string table = x.FullName(other.object.schema_id, other.object.name);
          if (b.BatchEmpty())
            b.Comment("Indexes disabled on the source, now that every foreign key of this file is in place:");
          b.Line(fmt::format("IF OBJECT_ID({}, N'U') IS NOT NULL", L(table)));
          b.Line(fmt::format("    ALTER INDEX {} ON {} DISABLE;", Q(*ix.name), table));
        }
    }
    if (!b.BatchEmpty()) b.Go();
  }

  // A disabled clustered index makes the table unreachable, and a disabled key disables the
  // foreign keys that reference it: both would make the later tables' foreign keys fail.
  static bool DisabledAtTheEnd(const DatabaseScripter::Context& x, const catalog::Table& table,
                               const catalog::Index& ix) {
    if (Is(ix.type, IndexType::kClustered)) return true;
    if (!ix.is_unique && !IsKey(ix)) return false;
    auto it = x.fks_to.find(table.object.object_id);
    if (it == x.fks_to.end()) return false;
    for (const catalog::ForeignKey* fk : it->second)
      if (fk->key_index_id == ix.index_id) return true;
    return false;
  }
};

}  // namespace

std::string DatabaseScripter::ScriptTable(const catalog::Table& t, int32_t script_type, int32_t option2) const {
  return TableScript(*ctx_, script_type, option2, t).Write();
}

}  // namespace vantorel::tsql
