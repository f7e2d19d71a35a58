// The plain CREATE statement of an object, for when the scripter has no text for it.
//
// Each `Script` of the front objects asks the scripter (serveradmin/tsql) first; where
// its text is empty it falls back to these: a correct but minimal statement of the
// object itself (a table's columns with types and nullability, a module's stored
// definition), with a drop guard first when the Drops bit is set. They never script
// indexes, keys, permissions or bindings.
#pragma once

#include <cstdint>
#include <string>

#include "serveradmin/model/catalog_model.h"

namespace vantorel::serveradmin {

std::string MinimalDatabaseScript(const catalog::Database& db, int32_t script_type);
std::string MinimalTableScript(const catalog::DatabaseContents& db, const catalog::Table& t, int32_t script_type);
std::string MinimalViewScript(const catalog::DatabaseContents& db, const catalog::View& v, int32_t script_type);
std::string MinimalProcedureScript(const catalog::DatabaseContents& db, const catalog::Procedure& p,
                                   int32_t script_type);
std::string MinimalFunctionScript(const catalog::DatabaseContents& db, const catalog::Function& f, int32_t script_type);
std::string MinimalRuleScript(const catalog::DatabaseContents& db, const catalog::RuleObject& r, int32_t script_type);
std::string MinimalDefaultScript(const catalog::DatabaseContents& db, const catalog::DefaultObject& d,
                                 int32_t script_type);
std::string MinimalUserScript(const catalog::DatabasePrincipal& u, int32_t script_type);
std::string MinimalRoleScript(const catalog::DatabasePrincipal& r, int32_t script_type);
std::string MinimalUserTypeScript(const catalog::DatabaseContents& db, const catalog::UserType& t, int32_t script_type);
std::string MinimalFulltextCatalogScript(const catalog::FulltextCatalog& c, int32_t script_type);
std::string MinimalLoginScript(const catalog::ServerPrincipal& l, int32_t script_type);
std::string MinimalBackupDeviceScript(const catalog::BackupDevice& d, int32_t script_type);
// The Agent collections as a whole (one statement per element).
std::string MinimalOperatorsScript(const catalog::Agent& agent, int32_t script_type);
std::string MinimalAlertsScript(const catalog::Agent& agent, int32_t script_type);
std::string MinimalJobsScript(const catalog::Agent& agent, int32_t script_type);

}  // namespace vantorel::serveradmin
