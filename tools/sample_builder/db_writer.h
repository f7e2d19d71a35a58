// Helpers that write the rows of one database's objects, a kind at a time, with the
// values the catalog would show (types by their system ids, indexes with their columns).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "snapshot_builder.h"

namespace vantorel::samples {

// A column's type as sys.columns shows it.
struct Ty {
  std::string name;
  int system_type_id = 0;
  int user_type_id = 0;
  int max_length = 0;
  int precision = 0;
  int scale = 0;
  bool has_collation = false;
  std::string schema = "sys";  // of a user-defined type
  std::string base;            // system type name of an alias type
  bool user_defined = false;
};

Ty Int();
Ty SmallInt();
Ty TinyInt();
Ty BigInt();
Ty Bit();
Ty Money();
Ty DateTime();
Ty Date();
Ty DateTime2(int scale);
Ty Float();
Ty UniqueIdentifier();
Ty Decimal(int precision, int scale);
Ty VarChar(int n);  // -1 = max
Ty Char(int n);
Ty NVarChar(int n);  // characters; -1 = max
Ty NChar(int n);
Ty VarBinary(int n);
Ty Text();
Ty Image();
Ty Real();
Ty SmallMoney();
Ty SmallDateTime();
Ty Time(int scale);
Ty DateTimeOffset(int scale);
Ty NText();
Ty Xml();
Ty Binary(int n);
Ty SqlVariant();
Ty RowVersion();
// The CLR types the server ships: hierarchyid, geography, geometry.
Ty HierarchyId();
Ty Geography();
Ty Geometry();
// An alias type of the database: its own user_type_id over a system type.
Ty Alias(const std::string& schema, const std::string& name, int user_type_id, const Ty& base);

struct KeyCol {
  int column_id;
  bool descending = false;
};

class DbWriter {
 public:
  DbWriter(SnapshotBuilder& b, std::string database) : b_(b), db_(std::move(database)) {}

  Row& Add(const std::string& tag) { return b_.Db(db_, tag); }

  // The schemas, users and fixed roles every database has (`owner_sid` maps dbo) and its
  // primary filegroup.
  void SystemPrincipals(const Bytes& owner_sid);
  void Schema(int id, const std::string& name, int owner);
  Row& User(int id, const std::string& name, const std::string& type, const std::string& default_schema,
            const std::optional<Bytes>& sid);
  Row& Role(int id, const std::string& name, int owner, bool application = false);
  void Member(int role, int member);
  void Permission(int cls, int major, int minor, int grantee, const std::string& type, const std::string& name,
                  const std::string& state);
  void PrimaryFilegroup();

  Row& Table(int id, int schema, const std::string& name, bool shipped = false);
  Row& Column(int object, int column_id, const std::string& name, const Ty& type, bool nullable);
  Row& Identity(int object, int column_id, const std::string& name, const Ty& type, const std::string& seed,
                const std::string& increment);
  Row& Computed(int object, int column_id, const std::string& name, const Ty& type, const std::string& definition,
                bool persisted);
  // An index; a key constraint gets the constraint's object id `constraint_id`.
  Row& Index(int object, int index_id, const std::string& name, int type, bool unique, bool primary_key,
             bool unique_constraint, const std::vector<KeyCol>& keys, const std::vector<int>& included = {},
             int constraint_id = 0);
  void Heap(int object);
  void Check(int id, int table, const std::string& name, int column, const std::string& definition,
             bool disabled = false);
  void DefaultConstraint(int id, int table, const std::string& name, int column, const std::string& definition);
  void ForeignKey(int id, int table, const std::string& name, int referenced, int key_index,
                  const std::vector<std::pair<int, int>>& columns, int on_delete = 0, int on_update = 0);
  void Trigger(int id, int table, int schema, const std::string& name, const std::vector<std::string>& events,
               const std::string& definition, bool disabled = false, bool instead_of = false);

  // Modules: sys.objects row + sys.sql_modules row (definition NULL when encrypted).
  Row& Object(int id, int schema, const std::string& name, const std::string& type, int parent = 0,
              bool shipped = false);
  Row& Module(int id, const std::optional<std::string>& definition, bool schema_bound = false, bool encrypted = false);
  void Dependency(int referencing, int referenced, const std::string& schema, const std::string& entity,
                  bool schema_bound = false);

 private:
  Row& IndexRow(int object, int index_id, int type, const std::string& type_desc);
  SnapshotBuilder& b_;
  std::string db_;
};

inline constexpr const char* kCreated = "2024-03-01T10:00:00.000";

}  // namespace vantorel::samples
