#include "engine/object_kinds.h"

#include <array>

namespace vantorel {
namespace {

using R = ScriptRequest;
using ST = ScriptObject;
using DB = Database;

// Tables add indexes, triggers, bindings and declarative integrity to the common type;
// their full-text index only when full-text scripting is on. Users carry their
// security identifiers. A fixed role cannot be re-created and is passed over; an
// application role is the database's own and is scripted.
const std::array<ObjectKind, kDatabaseKindCount> kKinds = {{
    {&R::Tables, "Tables",
     "  - Generating scripts for Tables, Indexes and Triggers:", "    - Generating T-SQL code for Table ",
     "_Tables.sql", "Tables", &DB::Tables, &ST::SystemObject, ScriptType::Tables, 0, Script2Type::FullTextIndex,
     " Tables scripted.", "chkDBOptionTables", "Script the Tables (including indexes, triggers and bindings)", 0},
    {&R::Views, "Views", "  - Generating scripts for Views:", "    - Generating T-SQL code for View ", "_Views.sql",
     "Views", &DB::Views, &ST::SystemObject, ScriptType::Common, 0, 0, " Views scripted.", "chkDBOptionViews",
     "Script the Views", 1},
    {&R::StoredProcedures, "StoredProcedures",
     "  - Generating scripts for Stored Procedures:", "    - Generating T-SQL code for Procedure ", "_Procs.sql",
     "StoredProcedures", &DB::StoredProcedures, &ST::SystemObject, ScriptType::Common, 0, 0,
     " Stored Procedures scripted.", "chkDBOptionSPs", "Script the Stored Procedures", 2},
    {&R::Rules, "Rules", "  - Generating scripts for Rules:", "    - Generating T-SQL code for Rule ", "_Rules.sql",
     "Rules", &DB::Rules, nullptr, ScriptType::Common, 0, 0, " Rules scripted.", "chkDBOptionRules", "Script the Rules",
     3},
    {&R::Defaults, "Defaults", "  - Generating scripts for Defaults:", "    - Generating T-SQL code for Default ",
     "_Defaults.sql", "Defaults", &DB::Defaults, nullptr, ScriptType::Common, 0, 0, " Defaults scripted.",
     "chkDBOptionDefaults", "Script the Defaults", 4},
    {&R::Users, "Users", "  - Generating scripts for Users:", "    - Generating T-SQL code for User ", "_Users.sql",
     "Users", &DB::Users, &ST::SystemObject, ScriptType::Common, Script2Type::LoginSID, Script2Type::LoginSID,
     " Users scripted.", "chkDBOptionUsers", "Script the Database Users", 6},
    {&R::Roles, "DatabaseRoles", "  - Generating scripts for Database Roles:",
     "    - Generating T-SQL code for Database Role ", "_DBRoles.sql", "Roles", &DB::DatabaseRoles, &ST::IsFixedRole,
     ScriptType::Common, 0, 0, " Database Roles scripted.", "chkDBOptionRoles", "Script the Database Roles", 5},
    {&R::UserDefinedDatatypes, "UserDefinedDatatypes",
     "  - Generating scripts for User Defined Datatypes:", "    - Generating T-SQL code for User Defined Datatype ",
     "_UDTs.sql", "Types", &DB::UserDefinedDatatypes, nullptr, ScriptType::Common, 0, 0,
     " User Defined Datatypes scripted.", "chkDBOptionUDT", "Script the User Defined Datatypes", 7},
    {&R::FullText, "FullTextCatalogs",
     "  - Generating scripts for FullText Catalogs:", "    - Generating T-SQL code for FullText Catalog ",
     kDatabaseFileSuffix, "FullTextCatalogs", &DB::FullTextCatalogs, nullptr, ScriptType::Common,
     Script2Type::FullTextCat, Script2Type::FullTextCat, " FullText Catalogs scripted.", "chkDBOptionFullText",
     "Include Full Text Catalogs and Indexes with DB and Table scripts", 8},
}};

}  // namespace

std::span<const ObjectKind> AllDatabaseKinds() { return kKinds; }
std::span<const ObjectKind> DatabaseObjectKinds() {
  return std::span<const ObjectKind>(kKinds).first(kDatabaseKindCount - 1);
}
const ObjectKind& FullTextCatalogKind() { return kKinds.back(); }

const ObjectKind& TablesKind() {
  for (const ObjectKind& k : kKinds)
    if (k.flag == &ScriptRequest::Tables) return k;
  return kKinds.front();
}

std::string_view ObjectKind::CountedName() const {
  std::string_view text = count_ending;  // " Tables scripted."
  constexpr std::string_view kEnd = " scripted.";
  if (text.size() >= kEnd.size() && text.substr(text.size() - kEnd.size()) == kEnd) text.remove_suffix(kEnd.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace vantorel
