// Full-text catalogs (with the database) and a table's full-text index.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

void FulltextIndexStatements(const DatabaseScripter::Context& x, ScriptBuilder& b, const catalog::Table& t,
                             const std::string& table_name) {
  const catalog::FulltextIndex& fi = *t.fulltext_index;
  auto cat = x.c.fulltext_catalogs.find(fi.fulltext_catalog_id);
  const catalog::Index* key = nullptr;
  for (const auto& ix : t.indexes)
    if (ix.index_id == fi.unique_index_id) key = &ix;
  if (cat == x.c.fulltext_catalogs.end() || key == nullptr || !key->name) {
    b.Comment("The full-text index of " + table_name +
              " is not scripted: its catalog or key index is not in the catalog read.");
    b.Go();
    return;
  }
  std::vector<const catalog::FulltextIndexColumn*> cols;
  for (const auto& c : fi.columns) cols.push_back(&c);
  std::sort(cols.begin(), cols.end(), [](auto* lhs, auto* rhs) { return lhs->column_id < rhs->column_id; });
  std::string list;
  for (const auto* c : cols) {
    const catalog::Column* col = FindColumn(t, c->column_id);
    if (!col) continue;
    if (!list.empty()) list += ", ";
    list += Q(col->name);
    if (c->type_column_id)
      if (const catalog::Column* tc = FindColumn(t, *c->type_column_id)) list += " TYPE COLUMN " + Q(tc->name);
    list += fmt::format(" LANGUAGE {}", c->language_id);
    if (c->statistical_semantics && x.major >= 11) list += " STATISTICAL_SEMANTICS";
  }
  std::string on = Q(cat->second.name);
  if (fi.data_space_id && *fi.data_space_id != 0) {
    const std::string fg = x.DataSpaceName(*fi.data_space_id);
    if (!fg.empty()) on += ", FILEGROUP " + Q(fg);
  }
  const std::string tracking = fi.change_tracking_state == "M"   ? "MANUAL"
                               : fi.change_tracking_state == "O" ? "OFF"
                                                                 : "AUTO";
  std::string stoplist;
  if (!fi.stoplist_id) {
    stoplist = "OFF";
  } else if (*fi.stoplist_id == 0) {
    stoplist = "SYSTEM";
  } else {
    auto sl = x.c.fulltext_stoplists.find(*fi.stoplist_id);
    if (sl != x.c.fulltext_stoplists.end()) {
      b.Comment("Stoplist " + Q(sl->second.name) + " must exist first: stoplists are not scripted.");
      stoplist = Q(sl->second.name);
    } else {
      b.Comment(
          fmt::format("The index used stoplist {}, which is not in the catalog read; the system stoplist is used.",
                      *fi.stoplist_id));
      stoplist = "SYSTEM";
    }
  }
  b.Line(
      fmt::format("CREATE FULLTEXT INDEX ON {} ({}) KEY INDEX {} ON ({}) WITH (CHANGE_TRACKING = {}, STOPLIST = {});",
                  table_name, list, Q(*key->name), on, tracking, stoplist));
  if (!fi.is_enabled) b.Line(fmt::format("ALTER FULLTEXT INDEX ON {} DISABLE;", table_name));
  b.Go();
}

std::string DatabaseScripter::ScriptFulltextCatalog(const catalog::FulltextCatalog& f, int32_t script_type,
                                                    int32_t option2) const {
  const Options o(script_type, option2);
  const Context& x = *ctx_;
  ScriptBuilder b;
  if (o.headers) b.Comment("Full-text catalog " + Q(f.name));
  const std::string lit = L(f.name);
  if (o.drops) {
    // A catalog that still holds indexes cannot be dropped; it is then kept as it is.
    b.Line(fmt::format("IF EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE name = {})", lit));
    b.Line(fmt::format("    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_indexes AS i JOIN sys.fulltext_catalogs AS c"));
    b.Line(fmt::format("        ON c.fulltext_catalog_id = i.fulltext_catalog_id WHERE c.name = {})", lit));
    b.Line(fmt::format("    DROP FULLTEXT CATALOG {};", Q(f.name)));
  }
  if (o.primary) {
    std::string s = fmt::format("CREATE FULLTEXT CATALOG {} WITH ACCENT_SENSITIVITY = {}", Q(f.name),
                                f.is_accent_sensitivity_on ? "ON" : "OFF");
    if (f.is_default) s += " AS DEFAULT";
    if (f.principal_id) {
      const catalog::DatabasePrincipal* owner = x.Principal(*f.principal_id);
      // An owner that is not there yet gets the catalog with its own script.
      if (owner && IsFixedPrincipal(*owner)) s += " AUTHORIZATION " + Q(owner->name);
    }
    b.Line(fmt::format("IF NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE name = {})", lit));
    b.Line("    " + s + ";");
  }
  if (o.object_permissions || o.database_permissions) {
    auto it = x.catalog_perms.find(f.fulltext_catalog_id);
    if (it != x.catalog_perms.end())
      for (const catalog::Permission* p : it->second) {
        const std::string& grantee = x.PrincipalName(p->grantee_principal_id);
        if (grantee.empty()) {
          b.Comment(fmt::format("{} {} for principal {} is NOT scripted: the grantee is not in the catalog read.",
                                p->state, p->permission_name, p->grantee_principal_id));
          continue;
        }
        b.Line(PermissionStatement(*p, "FULLTEXT CATALOG::" + Q(f.name), "", Q(grantee)));
      }
  }
  std::string text = b.FinishWithoutGo();
  // The database file writes the GO after the text: the catalog's last batch is the one that
  // ends the stop guard of its USE.
  if (text.empty()) return text;
  ScriptBuilder use;
  x.UseDatabase(use);
  return use.Finish() + text + "GO" + std::string(kNewline) + "SET NOEXEC OFF;" + std::string(kNewline);
}

}  // namespace vantorel::tsql
