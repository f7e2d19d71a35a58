#include "engine/object_kinds.h"

#include <array>

namespace vantorel {
namespace {

using ST = ScriptObject;
using DB = Database;

// Tables add indexes, triggers, bindings and declarative integrity to the common type;
// their full-text index only when full-text scripting is on. Users carry their
// security identifiers. A fixed role cannot be re-created and is passed over; an
// application role is the database's own and is scripted.
const std::array<ObjectKind, 8> kKinds = {{
    {&ScriptRequest::Tables, "  - Generating scripts for Tables, Indexes and Triggers:",
     "    - Generating T-SQL code for Table ", "_Tables.sql", &DB::Tables, &ST::SystemObject, ScriptType::Tables, 0,
     Script2Type::FullTextIndex, " Tables scripted."},
    {&ScriptRequest::Views, "  - Generating scripts for Views:", "    - Generating T-SQL code for View ", "_Views.sql",
     &DB::Views, &ST::SystemObject, ScriptType::Common, 0, 0, " Views scripted."},
    {&ScriptRequest::StoredProcedures,
     "  - Generating scripts for Stored Procedures:", "    - Generating T-SQL code for Procedure ", "_Procs.sql",
     &DB::StoredProcedures, &ST::SystemObject, ScriptType::Common, 0, 0, " Stored Procedures scripted."},
    {&ScriptRequest::Rules, "  - Generating scripts for Rules:", "    - Generating T-SQL code for Rule ", "_Rules.sql",
     &DB::Rules, nullptr, ScriptType::Common, 0, 0, " Rules scripted."},
    {&ScriptRequest::Defaults, "  - Generating scripts for Defaults:", "    - Generating T-SQL code for Default ",
     "_Defaults.sql", &DB::Defaults, nullptr, ScriptType::Common, 0, 0, " Defaults scripted."},
    {&ScriptRequest::Users, "  - Generating scripts for Users:", "    - Generating T-SQL code for User ", "_Users.sql",
     &DB::Users, &ST::SystemObject, ScriptType::Common, Script2Type::LoginSID, Script2Type::LoginSID,
     " Users scripted."},
    {&ScriptRequest::Roles,
     "  - Generating scripts for Database Roles:", "    - Generating T-SQL code for Database Role ", "_DBRoles.sql",
     &DB::DatabaseRoles, &ST::IsFixedRole, ScriptType::Common, 0, 0, " Database Roles scripted."},
    {&ScriptRequest::UserDefinedDatatypes,
     "  - Generating scripts for User Defined Datatypes:", "    - Generating T-SQL code for User Defined Datatype ",
     "_UDTs.sql", &DB::UserDefinedDatatypes, nullptr, ScriptType::Common, 0, 0, " User Defined Datatypes scripted."},
}};

const ObjectKind kCatalogs = {&ScriptRequest::FullText,
                              "  - Generating scripts for FullText Catalogs:",
                              "    - Generating T-SQL code for FullText Catalog ",
                              kDatabaseFileSuffix,
                              &DB::FullTextCatalogs,
                              nullptr,
                              ScriptType::Common,
                              Script2Type::FullTextCat,
                              Script2Type::FullTextCat,
                              " FullText Catalogs scripted."};

}  // namespace

std::span<const ObjectKind> DatabaseObjectKinds() { return kKinds; }
const ObjectKind& FullTextCatalogKind() { return kCatalogs; }

}  // namespace vantorel
